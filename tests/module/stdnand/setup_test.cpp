// Building the algorithm object, and Initialize with its settings.
#include "module/frame/LM_Phapi.h"
#include "module/stdnand/StdNand.h"
#include "tests/module/stdnand/OwnScheme.h"

using namespace testing;
using site::Engine;
using site::Operation;

namespace {

// The question itself can raise an error instead of giving an answer, as it does for the device
// with the wrong pin.
bool Streams(site::Site& site)
{
    return site.Algorithm().IsSupported(AlgorithmTypes::ALG_SUPPORT_TW, nullptr);
}

TEST(AlgorithmObject, TheCompiledDeviceIsBuiltFindsItsPartsAndLeavesNothingBehind)
{
    site::Site site({.engine = Engine::Cpu});
    site.Insert(2, {.faults = {.bad_blocks = {4095}}});
    site.firmware.settings[SCHEME_SETTING] = 1;
    EXPECT_EQ(site.Algorithm().AlgoTypeGet(), 5u);

    EXPECT_EQ(site.RunJob({Operation::IdCheck}).Passed(), 0b0100);
    EXPECT_THAT(EventLogOf(site.firmware), HasSubstr("Skt2 bad blocks= < 1> 4095,"));
    EXPECT_THAT(site.Console(),
                HasSubstr("m_BlkBadMax = #80, m_BadBlkmarkOffset = #0, m_BBMarkCompMask = 0xFF00"));
    site.Unload();
    ExpectBuffersReturned(site.firmware);
    // The pool is counted after Unload, when the module should have given everything back, and
    // before StartUp, which could take buffers again.
    EXPECT_EQ(LM_Phapi::PoolBuffersInUse(), 0u);
    LM_Phapi::StartUp();
}

TEST(AlgorithmObject, AWrongDefinitionIsReportedOnTheConsoleAndStillBuilt)
{
    TestDevice wrong_pin = TINY;
    wrong_pin.adjust = [](DeviceTables& tables) { tables.params.pin_se = PIN_ADX8; };
    TestSite site(wrong_pin, Engine::Cpu);

    DEVPARMS plain_adapter = {.adapter_number = 1, .data_width = 8};
    const StdNandParams obsolete = {.dev_blocks = 16};
    StdNand* const nand = StdNand::CreateObj(&plain_adapter, nullptr, nullptr, &obsolete, false);
    ASSERT_NE(nand, nullptr);
    // This object was made by the test and not by the site, so the test has to destroy it itself.
    KQAlgorithm::AlgorithmDestruct(nand);
    EXPECT_THAT(site.Console(), HasSubstr("stdnand line 891: Obsolete ctor used"));

    site.Algorithm();
    EXPECT_THAT(site.Console(), HasSubstr("line 966: m_pinSE must be A9 on adapter K917"));
    // Building the object only logs the wrong pin. The error comes later, when the algorithm is
    // asked whether it can stream.
    EXPECT_THAT(ErrorOf([&] { Streams(site); }), AllOf(IsError(552), IsRaisedAt("stdnand", 1457)));
}

TEST(Initialize, UnusableSettingsRaiseTheirErrorEveryTimeAndPowerDownStillWorks)
{
    const struct {
        const char* name;
        uint32_t value;
        // The line in the module where the error must be raised. It tells apart checks with the
        // same error number, and has to be changed here when that code moves.
        uint16_t line;
        const char* message;
        // The limit on error bits depends on this version: 15 is one too many for STREAMING, whose
        // maximum is 14, while STANDARD takes up to 254 and refuses 255.
        uint16_t fpga = site::FpgaConfig::STANDARD;
    } cases[] = {
        {"Verify Level", 30, 1811, "Unexpected setting for Verify Level"},
        {"Verify Level", 0, 1811, "Unexpected setting for Verify Level"},
        {"Verify After Programming", 2, 1794, "Unexpected setting for Verify After Programming"},
        {"Fill00 to Initial BB", 1, 1752,
         "\"Fill00 to Initial BB\" can only be used in Program Job"},
        {"Error bits allowed in one page", 15, 1716,
         "Error bits allowed per page exceeds maximum of 14", site::FpgaConfig::STREAMING},
        {"Error bits allowed in one page", 255, 1721,
         "Error bits allowed per page exceeds maximum of 254"},
        {"SFSPCFY: reserved4", 0x100, 1935, "Error: No die info while die numbers > 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSite site(TINY, {.fpga = site::FpgaConfig{.version = c.fpga}});
        // Without this the request to fill the initial bad blocks would be allowed, and its case
        // would raise no error.
        site.firmware.program_job = false;
        // A first Initialize with good settings must succeed, so the errors below can come from
        // nothing but the one setting changed after it.
        site.Initialize();
        site.firmware.settings[c.name] = c.value;
        // The second attempt shows that a failed Initialize leaves nothing behind that would let
        // the same bad setting through.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_THAT(ErrorOf([&] { site.Initialize(); }),
                        AllOf(IsError(553, c.message), IsRaisedAt("stdnand", c.line)));

        EXPECT_THAT(ErrorOf([&] { site.Algorithm().PowerUp(); }), IsError(553));
        // Tracing starts only now, so the VihSet call found below was made by PowerDown and not by
        // an earlier step.
        site.firmware.tracing = true;
        site.Algorithm().PowerDown();
        EXPECT_THAT(site.firmware.calls, Contains("VihSet(0, 1)"));
        EXPECT_THAT(site.firmware.failures, IsEmpty());
    }
}

TEST(Initialize, ADieCountBeyondTheDevicesTableIsRefused)
{
    TestSite site(TINY_TWO_DIES, Engine::Cpu);
    // TINY is already refused at 0x100 in the cases above. With two dies it takes the next step,
    // 0x200, to reach the same error.
    site.firmware.settings["SFSPCFY: reserved4"] = 0x200;
    EXPECT_THAT(ErrorOf([&] { site.Initialize(); }), IsRaisedAt("stdnand", 1935));
}

TEST(Initialize, ASchemeThatCouldNotSetItselfUpIsNotBuiltAgain)
{
    TestSite site(TINY, Engine::Cpu);
    site.firmware.settings["Bad block handling type"] = 115; // without its partitions
    EXPECT_THAT(ErrorOf([&] { site.Initialize(); }), IsError(553, HasSubstr("QMP Max Partitions")));
    // The first error names the missing partitions. The second is a general one from another
    // place, which shows that the scheme was not tried again.
    EXPECT_THAT(ErrorOf([&] { site.Initialize(); }),
                AllOf(IsError(553, "Initialization failed"), IsRaisedAt("stdnand", 1684)));
}

TEST(Initialize, EveryRefusedBufferIsAnErrorAndLeaksNothing)
{
    // In the order of taking: both bad-block tables, the scheme's four lists and its scratch
    // array, the mark page, and the two free-page tables. A line of 0 is one of this source.
    const struct {
        const char* file;
        const char* message;
        uint16_t line = 0;
    } refusals[] = {
        {"stdnand", "No enough memory m_PrimaryBadBlockInfo_p", 1504},
        {"stdnand", "No enough memory m_SecondaryBadBlockInfo_p", 1513},
        {"BBMgr_Skip", "Malloc is not successful."},
        {"BBMgr_Skip", "Malloc is not successful."},
        {"BBMgr_Skip", "Malloc is not successful."},
        {"BBMgr_Skip", "Malloc is not successful."},
        {"BBMgr_Skip", "Malloc is not successful."},
        {"stdnand", "No Enough Memory!"},
        {"stdnand", "No enough space for m_pPageFreeStatus", 1851},
        {"stdnand", "No enough space for m_pBlockLastFreeSpaceBgnPage", 1855},
    };
    // Ten requests are listed, and the loop runs eleven times. In the last round the refused
    // request is one that Initialize does not make, so it must succeed. A new buffer in the module
    // would make that round fail until it is added to the list.
    for (uint32_t refused = 1; refused <= std::size(refusals) + 1; ++refused) {
        SCOPED_TRACE(refused);
        TestSite site(TINY, Engine::Cpu);
        // The two free-page tables at the end of the list are taken only with this setting.
        site.firmware.settings["Skip Free Pages"] = 1;
        site.firmware.faults.refused_buffer = refused;
        const auto error = ErrorOf([&] { site.Initialize(); });
        if (refused > std::size(refusals)) {
            EXPECT_EQ(error, std::nullopt);
        } else {
            const auto& refusal = refusals[refused - 1];
            // This has to be an ASSERT: error is empty when nothing was raised, and the lines
            // below dereference it.
            ASSERT_THAT(error, IsError(553, refusal.message));
            EXPECT_STREQ(error->file, refusal.file);
            if (refusal.line != 0) {
                EXPECT_EQ(error->line, refusal.line);
            }
        }
        site.Algorithm().PowerDown();
    }
}

TEST(Initialize, AShortHeapForTheListOfSchemesIsTheModulesOwnError)
{
    TestSite site(TINY, Engine::Cpu);
    const auto error = ErrorOnAShortHeap(site, [&] { site.Initialize(); });
    ASSERT_THAT(error, IsError(553, "Malloc is not successful."));
    EXPECT_STREQ(error->file, "BadBlockMgr");
    // The failure must not stick: the same site then runs a whole job and passes on all sockets.
    EXPECT_EQ(site.RunJob({Operation::Program}).Passed(), ALL_SOCKETS);
}

TEST(Initialize, SettingsShowInTheLogsUnlessTheyAreOutOfRange)
{
    // The pairs sit on both sides of a limit: 15 bad blocks are taken and 16 falls back to 4,
    // position 63 is taken and 64 falls back to 0. The mask shows up inverted, 0x00FF as 0xFF00,
    // and an extra ID without a value as 0xFFFF.
    const struct {
        site::Settings settings;
        const char* text;
    } cases[] = {
        {{{"BB: max allowed", 15}}, "m_BlkBadMax = #15,"},
        {{{"BB: max allowed", 16}}, "m_BlkBadMax = #4,"},
        {{{"BB: mark position", 63}}, "m_BadBlkmarkOffset = #63,"},
        {{{"BB: mark position", 64}}, "m_BadBlkmarkOffset = #0,"},
        {{{"BB: mark mask", 0x00FF}}, "m_BBMarkCompMask = 0xFF00"},
        {{{"SFSPCFY: reserved3", 0x300}}, "m_uSdelayBusyPoll = #350(uS)"},
        {{{"SFSPCFY: reserved2", 0xD00001}}, "Ready Bit status is 0x20"},
        {{{"Error bits allowed in one page", 20}}, "Error bits allowed in one page=#20"},
        {{{"extra ID: check extra IDs", 2}, {"extra ID: 1th ID value", 0x90}},
         "check #2 extra IDs: _0x90_0xFFFF"},
    };
    for (const auto& c : cases) {
        TestSite site(TINY, Engine::Cpu);
        // insert keeps a key that is already there, so a setting that TestSite has made itself
        // would win over the one of the case.
        site.firmware.settings.insert(c.settings.begin(), c.settings.end());
        site.Initialize();
        EXPECT_THAT(site.Console() + site.EventLog(), HasSubstr(c.text));
    }
}

TEST(Initialize, WhatStreamingCannotDoSwitchesItOffForGood)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Skip Last Free Space", "Disable TW as Skip Free Pages enabled."},
        {"Hardware ECC", "Disable TW as On-Chip ECC enabled."},
        {"Disable Turbo-Weave", "Disable TW as special feature disabled it"},
    };
    for (const auto& [setting, line] : cases) {
        // Each setting needs a site of its own, since streaming does not come back once it is off.
        TestSite site(TINY, Engine::Stream);
        site.Initialize();
        EXPECT_TRUE(Streams(site));
        site.firmware.settings[setting] = 1;
        site.Initialize();
        EXPECT_THAT(site.EventLog(), HasSubstr(line));
        // With the setting gone, a further Initialize could find streaming possible again. It must
        // stay off all the same.
        site.firmware.settings.erase(setting);
        site.Initialize();
        EXPECT_FALSE(Streams(site)) << setting;
    }

    // Two dies rule out streaming from the first Initialize, without any setting.
    TestSite site(TINY_TWO_DIES, Engine::Stream);
    site.Initialize();
    EXPECT_FALSE(Streams(site));
}

} // namespace
