#include "module/include/KQAlgorithm.h"

#include "module/frame/LM_Phapi.h"
#include "module/include/FlashAlg64.h"
#include "platform/console.h"

#include <algorithm>

using namespace AlgorithmTypes;

KQAlgorithm::KQAlgorithm(DEVPARMS* parms, const DEVPINS* pins, ALGO_TYPE_E type,
                         PROG_API_TYPE_E api_type)
    : m_DevParms_p(parms), m_DevPins_p(pins), m_AlgoType(type), m_APIType(api_type)
{
    dbgprintf("KQAlgorithm Constructed\n");
}

void KQAlgorithm::ProgApiPtrSet(ProgAPI* api)
{
    m_ProgAPI_p = api;
    if (APITypeGet() == PROG_API_FLASH)
        LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(api));
}

void KQAlgorithm::Initialize()
{
    if (m_ProgAPI_p == nullptr)
        return;
    std::ranges::fill(m_HostAddr, HostAddresses{m_ProgAPI_p->SktBaseAddrGet(),
                                                m_ProgAPI_p->GangSktBaseAddrGet()});
    m_CompareReg_p = m_ProgAPI_p->GangSktCompareAddrGet();
    m_CompareMaskReg_p = m_ProgAPI_p->GangSktMaskAddrGet();
    dbgprintf("KQAlgorithm Initialized\n");
}

void KQAlgorithm::PowerUp()
{
    m_ProgAPI_p->VccSet(m_DevParms_p->voltage_vcc, 1);
    m_ProgAPI_p->VppSet(m_DevParms_p->voltage_vpp, 1);
    m_ProgAPI_p->VihSet(m_DevParms_p->voltage_vih, 1);
}

void KQAlgorithm::PowerDown()
{
    m_ProgAPI_p->VccSet(0, 1);
    m_ProgAPI_p->VppSet(0, 1);
    m_ProgAPI_p->VihSet(0, 1);
}

void KQAlgorithm::AlgorithmDestruct(KQAlgorithm* algorithm)
{
    if (algorithm == nullptr)
        return;

    switch (algorithm->AlgoTypeGet()) {
    case ALGO_TYPE_OWN_DTOR_A:
    case ALGO_TYPE_OWN_DTOR_B:
        delete static_cast<FlashAlgOwnDtor*>(algorithm);
        break;
    case ALGO_TYPE_FLASH64:
    case ALGO_TYPE_PAGING_B:
    case ALGO_TYPE_PAGING_C:
        if ((algorithm->m_AlgoType & ALGO_TYPE_IN_POOL) != 0) {
            dbgprintf("KQAlg Destruct: manual delete from LM_Phapi buffer\n");
            auto* const whole = static_cast<FlashAlg64*>(algorithm);
            whole->~FlashAlg64();
            LM_Phapi::AlignedBufFree(whole);
            break;
        }
        [[fallthrough]];
    case ALGO_TYPE_PAGING_HEAP:
        delete static_cast<FlashAlg64*>(algorithm);
        break;
    default:
        break;
    }
}
