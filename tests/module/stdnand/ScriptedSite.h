// A small site for the tests of program and verify. Its scheme skips bad blocks, and beyond that
// does what the test's script says.
#pragma once

#include "module/bbm/BadBlockMgr.h"
#include "tests/support/Errors.h"
#include "tests/support/TestSite.h"

// The shortest blocks that can be streamed.
inline const TestDevice SHORT_BLOCKS = {.blocks = 12, .pages_per_block = 8, .max_bad = 2};

struct Script {
    // The scheme's answer for a page; at first, the image's page for all sockets.
    struct Page {
        uint32_t block;
        uint32_t page;
        BadBlockMgr::DATA_MODE_E& mode;
        uint8_t** data;
    };

    // The scheme's answers that a pass asks for before it writes a page, which a test may refuse
    // by raising. `page` is 0 for the questions about a block.
    enum Question { PAGE_DATA, PAGE_WORDS, CHIP_ECC, PAGE_BUDGET, BLOCK_BUDGET };

    std::function<void(uint32_t block, uint32_t* phys)> move;
    std::vector<std::function<void(Page)>> edits;
    std::function<void(Question, uint32_t block, uint32_t page)> asked;
    std::optional<uint32_t> words;
    std::vector<uint32_t> pre_programmed;
    std::vector<uint16_t> mark_codes;
    uint8_t chip_ecc = ONCHIP_ECC_OFF;
    uint32_t page_budget = UINT32_MAX;
    uint32_t block_budget = UINT32_MAX;
    // Asks for the erase by its blocks, so that a block that `move` puts onto a bad block is the
    // scheme's own, written whatever its mark says.
    bool erases_by_blocks = false;
};

class ScriptedSite : public TestSite {
public:
    static constexpr uint32_t WINDOW_BLOCKS = 4;
    static constexpr site::BlockRange DATA_BLOCKS = {0, 5}; // filled and selected

    explicit ScriptedSite(site::Engine engine, const TestDevice& definition = SHORT_BLOCKS,
                          std::optional<site::FpgaConfig> fpga_config = {});

    Script& script;

    // Has the scheme make up this page for each socket of the mask, in a way that can be streamed.
    // The others take nothing.
    void GiveOwnPage(uint32_t block, uint32_t page, uint8_t sockets = ALL_SOCKETS);
    PageBytes OwnPage(uint32_t socket) const;
    PageBytes BlankPage() const { return PageBytes(device.PageBytes(), 0xFF); }

    // Inverts bit 0 of so many bytes of the page on every read.
    void FlipBits(uint32_t socket, site::PageAddress at, uint32_t count, uint32_t first_byte = 100);

    // Without the blank check, which would find flipped bits first.
    site::JobResult ProgramAndVerify();
    site::JobResult ProgramOnly();

private:
    std::array<PageBytes, MAX_SOCKET_NUM> m_own_pages;
};

// EXPECT_THAT(site.RunJob(), FailsOnly(2, "fail program at block 1 page 4"));
testing::Matcher<const site::JobResult&> AllPass();
testing::Matcher<const site::JobResult&> FailsOnly(uint32_t socket,
                                                   const testing::Matcher<std::string>& verdict);

// No program or erase was cut off: by a reset or a power-off of a busy part, or by taking the
// sequencer's lines while it ran.
testing::AssertionResult NothingCutOff(const site::Site& site);

// No status poll waited for a part to its limit, nor read a part whose chip was deselected.
testing::AssertionResult NoPollGaveUp(const site::Site& site);

class OnEachEngine : public testing::TestWithParam<site::Engine> {
protected:
    // What is expected of the engine under test.
    template <typename T>
    static T ByEngine(T cpu, T sequencer, T stream)
    {
        return std::array{cpu, sequencer, stream}[static_cast<size_t>(GetParam())];
    }
};

#define ON_EACH_ENGINE(Suite)                                                                      \
    using Suite = OnEachEngine;                                                                    \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, testing::ValuesIn(ALL_ENGINES),                       \
                             testing::PrintToStringParamName())
