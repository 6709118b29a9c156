// The bodies that the algorithm classes give every algorithm, and how each type of object ends.
#include "module/frame/LM_Phapi.h"
#include "module/include/FlashAlg64.h"
#include "tests/support/BareSite.h"
#include "tests/support/Errors.h"

#include <cstring>

using namespace testing;
using namespace AlgorithmTypes;

namespace {

class AlgorithmChain : public Test {
protected:
    AlgorithmChain()
    {
        flash.ProgApiPtrSet(&site.firmware);
        paging.ProgApiPtrSet(&site.firmware);
    }

    BareSite site{{}, 0};
    // Declared before the two algorithms, which are constructed with its address, so it is
    // initialised first and outlives them. The three voltages differ, so a traced supply call
    // shows which field it came from.
    DEVPARMS parms = {.voltage_vcc = 330, .voltage_vpp = 800, .voltage_vih = 300};
    FlashAlg flash{&parms, nullptr, nullptr};
    FlashAlg64 paging{&parms, nullptr, nullptr};
};

TEST_F(AlgorithmChain, WhatAnAlgorithmDoesNotSupplyIsRefused)
{
    // Marks an operation whose error the paging algorithm reports from the same line as the plain
    // one. Zero can serve as the mark because no source line has that number.
    constexpr uint16_t INHERITED = 0;
    // Each call goes through a FlashAlg reference, so the object's own type decides which body
    // runs. The numbers are the lines that the raised errors carry: PowerUp reports 28 from flash
    // and 27 from paging, while Program reports 61 from both. Moving those bodies in the module
    // means updating this table.
    const struct {
        void (*call)(FlashAlg&);
        uint16_t flash_line, paging_line;
    } operations[] = {
        {[](FlashAlg& a) { a.PowerUp(); }, 28, 27},
        {[](FlashAlg& a) { a.PowerDown(); }, 34, 33},
        {[](FlashAlg& a) { a.IDCheck(); }, 40, 39},
        {[](FlashAlg& a) { a.BlankCheck(); }, 47, 46},
        {[](FlashAlg& a) { a.Erase(); }, 54, 53},
        {[](FlashAlg& a) { a.Program(); }, 61, INHERITED},
        {[](FlashAlg& a) { a.Protect(); }, 68, 67},
        {[](FlashAlg& a) { a.Verify(); }, 75, INHERITED},
        {[](FlashAlg& a) { a.Read(); }, 82, INHERITED},
        {[](FlashAlg& a) { a.EraseBlock(0); }, 90, 108},
        {[](FlashAlg& a) { a.ProgramBlock(0); }, 98, 116},
        {[](FlashAlg& a) { a.ProtectBlock(0); }, 106, 124},
        {[](FlashAlg& a) { a.Function1(nullptr, 0); }, 115, 133},
        {[](FlashAlg& a) { a.Function2(nullptr, 0); }, 124, 142},
        {[](FlashAlg& a) { a.Function3(nullptr, 0); }, 133, 151},
        {[](FlashAlg& a) { a.Op1(nullptr, 0); }, 142, 160},
        {[](FlashAlg& a) { a.Op2(nullptr, 0); }, 151, 169},
        {[](FlashAlg& a) { a.Op3(nullptr, 0); }, 160, 178},
    };
    for (const auto& operation : operations) {
        const ErrorMatcher by_flash = IsRaisedAt("include/FlashAlg", operation.flash_line);
        const ErrorMatcher by_paging = IsRaisedAt("include/FlashAlg64", operation.paging_line);
        EXPECT_THAT(ErrorOf([&] { operation.call(flash); }), AllOf(IsError(33, ""), by_flash));
        EXPECT_THAT(ErrorOf([&] { operation.call(paging); }),
                    operation.paging_line == INHERITED ? by_flash : by_paging);
    }

    ImagePageInfo window;
    // These calls take a FlashAlg64 reference, as they are made on the paging type alone. The two
    // SecProt calls ignore the window and share the signature only to fit in the table.
    const std::pair<int (*)(FlashAlg64&, ImagePageInfo&), uint16_t> with_window[] = {
        {[](FlashAlg64& a, ImagePageInfo& w) { return a.Program(w); }, 60},
        {[](FlashAlg64& a, ImagePageInfo& w) { return a.Verify(w); }, 74},
        {[](FlashAlg64& a, ImagePageInfo& w) { return a.Read(w); }, 81},
        {[](FlashAlg64& a, ImagePageInfo&) { return a.VerifySecProt(); }, 90},
        {[](FlashAlg64& a, ImagePageInfo&) { return a.ReadSecProt(); }, 96},
    };
    for (const auto& [call, line] : with_window) {
        EXPECT_THAT(ErrorOf([&] { call(paging, window); }),
                    AllOf(IsError(33, ""), IsRaisedAt("include/FlashAlg64", line)));
    }

    // Starts out non-null, so finding null afterwards proves that IsSupported wrote to it.
    void* out = &window;
    EXPECT_TRUE(paging.IsSupported(ALG_SUPPORT_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(paging.IsSupported(ALG_SUPPORT_TW, nullptr));
}

TEST_F(AlgorithmChain, SettingsOverrideTheirOwnFieldsOfTheDeviceRecord)
{
    // The first run has no override stored and logs the plain line; the runs in the loop below log
    // the longer one.
    flash.Initialize();
    EXPECT_THAT(site.firmware.event_log, ElementsAre("FlashAlg:Initialize()\n"));

    // Offsets and widths are in bytes from the start of DEVPARMS, so this table also pins the
    // layout of the record: voltage_vcc takes the two bytes at 0x1A, reserved1 the four at 0x30.
    const struct {
        const char* field;
        size_t offset, bytes;
    } overrides[] = {
        {"manufacturer_id", 0x0A, 2},  {"device_id", 0x0C, 2},        {"voltage_vcc", 0x1A, 2},
        {"voltage_vpp", 0x1C, 2},      {"voltage_vih", 0x1E, 2},      {"voltage_ref", 0x20, 2},
        {"reserved1", 0x30, 4},        {"reserved2", 0x34, 4},        {"reserved3", 0x38, 4},
        {"reserved4", 0x3C, 4},        {"voltage_vcc_high", 0x40, 2}, {"voltage_vpp_high", 0x42, 2},
        {"voltage_vih_high", 0x44, 2}, {"voltage_vcc_low", 0x46, 2},  {"voltage_vpp_low", 0x48, 2},
        {"voltage_vih_low", 0x4A, 2},  {"voltage_vcc_prog", 0x4C, 2}, {"voltage_vpp_prog", 0x4E, 2},
        {"voltage_vih_prog", 0x50, 2},
    };
    // Copies the whole record, so the comparison also catches a write that spills into a
    // neighbouring field.
    const auto record = [this] {
        std::vector<uint8_t> bytes(sizeof parms);
        std::memcpy(bytes.data(), &parms, sizeof parms);
        return bytes;
    };
    for (const auto& setting : overrides) {
        // Taken afresh on each turn because nothing resets parms: the fields overridden on earlier
        // turns still hold their new values.
        std::vector<uint8_t> expected = record();
        std::fill_n(&expected[setting.offset], setting.bytes, 0x81);
        // Assigning the whole map drops the previous setting, leaving one override per turn. All
        // four bytes of the value are equal, so a two-byte field receives 0x8181 whichever half is
        // kept and whatever the byte order.
        site.firmware.settings = {{std::string("SFSPCFY: ") + setting.field, 0x81818181}};
        flash.Initialize();
        EXPECT_EQ(record(), expected) << setting.field;
    }
    EXPECT_EQ(site.firmware.event_log.back(), "FlashAlg:Initialize(), some SFSPCFY value found\n");
}

TEST_F(AlgorithmChain, APlainAlgorithmSwitchesTheSuppliesAndRegistersNothing)
{
    struct Plain final : KQAlgorithm {
        using KQAlgorithm::KQAlgorithm;
    } plain(&parms, nullptr);
    // Drops the registration that the fixture's site made. Without this the null check below could
    // not show that ProgApiPtrSet registers nothing for a plain algorithm.
    LM_Phapi::StartUp();
    site.firmware.tracing = true;

    plain.Initialize(); // nothing, without a firmware object
    plain.ProgApiPtrSet(&site.firmware);
    plain.PowerUp();
    plain.PowerDown();
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    EXPECT_THAT(site.firmware.calls,
                ElementsAre("VccSet(330, 1)", "VppSet(800, 1)", "VihSet(300, 1)", "VccSet(0, 1)",
                            "VppSet(0, 1)", "VihSet(0, 1)"));
}

// An algorithm of any type, which tells when it ends.
template <typename Base>
class Mortal final : public Base {
public:
    Mortal(uint32_t type, bool& ended) : Base(nullptr, nullptr, nullptr), m_ended(ended)
    {
        // Set after the base constructor has run, so it replaces the type stored there. The base
        // depends on the template parameter, so the member is found only through this.
        this->m_AlgoType = type;
    }
    // Writes through the reference, so the caller's flag has to outlive the object.
    ~Mortal() { m_ended = true; }

private:
    bool& m_ended;
};

TEST_F(AlgorithmChain, TheTypeSaysHowAnObjectOnTheHeapEnds)
{
    // One buffer is held throughout, so the count of one after the loop shows that ending heap
    // objects releases nothing from the pool.
    LM_Phapi::AlignedBufGet(1);
    for (const uint32_t type : {3, 4, 5, 6, 8, 9}) {
        bool ended = false;
        if (type < 5)
            KQAlgorithm::AlgorithmDestruct(new Mortal<FlashAlgOwnDtor>(type, ended));
        else
            KQAlgorithm::AlgorithmDestruct(new Mortal<FlashAlg64>(type, ended));
        EXPECT_TRUE(ended) << "type " << type;
    }
    EXPECT_EQ(LM_Phapi::PoolBuffersInUse(), 1u);

    // For these types AlgorithmDestruct must leave the object alone. It stands on the stack here,
    // where a delete would be wrong, and it ends by itself after the check, at the close of each
    // turn.
    for (const uint32_t type : {1, 2, 7}) {
        bool ended = false;
        Mortal<FlashAlg> algorithm(type, ended);
        KQAlgorithm::AlgorithmDestruct(&algorithm);
        EXPECT_FALSE(ended) << "type " << type;
    }
}

} // namespace
