// The root of the chain of interfaces through which the firmware calls an algorithm. In all of
// them the order of the virtual operations is the order of the firmware's tables.
#pragma once

#include "module/include/AlgorithmTypes.h"
#include "module/include/DeviceRecords.h"
#include "module/include/FlashProgAPI.h"

class KQAlgorithm {
public:
    KQAlgorithm(DEVPARMS* parms, const DEVPINS* pins,
                AlgorithmTypes::ALGO_TYPE_E type = AlgorithmTypes::ALGO_TYPE_ALGORITHM,
                PROG_API_TYPE_E api_type = PROG_API_GENERIC);
    KQAlgorithm(const KQAlgorithm&) = delete;
    KQAlgorithm& operator=(const KQAlgorithm&) = delete;

    virtual void ProgApiPtrSet(ProgAPI* api);
    virtual void Initialize();
    virtual DEVPARMS* GetDevParms() { return m_DevParms_p; }
    virtual const DEVPINS* GetDevPins() { return m_DevPins_p; }
    virtual uint32_t AlgoTypeGet() { return m_AlgoType; }
    virtual PROG_API_TYPE_E APITypeGet() { return m_APIType; }
    virtual void PowerUp();
    virtual void PowerDown();

    // The table has no slot for a destructor: the object's type says how it ends.
    static void AlgorithmDestruct(KQAlgorithm* algorithm);

protected:
    ~KQAlgorithm() = default;

    struct HostAddresses {
        platform::Address socket_base = 0;
        platform::Address gang_data = 0;
    };

    ProgAPI* m_ProgAPI_p = nullptr;
    DEVPARMS* m_DevParms_p = nullptr;
    const DEVPINS* m_DevPins_p = nullptr;
    uint32_t m_AlgoType = 0; // an ALGO_TYPE_E, perhaps with ALGO_TYPE_IN_POOL
    PROG_API_TYPE_E m_APIType = PROG_API_GENERIC;
    HostAddresses m_HostAddr[3] = {};
    platform::Address m_CompareReg_p = 0;
    platform::Address m_CompareMaskReg_p = 0; // bits set here are not compared
};
