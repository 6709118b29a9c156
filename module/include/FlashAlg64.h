// The interfaces of an algorithm whose image is too large for memory and comes in windows.
#pragma once

#include "module/include/FlashAlg.h"

// Adds operations that take the image one window at a time, and two more device records, to the
// flash interface. AlgImagePaging is the abstract paging side, Alg64 hands out the records, and
// FlashAlg64 joins both to FlashAlg. FlashAlg64 answers every operation it overrides through its
// own Refuse, so a concrete algorithm overrides those it supports. Refuse raises through
// m_FlashAPI_p, which is null at construction and must be set before any such call.
class AlgImagePaging {
public:
    virtual ~AlgImagePaging() = default;
    virtual int Program(ImagePageInfo& window) = 0;
    virtual int Verify(ImagePageInfo& window) = 0;
    virtual int VerifySecProt() = 0;
    virtual int Read(ImagePageInfo& window) = 0;

    // Answers yes to the paging query alone. The out pointer may be null; otherwise it is cleared
    // on every call, even for a yes, so the caller never reads a leftover value.
    virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return query == AlgorithmTypes::ALG_SUPPORT_PAGING;
    }
};

// Both records are borrowed: nothing here frees them, so they must outlive the object. Either may
// be null, as FlashAlg64's default arguments make them, and the getters then return null.
class Alg64 {
public:
    Alg64(const DEVSECTORGROUPS* groups, DEVPARMS_64* parms64)
        : m_DevSectorGroups_p(groups), m_DevParms64_p(parms64)
    {}

    virtual const DEVSECTORGROUPS* GetDevSectorGroups() { return m_DevSectorGroups_p; }
    virtual DEVPARMS_64* GetDevParms64() { return m_DevParms64_p; }
    virtual ~Alg64() = default;

protected:
    const DEVSECTORGROUPS* m_DevSectorGroups_p = nullptr;
    DEVPARMS_64* m_DevParms64_p = nullptr;
};

// AlgImagePaging is the first base, so the FlashAlg part need not start at the object's own
// address. Convert between the pointers with static_cast; a reinterpreted pointer would reach the
// wrong table.
class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
public:
    FlashAlg64(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
               const DEVSECTORGROUPS* groups = nullptr, DEVPARMS_64* parms64 = nullptr,
               AlgorithmTypes::ALGO_TYPE_E type = AlgorithmTypes::ALGO_TYPE_FLASH64)
        : FlashAlg(parms, pins, sectors, type), Alg64(groups, parms64)
    {}

    // The forms without a window stay as they are.
    using FlashAlg::Program;
    using FlashAlg::Read;
    using FlashAlg::Verify;

    int Program(ImagePageInfo&) override { return Refuse(FrozenLine(60)); }
    int Verify(ImagePageInfo&) override { return Refuse(FrozenLine(74)); }
    int VerifySecProt() override { return Refuse(FrozenLine(90)); }
    int Read(ImagePageInfo&) override { return Refuse(FrozenLine(81)); }
    // New in this class and not part of AlgImagePaging, so it cannot be called through a paging
    // pointer.
    virtual int ReadSecProt() { return Refuse(FrozenLine(96)); }

    void PowerUp() override { Refuse(FrozenLine(27)); }
    void PowerDown() override { Refuse(FrozenLine(33)); }
    bool IDCheck() override { return Refuse(FrozenLine(39), 0) != 0; }
    int BlankCheck() override { return Refuse(FrozenLine(46)); }
    int Erase() override { return Refuse(FrozenLine(53)); }
    int Protect() override { return Refuse(FrozenLine(67)); }
    int Function1(void*, int) override { return Refuse(FrozenLine(133), 0); }
    int Function2(void*, int) override { return Refuse(FrozenLine(142), 0); }
    int Function3(void*, int) override { return Refuse(FrozenLine(151), 0); }
    int Op1(void*, int) override { return Refuse(FrozenLine(160), 0); }
    int Op2(void*, int) override { return Refuse(FrozenLine(169), 0); }
    int Op3(void*, int) override { return Refuse(FrozenLine(178), 0); }
    int EraseBlock(int) override { return Refuse(FrozenLine(108), 0); }
    int ProgramBlock(int) override { return Refuse(FrozenLine(116), 0); }
    int ProtectBlock(int) override { return Refuse(FrozenLine(124), 0); }

private:
    int Refuse(SourceLine line, int result = ALG_RESULT_NOT_SUPPORTED)
    {
        // The file name is part of the error's identity, since the numbers overlap between the
        // headers: 133 is Function1 here but Function3 in FlashAlg. The call throws, so the return
        // below only satisfies the signature.
        m_FlashAPI_p->ExceptionThrow(ALG_ERROR_NOT_SUPPORTED, line, "include/FlashAlg64", nullptr);
        return result;
    }
};
