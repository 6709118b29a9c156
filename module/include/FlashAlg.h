// The operations of a flash device. Those that an algorithm does not supply raise "not supported",
// each with the line by which the firmware knows it.
#pragma once

#include "module/include/KQAlgorithm.h"

class FlashAlg : public KQAlgorithm {
public:
    FlashAlg(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
             AlgorithmTypes::ALGO_TYPE_E type = AlgorithmTypes::ALGO_TYPE_FLASH)
        : KQAlgorithm(parms, pins, type, PROG_API_FLASH), m_DevSectors_p(sectors)
    {}

    void ProgApiPtrSet(ProgAPI* api) override;

    // Lets the job's "SFSPCFY: " settings override fields of the device record.
    void Initialize() override;

    void PowerUp() override { Refuse(FrozenLine(28)); }
    void PowerDown() override { Refuse(FrozenLine(34)); }
    virtual bool IDCheck() { return Refuse(FrozenLine(40), 0) != 0; }
    virtual int BlankCheck() { return Refuse(FrozenLine(47)); }
    virtual int Erase() { return Refuse(FrozenLine(54)); }
    virtual int Program() { return Refuse(FrozenLine(61)); }
    virtual int Protect() { return Refuse(FrozenLine(68)); }
    virtual int Verify() { return Refuse(FrozenLine(75)); }
    virtual const DEVSECTORS* GetDevSectors() { return m_DevSectors_p; }
    virtual uint32_t GetNumSectors() { return m_DevParms_p->sector_count; }
    virtual int Read() { return Refuse(FrozenLine(82)); }
    virtual int Function1(void*, int) { return Refuse(FrozenLine(115), 0); }
    virtual int Function2(void*, int) { return Refuse(FrozenLine(124), 0); }
    virtual int Function3(void*, int) { return Refuse(FrozenLine(133), 0); }
    virtual int Op1(void*, int) { return Refuse(FrozenLine(142), 0); }
    virtual int Op2(void*, int) { return Refuse(FrozenLine(151), 0); }
    virtual int Op3(void*, int) { return Refuse(FrozenLine(160), 0); }
    virtual int EraseBlock(int) { return Refuse(FrozenLine(90), 0); }
    virtual int ProgramBlock(int) { return Refuse(FrozenLine(98), 0); }
    virtual int ProtectBlock(int) { return Refuse(FrozenLine(106), 0); }

protected:
    FlashProgAPI* m_FlashAPI_p = nullptr;
    const DEVSECTORS* m_DevSectors_p = nullptr;

private:
    int Refuse(SourceLine line, int result = ALG_RESULT_NOT_SUPPORTED)
    {
        m_FlashAPI_p->ExceptionThrow(ALG_ERROR_NOT_SUPPORTED, line, "include/FlashAlg", nullptr);
        return result;
    }
};

// The shape of the types ALGO_TYPE_OWN_DTOR_A and _B: their first own operation destroys them.
class FlashAlgOwnDtor : public FlashAlg {
public:
    using FlashAlg::FlashAlg;
    virtual ~FlashAlgOwnDtor() = default;
};
