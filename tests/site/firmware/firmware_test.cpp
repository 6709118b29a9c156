// What the stand-in firmware answers. The other tests lean on it to notice leaks and failures.
#include "tests/support/BareSite.h"
#include "tests/support/Errors.h"

using namespace site;
using namespace testing;

namespace {

TEST(SparseImage, IsBlankWhereNothingWasWrittenAndKeepsWhatSpansItsChunks)
{
    SparseImage image;
    const std::vector<uint8_t> data(40000, 0x12);
    image.Write(5'000'000'000, data);
    image.Write(5'000'000'001, std::vector<uint8_t>{0xFF});

    EXPECT_EQ(image.Size(), 5'000'040'000u);
    EXPECT_THAT(image.Bytes(4'999'999'999, 4), ElementsAre(0xFF, 0x12, 0xFF, 0x12));
    EXPECT_THAT(image.Bytes(5'000'000'002, 39998), Each(0x12));
    EXPECT_THAT(image.Bytes(5'000'039'999, 2), ElementsAre(0x12, 0xFF));
}

TEST(Firmware, ASettingIsFoundOnlyByItsOwnKind)
{
    BareSite site;
    site.firmware.settings = {{"number", 0xFFFFFFFF}, {"text", "abc"}};
    uint32_t number = 7;
    const char* text = nullptr;

    EXPECT_FALSE(site.firmware.SFValueGet("text", &number));
    EXPECT_FALSE(site.firmware.SFValueGet("absent", &number));
    EXPECT_FALSE(site.firmware.SFStringGet("number", &text));
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(text, nullptr);

    EXPECT_TRUE(site.firmware.SFValueGet("number", &number));
    EXPECT_TRUE(site.firmware.SFStringGet("text", &text));
    EXPECT_EQ(number, 0xFFFFFFFF);
    EXPECT_STREQ(text, "abc");
}

TEST(Firmware, BuffersComeWithJunkCanBeRefusedAndAreAccountedFor)
{
    Site site;
    Firmware& firmware = site.firmware;
    firmware.faults.refused_buffer = 2;

    auto* const first = static_cast<uint8_t*>(firmware.BufAlloc(100));
    EXPECT_THAT(std::vector(first, first + 100), Each(Not(AnyOf(0x00, 0xFF))));
    EXPECT_EQ(firmware.BufAlloc(100), nullptr);
    EXPECT_NE(firmware.BufAlloc(100), nullptr);
    EXPECT_EQ(firmware.BufAlloc(0xFFFFFFFF), nullptr);

    firmware.BufFree(first);
    firmware.BufFree(first);
    EXPECT_EQ(firmware.buffers.InUse(), 1u);
    EXPECT_EQ(firmware.buffers.WrongReturns(), 1u);
}

TEST(Firmware, TheWorkSpaceKeepsItsContents)
{
    BareSite site;
    uint8_t* area = nullptr;
    ASSERT_EQ(site.firmware.WorkSpaceGet(&area), 16u << 20);
    area[0] = 1;
    area[(16 << 20) - 1] = 2;

    site.firmware.WorkSpaceGet(&area);
    EXPECT_EQ(area[0], 1);
    EXPECT_EQ(area[(16 << 20) - 1], 2);
}

TEST(Firmware, AFailedOrEmptySocketStaysOutAndASuspendedOneCountsAsLeft)
{
    BareSite site({}, 0b0111);
    Firmware& firmware = site.firmware;

    firmware.SocketStateSet(SOCKET_SUSPENDED, 4);
    EXPECT_EQ(site.fpga.EnabledSockets(), 0b0110u);
    EXPECT_NE(firmware.SocketFailSet(AlgorithmTypes::ERASE, 0b1110, 5 << 12 | 7, 0), 0);

    for (uint16_t number = 1; number <= 4; ++number)
        firmware.SocketStateSet(SOCKET_ACTIVE, number);
    EXPECT_EQ(site.fpga.EnabledSockets(), 0b0001u);
    EXPECT_EQ(firmware.SocketStateGet(4), 1);
    EXPECT_NE(firmware.SocketStateGet(3), 1);

    EXPECT_EQ(firmware.SocketFailSet(AlgorithmTypes::IDCHECK, 0b0011, 1, 0), 0);
    const Verdicts verdicts = site.Result().verdicts;
    EXPECT_EQ(ToString(verdicts[0]), "fail idcheck");
    EXPECT_EQ(ToString(verdicts[1]), "fail erase at block 5 page 7");
    EXPECT_EQ(ToString(verdicts[3]), "empty");
}

TEST(Firmware, AnErrorsTextsAreCutToFit)
{
    BareSite site;
    const std::string endless(1000, 'x');
    EXPECT_THAT(
        ErrorOf([&] { site.firmware.ExceptionThrow(40, 1, endless.c_str(), endless.c_str()); }),
        IsError(40, std::string(255, 'x')));
}

} // namespace
