// The one-time-programmable area, whose two sectors here follow the 16 blocks of the image.
#include "tests/module/stdnand/OwnScheme.h"

using namespace testing;
using namespace AlgorithmTypes;
using site::Engine;
using site::FailureReport;
using site::Operation;

namespace {

constexpr uint32_t FIRST_OTP_SECTOR = 16;
const PageBytes CONTENTS = {1, 2, 3, 4, 5, 6, 7, 8};

// Each sector takes half of CONTENTS.
TestDevice WithOtp(TestDevice device, bool sector_groups = false, uint32_t second_block = 10)
{
    // Four bytes for each sector whatever the bus: 4 words of eight bits or 2 words of sixteen.
    const uint32_t words = 32 / device.bus_width;
    // An entry gives block, page, column and length, the last two in bus words. The second sector
    // starts at a column other than 0 to show that the column is honoured.
    device.otp = {{0, 1, 0, words}, {second_block, 2, 0x100, words}};
    device.sector_groups = sector_groups;
    return device;
}

void SelectOtp(TestSite& site)
{
    // The sectors follow each other in the image without a gap, so one write of eight bytes fills
    // both: 1 to 4 go to the first and 5 to 8 to the second.
    site.image->Put(FIRST_OTP_SECTOR, 0, 0, CONTENTS);
    site.Select({{FIRST_OTP_SECTOR, FIRST_OTP_SECTOR + 1}});
}

TEST(Otp, SectorsAreProgrammedVerifiedAndReadAtTheirColumnsAndLeaveTheArrayAlone)
{
    for (const TestDevice& device : {WithOtp(TINY), WithOtp(TINY, true), WithOtp(TINY_X16),
                                     WithOtp(TINY_X16, true), WithOtp(TINY_TWO_DIES)}) {
        TestSite site(device, Engine::Cpu);
        SelectOtp(site);
        EXPECT_EQ(site.RunJob({Operation::BlankCheck, Operation::Program, Operation::Verify,
                               Operation::Read})
                      .Passed(),
                  ALL_SOCKETS);

        // The part is inspected in bytes, so word column 0x100 is byte 256 on an eight-bit bus and
        // byte 512 on a sixteen-bit one.
        const uint32_t column = 0x100 * device.bus_width / 8;
        EXPECT_THAT(site.Part(0).OtpPage(0, 1).first(5), ElementsAre(1, 2, 3, 4, 0xFF));
        // The view starts one byte early and ends one byte late, so data that has slipped to
        // either side would show.
        EXPECT_THAT(site.Part(0).OtpPage(10, 2).subspan(column - 1, 6),
                    ElementsAre(0xFF, 5, 6, 7, 8, 0xFF));
        EXPECT_EQ(site.Part(0).UsedBlocks(), 0u);
        EXPECT_EQ(site.ReadBack().Bytes(site.image->OffsetOf(FIRST_OTP_SECTOR), 8), CONTENTS);
    }
}

TEST(Otp, AUsedSectorFailsVerifyAndTheBlankCheckIfThatCoversIt)
{
    TestSite site(WithOtp(TINY), Engine::Cpu);
    PageBytes used(0x103, 0xFF);
    // Byte 0x102 is the third one of the second sector, where CONTENTS has 7. Verify therefore
    // reports 7 as the expected value, and the blank check 0xFFFF, both at the same address.
    used[0x102] = 0;
    site.Part(1).LoadOtpPage(10, 2, used);
    constexpr uint32_t ADDRESS = 0xA002 + 0x100 + 2;

    // Only block 0 is selected here, so the used sector goes unnoticed until the setting extends
    // the blank check to it.
    site.Select({{0, 0}});
    EXPECT_EQ(site.RunJob({Operation::BlankCheck, Operation::Program}).Passed(), ALL_SOCKETS);
    site.firmware.settings["Force OTP Blank Check"] = 1;
    site.Initialize();
    site.RunJob({Operation::BlankCheck});
    SelectOtp(site);
    site.RunJob({Operation::Program, Operation::Verify});
    EXPECT_THAT(site.firmware.failures,
                ElementsAre(FailureReport{BLANKCHECK, 0b0010, ADDRESS, 0xFFFF},
                            FailureReport{VERIFY, 0b0010, ADDRESS, 7}));
}

TEST(Otp, DataForABlockOutsideTheDeviceFailsInsteadOfLandingElsewhere)
{
    TestSite site(WithOtp(TINY, false, 26), Engine::Cpu);
    SelectOtp(site);
    EXPECT_EQ(site.RunJob({Operation::Program}).Passed(), 0);
    EXPECT_THAT(site.EventLog(), HasSubstr("Block 26 has data but no place in the device on Skt4"));
    // Block 26 cut down to the 16 blocks of the device would be 26 - 16 = 10, so this is where
    // misplaced data would turn up.
    EXPECT_THAT(site.Part(0).OtpPage(10, 2), Each(0xFF));
}

} // namespace
