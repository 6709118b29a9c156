// The site serves every kind of device that the tests can define, with the real module on top.
#include "tests/support/TestSite.h"

using namespace site;

namespace {

const std::pair<const char*, TestDevice> DEVICES[] = {
    {"2048+64", {.blocks = 24, .pages_per_block = 8}},
    {"plain adapter", {.blocks = 24, .pages_per_block = 8, .legacy_pins = false}},
    {"16 bits", {.blocks = 24, .pages_per_block = 8, .bus_width = 16}},
    {"512+16", {.blocks = 24, .pages_per_block = 32, .main_bytes = 512, .spare_bytes = 16}},
    {"512+16, 16 bits",
     {.blocks = 24, .pages_per_block = 32, .main_bytes = 512, .spare_bytes = 16, .bus_width = 16}},
    {"4096+128", {.blocks = 24, .pages_per_block = 4, .main_bytes = 4096, .spare_bytes = 128}},
    {"two dies", {.blocks = 24, .pages_per_block = 8, .dies = 2}},
    {"sector groups", {.blocks = 24, .pages_per_block = 8, .sector_groups = true}},
};

Operations AllOperations()
{
    Operations operations = DEFAULT_OPERATIONS;
    operations.push_back(Operation::Read);
    return operations;
}

void ExpectTheImageToArriveAndComeBack(const TestDevice& device, Engine engine)
{
    TestSite site(device, engine);
    site.Insert(3, device.Part({.bad_blocks = {2}}));
    site.image->Fill({1, 2}).Fill({11, 11}).Fill({15, 16});
    site.Select({{1, 3}, {11, 12}, {15, 17}});

    const JobResult result = site.RunJob(AllOperations());

    ASSERT_EQ(result.Passed(), ALL_SOCKETS) << result;
    for (const uint32_t block : {1, 2, 11, 15, 16}) {
        EXPECT_TRUE(site.Holds(0, block, block));
        EXPECT_TRUE(site.Holds(3, block < 2 ? block : block + 1, block));
        EXPECT_TRUE(site.ReadBack().Bytes(site.image->OffsetOf(block, 1), device.PageBytes()) ==
                    site.image->Page(block, 1))
            << "block " << block;
    }
    EXPECT_TRUE(site.IsErased(0, 0));
    EXPECT_FALSE(site.IsErased(0, 1));
}

TEST(Devices, TheImageArrivesAndComesBack)
{
    for (const auto& [name, device] : DEVICES) {
        for (const Engine engine : ALL_ENGINES) {
            SCOPED_TRACE(name + (", " + testing::PrintToString(engine)));
            ExpectTheImageToArriveAndComeBack(device, engine);
        }
    }
}

TEST(Devices, OtpSectorsFollowTheBlocksInTheImage)
{
    TestSite site({.blocks = 16, .pages_per_block = 8, .otp = {{.page = 2, .words = 3}}});
    const PageBytes serial = {1, 2, 3};
    site.image->Put(16, 0, 0, serial);

    const JobResult result = site.RunJob(AllOperations());

    ASSERT_EQ(result.Passed(), ALL_SOCKETS) << result;
    EXPECT_TRUE(std::ranges::equal(site.Part(0).OtpPage(0, 2).first(3), serial));
    EXPECT_EQ(site.ReadBack().Bytes(site.image->OffsetOf(16), 3), serial);
}

} // namespace
