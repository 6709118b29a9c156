// The real module on a simulated site, for a device of the test's choosing:
//
//     TestSite site({.blocks = 16, .main_bytes = 512, .spare_bytes = 16}, Engine::Cpu);
//     site.Insert(1, site.device.Part({.bad_blocks = {2}}));
//     site.image->Fill({0, 3});
//     EXPECT_EQ(site.RunJob().Passed(), ALL_SOCKETS);
//     EXPECT_TRUE(site.Holds(1, /*part's block*/ 3, /*image's block*/ 2));
//
// It starts with four flawless parts, an empty image, all blocks selected and scheme 1. At its end
// it unloads the module, and fails the test if a firmware buffer or a pool entry is left.
#pragma once

#include "tests/support/BareSite.h"
#include "tests/support/TestImage.h"

#include <gtest/gtest.h>

constexpr const char* SCHEME_SETTING = "Bad block handling type";
constexpr site::Engine ALL_ENGINES[] = {site::Engine::Cpu, site::Engine::Sequencer,
                                        site::Engine::Stream};

class TestSite : public site::Site {
public:
    explicit TestSite(const TestDevice& definition = {},
                      site::Engine engine = site::Engine::Sequencer);

    // The entry is TestSite's own.
    TestSite(const TestDevice& definition, site::SiteConfig config);
    ~TestSite();

    const TestDevice device;
    const std::shared_ptr<TestImage> image;

    void Select(const std::vector<site::BlockRange>& blocks);
    std::string EventLog() const { return EventLogOf(firmware); }

    PageBytes PageOf(uint32_t socket, uint32_t block, uint32_t page) const;

    // Whether a block of a part is, byte for byte, a block of the image; or is erased.
    testing::AssertionResult Holds(uint32_t socket, uint32_t block, uint32_t image_block) const;
    testing::AssertionResult IsErased(uint32_t socket, uint32_t block) const;
};

namespace site {
void PrintTo(Engine engine, std::ostream* out);
void PrintTo(const FailureReport& report, std::ostream* out);
} // namespace site
