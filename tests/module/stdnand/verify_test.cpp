// Verifying: which pages are compared, and how many wrong bits a part may have.
#include "tests/module/stdnand/ScriptedSite.h"

#include "site/fpga/RegisterMap.h"

using namespace site;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr const char* PAGE_BUDGET = "Error bits allowed in one page";
constexpr const char* CHIP_BUDGET = "Error bits allowed per chip";

} // namespace

ON_EACH_ENGINE(Verifying);

TEST_P(Verifying, APageMayHaveAsManyWrongBitsAsTheJobAndTheSchemeAllow)
{
    const struct {
        uint32_t setting, scheme, limit;
    } CASES[] = {{0, UINT32_MAX, 0}, {4, UINT32_MAX, 4}, {5, 3, 3}, {0, 3, 0}};

    for (const auto& given : CASES) {
        for (const uint32_t bus_width : {8, 16}) {
            SCOPED_TRACE(testing::Message() << "limit " << given.limit << ", x" << bus_width);
            TestDevice device = SHORT_BLOCKS;
            device.bus_width = bus_width;
            ScriptedSite site(GetParam(), device);
            site.firmware.settings[PAGE_BUDGET] = given.setting;
            site.script.page_budget = given.scheme;
            site.FlipBits(1, {2, 7}, given.limit);
            site.FlipBits(3, {2, 7}, given.limit + 1);

            EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(3, "fail verify at block 2 page 7"));
            if (given.limit != 0) {
                EXPECT_THAT(site.EventLog(), HasSubstr("Verify blk 2 page 7 - fail Skt1 (" +
                                                       std::to_string(given.limit + 1) +
                                                       " bit-errors) - PageErrorBitsAllowed " +
                                                       std::to_string(given.setting) + "\n"));
            }
        }
    }
}

TEST_P(Verifying, ASocketsOwnPageFailsAtTheByteWhereItGoesOverTheLimit)
{
    ScriptedSite site(GetParam());
    site.firmware.settings[PAGE_BUDGET] = 2;
    site.GiveOwnPage(1, 3, 0b0111);
    site.FlipBits(0, {1, 3}, 2);
    site.FlipBits(1, {1, 3}, 5);
    site.FlipBits(3, {1, 3}, 5); // not its page

    EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(1, "fail verify at block 1 page 105"));
    EXPECT_THAT(
        site.EventLog(),
        HasSubstr("Dut#1 found ErrorBits#3 till byte#102 (in one page), block=#1, page =#3\n"));
}

TEST_P(Verifying, APendingCompareKeepsItsPageAndItsSocketWhateverFollows)
{
    ScriptedSite site(GetParam());
    site.GiveOwnPage(1, 3, 0b0000);
    site.GiveOwnPage(1, 4, 0b0101);
    site.GiveOwnPage(2, 7, 0b0000);
    site.FlipBits(1, {1, 2}, 1);
    site.FlipBits(3, {2, 6}, 1);

    const JobResult result = site.ProgramAndVerify();
    EXPECT_EQ(result.Passed(), 0b0101);
    EXPECT_EQ(ToString(result.verdicts[1]), "fail verify at block 1 page 2");
    EXPECT_EQ(ToString(result.verdicts[3]), "fail verify at block 2 page 6");
}

TEST_P(Verifying, APartThatHangsDoesNotCostTheOthersTheirAllowance)
{
    ScriptedSite site(GetParam());
    site.firmware.settings[PAGE_BUDGET] = 2;
    site.Part(0).Faults().hanging_read = {{1, 3}};
    site.FlipBits(2, {1, 3}, 2);

    EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(0, HasSubstr("at block 1 page 3")));
}

TEST_P(Verifying, WithOnChipEccTheSpareAreaIsLeftOutButAllOfTheMainAreaIsCompared)
{
    for (const uint32_t words : {2112, 2048}) {
        ScriptedSite site(GetParam());
        site.script.chip_ecc = ONCHIP_ECC_ON;
        site.script.words = words;
        site.FlipBits(0, {1, 3}, 8, 2048);
        site.FlipBits(1, {1, 3}, 1, 2047);

        EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(1, "fail verify at block 1 page 3"));
    }
}

TEST_P(Verifying, EndsWithItsFailureWhenNoSocketIsLeft)
{
    ScriptedSite site(GetParam());
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        site.FlipBits(socket, {1, 2}, 1);

    site.PowerUp();
    ASSERT_EQ(site.RunWindow(Operation::Program, {0, 3}), ALG_RESULT_OK);
    EXPECT_EQ(site.RunWindow(Operation::Verify, {0, 3}), ALG_RESULT_VERIFY_FAIL);
    site.PowerDown();
    EXPECT_EQ(site.firmware.failures.size(), 1u);
}

TEST(VerifyingByCpu, NamesTheByteWhereASocketWentOverTheLimit)
{
    ScriptedSite site(Engine::Cpu);
    site.firmware.settings[PAGE_BUDGET] = 2;
    site.FlipBits(2, {1, 3}, 6);

    EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(2, "fail verify at block 1 page 3"));
    EXPECT_THAT(
        site.EventLog(),
        HasSubstr("Dut#2 found ErrorBits#3 till byte#102 (in one page), block=#1, page=#3\n"));
}

TEST(VerifyingByCpu, RefusesTheBudgetsThatNeedTheFpgasCounts)
{
    {
        ScriptedSite site(Engine::Cpu);
        site.firmware.settings[CHIP_BUDGET] = 0x0FFFFFFE;
        EXPECT_THAT(site.RunJob().error,
                    IsError(552, "Error bits allowed per chip not supported on QLI"));
    }
    ScriptedSite site(Engine::Cpu);
    site.script.block_budget = 0x0FFFFFFE;
    EXPECT_THAT(site.RunJob().error,
                IsError(552, "TotallyErrorBitsAllowedInBlock not supported on QLI"));
}

TEST(VerifyingBySequencer, ALowerLevelComparesOnlyTheFirstPagesOfEachBlock)
{
    ScriptedSite site(Engine::Sequencer);
    site.firmware.settings["Verify Level"] = 25;
    site.FlipBits(0, {1, 1}, 1, 0);
    site.FlipBits(1, {1, 2}, 1, 0);

    EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(0, "fail verify at block 1 page 1"));
}

// The FPGAs that count bit errors: in a nibble for each socket, or in a byte and with records.
class CountedBitErrors : public testing::TestWithParam<uint16_t> {
protected:
    const FpgaConfig m_fpga = {.version = GetParam()};
    ScriptedSite site{m_fpga.HasStream() ? Engine::Stream : Engine::Sequencer, SHORT_BLOCKS,
                      m_fpga};

    CountedBitErrors() { site.firmware.settings[PAGE_BUDGET] = 8; }
};

INSTANTIATE_TEST_SUITE_P(Fpgas, CountedBitErrors,
                         testing::Values(FpgaConfig::ACCELERATED,
                                         FpgaConfig::ACCELERATED_WITH_RECORDS,
                                         FpgaConfig::STREAMING,
                                         FpgaConfig::STREAMING_WITH_RECORDS));

TEST_P(CountedBitErrors, ABlocksBudgetRunsDownOverItsPagesAndIsNewInTheNextBlock)
{
    site.script.block_budget = 5;
    for (const uint32_t socket : {0, 2}) {
        site.FlipBits(socket, {1, 2}, 2);
        site.FlipBits(socket, {1, 3}, 3);
    }
    site.FlipBits(0, {2, 2}, 5);
    site.FlipBits(2, {1, 7}, 1);

    EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(2, "fail verify at block 1 page 7"));
    EXPECT_THAT(
        site.firmware.event_log,
        testing::IsSupersetOf(
            {"Verify blk 1 page 7 - fail Skt2 (1 bit-errors) - m_pdwErrorBitsAllowLeftInBlock left #0\n",
             "Verify blk 1 page 7 - fail Skt2 (1 bit-errors, only 0 bit-errors left allowed in this block)\n"}));
}

TEST_P(CountedBitErrors, APartsBudgetRunsDownOverAllWindowsAndIsNewAtPowerUp)
{
    site.firmware.settings[CHIP_BUDGET] = 3;
    site.FlipBits(0, {0, 2}, 2);
    site.FlipBits(0, {5, 2}, 1);
    site.FlipBits(3, {0, 2}, 2);
    site.FlipBits(3, {5, 2}, 2);

    for (int cycle = 0; cycle < 2; ++cycle)
        EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(3, "fail verify at block 5 page 2"));
    EXPECT_THAT(
        site.EventLog(),
        HasSubstr(
            "Verify blk 5 page 2 - fail Skt1 (2 bit-errors) - m_pErrorBitsAllowLeftPerChip left #1\n"));
}

TEST_P(CountedBitErrors, ASocketsOwnPageIsChargedOnce)
{
    site.firmware.settings[CHIP_BUDGET] = 4;
    site.GiveOwnPage(1, 3);
    for (const uint32_t socket : {0, 1}) {
        site.FlipBits(socket, {1, 3}, 3);
        site.FlipBits(socket, {4, 2}, 1 + socket);
    }

    EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(1, "fail verify at block 4 page 2"));
}

TEST_P(CountedBitErrors, PagesWithUpToFourWrongBitsAreCountedForTheEventLog)
{
    site.firmware.settings["Debug Messages in Eventlog"] = 1;
    site.GiveOwnPage(1, 3);
    site.FlipBits(1, {1, 3}, 3);
    site.FlipBits(1, {2, 2}, 1);
    site.FlipBits(1, {2, 3}, 1);
    site.FlipBits(1, {4, 2}, 4);
    site.FlipBits(1, {4, 3}, 5);

    EXPECT_THAT(site.ProgramAndVerify(), AllPass());
    EXPECT_THAT(site.EventLog(), HasSubstr("BitErrors Skt3-> 1:002 2:000 3:001 4:001\n"));
}

TEST_P(CountedBitErrors, AMismatchWithoutACountFailsAlsoBesideASocketThatHasOne)
{
    site.FlipBits(0, {1, 3}, 1);
    site.FlipBits(1, {1, 3}, 1);

    site.PowerUp();
    site.fpga.Faults().push_back({.address = reg::SEQ_BIT_ERRORS, .low = 0xF});
    site.Run(Operation::Program);
    site.Run(Operation::Verify);
    site.PowerDown();

    EXPECT_THAT(site.Result(), FailsOnly(0, "fail verify at block 1 page 3"));
    EXPECT_THAT(site.EventLog(), Not(HasSubstr("bit-errors")));
}

TEST(SectorBudget, FailsAPageWhoseWrongBitsLieTooCloseTogether)
{
    for (const Engine engine : {Engine::Sequencer, Engine::Stream}) {
        ScriptedSite site(engine);
        site.firmware.settings[PAGE_BUDGET] = 8;
        site.firmware.settings["Error bits allowed per sector"] = 2;
        site.FlipBits(0, {1, 3}, 4, 526); // two in each of the first two 528-byte sectors
        site.FlipBits(3, {1, 3}, 3, 528);

        EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(3, "fail verify at block 1 page 3"));
        EXPECT_THAT(
            site.EventLog(),
            HasSubstr(
                "Verify blk 1 page 3 sector 1 - fail Skt1 (3 bit-errors)- ErrBitsAllowedPerSector 2\n"));
    }
}

// Where the sectors' limit stands in for the page's, the engine's counts and records run full.
TEST(SectorBudget, FailsPagesWithMoreWrongBitsThanTheEngineCanCount)
{
    ScriptedSite site(Engine::Sequencer);
    site.firmware.settings[PAGE_BUDGET] = 1000;
    site.firmware.settings["Error bits allowed per sector"] = 4;
    const auto invert = [&](uint32_t socket, uint32_t page, uint32_t first, uint32_t bytes) {
        for (uint32_t bit = 0; bit < 8 * bytes; ++bit)
            site.Part(socket).Faults().flipped_bits.push_back({1, page, first + bit / 8, bit % 8});
    };
    invert(0, 3, 0, 32); // 256 bits
    invert(1, 4, 0, 300);
    invert(2, 4, 1000, 300); // behind the last record

    EXPECT_EQ(site.ProgramAndVerify().Passed(), 0b1000);
    EXPECT_THAT(site.EventLog(), HasSubstr("Verify blk 1 page 3 sector 0 - fail Skt4"));
}
