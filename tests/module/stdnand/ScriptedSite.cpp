// The scripted scheme, and the site around it.
#include "tests/module/stdnand/ScriptedSite.h"

#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/Registration.h"

using namespace site;

namespace {

constexpr int SCRIPTED_SCHEME = 9100;

// One script for the program, since the module, not the test, makes the scheme object. The scheme
// reads it afresh at each call, so a test can change it between steps.
Script the_script;

void Ask(Script::Question question, uint32_t block, uint32_t page = 0)
{
    if (the_script.asked)
        the_script.asked(question, block, page);
}

class ScriptedScheme final : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        // The skip scheme fills `phys` first, so `move` starts from its answer and may change
        // single sockets. The pre-programmed blocks come through here as well.
        BBMgr_Skip::BlockNumTranslate(block, phys);
        if (the_script.move)
            the_script.move(block, phys);
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        // Asked first, so that a callback that raises leaves `mode` and `data` as they were.
        Ask(Script::PAGE_DATA, block, page);
        BBMgr_Skip::PageDataGet(block, page, mode, data, window);
        // The edits run in the order they were added, on what the earlier ones left. `mode` is a
        // reference and `data` the caller's own array, so their changes reach the caller.
        for (const auto& edit : the_script.edits)
            edit({block, page, mode, data});
    }

    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override
    {
        Ask(Script::PAGE_WORDS, block, page);
        // The skip scheme is asked even where `words` is set, because the argument of value_or is
        // worked out first.
        return the_script.words.value_or(BBMgr_Skip::NumWordsProgPerPageGet(block, page));
    }

    uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        const uint32_t block = the_script.pre_programmed.at(index);
        BlockNumTranslate(block, phys);
        return block;
    }

    int NeedBBMStyleErase() override { return the_script.erases_by_blocks ? 1 : 0; }
    int GetNumBlocksPreProg() override { return std::ssize(the_script.pre_programmed); }
    int HasSpecialBBmark() override { return !the_script.mark_codes.empty(); }
    // Points into the script's vector, so changing `mark_codes` later can leave the pointer
    // dangling.
    uint16_t* GetSpecialBBmark() override { return the_script.mark_codes.data(); }
    uint8_t QueryExpOnChipECCState(int block) override
    {
        Ask(Script::CHIP_ECC, block);
        return the_script.chip_ecc;
    }
    uint32_t ErrorBitsAllowedPerPage(int block) override
    {
        Ask(Script::PAGE_BUDGET, block);
        return the_script.page_budget;
    }
    uint32_t TotallyErrorBitsAllowedInBlock(int block) override
    {
        Ask(Script::BLOCK_BUDGET, block);
        return the_script.block_budget;
    }
};

MATCHER_P2(HasOnlyFailure, socket, verdict, "fails socket index " + std::to_string(socket))
{
    // For socket 2 the mask must lack bit 0x04 alone: a second failure, or none, is a mismatch.
    // The verdict's text is looked at only when the mask fits.
    return arg.Passed() == (ALL_SOCKETS & ~(1 << socket)) &&
           ExplainMatchResult(verdict, ToString(arg.verdicts[socket]), result_listener);
}

} // namespace

// Assigning {} wipes what an earlier test left and yields the shared script for the reference to
// bind to. Two live sites would therefore share one script.
ScriptedSite::ScriptedSite(Engine engine, const TestDevice& definition,
                           std::optional<FpgaConfig> fpga_config)
    : TestSite(definition,
               SiteConfig{.engine = engine, .fpga = fpga_config, .window_blocks = WINDOW_BLOCKS}),
      script(the_script = {})
{
    firmware.settings[SCHEME_SETTING] = SCRIPTED_SCHEME;
    image->Fill(DATA_BLOCKS);
    Select({DATA_BLOCKS});
    // Made once and kept, because GiveOwnPage hands out pointers into these pages, not copies.
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        m_own_pages[socket] = OwnPage(socket);
}

PageBytes ScriptedSite::OwnPage(uint32_t socket) const
{
    PageBytes page = BlankPage();
    // The sockets differ at every main byte, so a page sent to the wrong one shows up. Byte 40 of
    // socket 1 is 280 + 49 = 329, cut to 0x49; the spare bytes stay 0xFF.
    for (uint32_t byte = 0; byte < device.main_bytes; ++byte)
        page[byte] = static_cast<uint8_t>(byte * 7 + socket * 0x31);
    return page;
}

void ScriptedSite::GiveOwnPage(uint32_t block, uint32_t page, uint8_t sockets)
{
    // Block, page and mask are copied, but `this` is held: the edit is good only while the site
    // lives, and goes when the next site clears the script.
    script.edits.push_back([=, this](Script::Page asked) {
        if (asked.block != block || asked.page != page)
            return;
        // Must come before the loop below, which replaces data[0]: the zeros belong in the buffer
        // supplied so far.
        std::fill_n(asked.data[0], device.PageBytes(), 0x00); // tells the stream's probe so
        asked.mode = BadBlockMgr::DATA_MODE_SET;
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
            asked.data[socket] =
                (sockets >> socket & 1) != 0 ? m_own_pages[socket].data() : nullptr;
    });
}

void ScriptedSite::FlipBits(uint32_t socket, PageAddress at, uint32_t count, uint32_t first_byte)
{
    for (uint32_t byte = first_byte; byte < first_byte + count; ++byte)
        Part(socket).Faults().flipped_bits.push_back({at.block, at.page, byte, 0});
}

JobResult ScriptedSite::ProgramAndVerify()
{
    return RunJob({Operation::Erase, Operation::Program, Operation::Verify});
}

JobResult ScriptedSite::ProgramOnly()
{
    return RunJob({Operation::Erase, Operation::Program});
}

testing::Matcher<const JobResult&> AllPass()
{
    return testing::Property("Passed", &JobResult::Passed, ALL_SOCKETS);
}

testing::Matcher<const JobResult&> FailsOnly(uint32_t socket,
                                             const testing::Matcher<std::string>& verdict)
{
    return HasOnlyFailure(socket, verdict);
}

testing::AssertionResult NothingCutOff(const Site& site)
{
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        // Returns in its first round: one cut is enough for the message.
        for (const CutRecord& cut : site.Part(socket).Records().cut_operations)
            return testing::AssertionFailure()
                   << "socket index " << socket << ": " << (cut.erase ? "erase" : "program")
                   << " of block " << cut.page.block << " page " << cut.page.page
                   << " cut off by a " << (cut.cause == CutRecord::RESET ? "reset" : "power-off");
    }
    // The sequencer's cuts are listed apart from the parts' records, so both have to be empty.
    for (const CutOperation& cut : site.fpga.CutOperations())
        return testing::AssertionFailure()
               << "the sequencer's operation on socket index " << cut.socket << " cut off at block "
               << cut.page.block << " page " << cut.page.page;
    return testing::AssertionSuccess();
}

testing::AssertionResult NoPollGaveUp(const Site& site)
{
    if (!site.fpga.DeselectedStatusReads().empty())
        return testing::AssertionFailure()
               << "socket index " << site.fpga.DeselectedStatusReads().front()
               << " read for its status while its chip was deselected";
    if (!site.fpga.ContendedStatusReads().empty())
        return testing::AssertionFailure()
               << "socket index " << site.fpga.ContendedStatusReads().front()
               << " read for its status with more than one die selected";
    if (site.fpga.GivenUpPolls() != 0)
        return testing::AssertionFailure() << site.fpga.GivenUpPolls() << " polls gave up";
    return testing::AssertionSuccess();
}

REGISTER_BB_SCHEME(SCRIPTED_SCHEME, "Scripted", "ScriptedSite", ScriptedScheme);
