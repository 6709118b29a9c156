// Erase, blank check and read, also where a scheme has no place for a block.
#include "tests/module/stdnand/OwnScheme.h"

using namespace testing;
using namespace AlgorithmTypes;
using site::Engine;
using site::FailureReport;
using site::Operation;

namespace {

// LoadImageToRead() fills this socket alone, so a read that gives the image back must have taken
// its data from here.
constexpr uint32_t READ_SOCKET = 3;
constexpr Engine BLANK_CHECK_ENGINES[] = {Engine::Cpu, Engine::Sequencer};

const std::vector<uint32_t>& Erases(TestSite& site, uint32_t socket)
{
    return site.Part(socket).Records().erases;
}

// The room behind the image starts at block 12. Socket 2 gets no replacement for its bad block 9:
// it erases 10 but not 11, because this erase goes by device block numbers and does not shift the
// image's blocks.
TEST(Erase, TakesTheSelectedBlocksAndTheRoomBehindTheImageButSparesBadOnes)
{
    for (const TestDevice& device : {TINY, TINY_SMALL_PAGE_X16, TINY_TWO_DIES}) {
        TestSite site(device, Engine::Cpu);
        site.Part(2).MarkBad(9);
        // Block 13 lies behind the image, so this shows that bad blocks are spared there as well
        // as inside the selection.
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
            site.Part(socket).MarkBad(13);
        site.Select({{1, 1}, {9, 10}});
        EXPECT_EQ(site.RunJob({Operation::Erase}).Passed(), ALL_SOCKETS);
        EXPECT_THAT(Erases(site, 0), ElementsAre(1, 9, 10, 12, 14, 15));
        EXPECT_THAT(Erases(site, 2), ElementsAre(1, 10, 12, 14, 15));
    }
}

TEST(Erase, WithoutASchemeBadBlocksGoToo)
{
    TestSite site(TINY, Engine::Cpu);
    site.firmware.settings[SCHEME_SETTING] = 0;
    site.Part(2).MarkBad(9);
    site.RunJob({Operation::Erase});
    EXPECT_TRUE(site.IsErased(2, 9));
}

// With block 7 bad on socket 1, the image blocks 6, 7 and 8 sit at 6, 8 and 9 there and at 6, 7
// and 8 on socket 0. One step of the erase thus needs a different block for each socket. In this
// style the blocks from 12 on are left alone.
TEST(Erase, InTheSchemesStyleEachSocketErasesItsOwnBlockOnItsOwnDie)
{
    TestSite site(WithFlags(TINY_TWO_DIES, 0, 0, RSV4_BBM_STYLE_ERASE), Engine::Cpu);
    site.Part(1).MarkBad(7);
    site.Select({{6, 8}});
    EXPECT_EQ(site.RunJob({Operation::Erase}).Passed(), ALL_SOCKETS);
    EXPECT_THAT(Erases(site, 0), ElementsAre(6, 7, 8));
    EXPECT_THAT(Erases(site, 1), ElementsAre(6, 8, 9));
}

TEST(Erase, APartThatFailsDropsOutAloneAndTheLastOneEndsThePass)
{
    // A reported address holds the block above the lowest twelve bits, so block 5, page 0 gives
    // 0x5000. A write-protected part already fails at block 0, hence address 0.
    const std::pair<site::NandFaults, uint32_t> cases[] = {{{.failing_erase = {5}}, 0x5000},
                                                           {{.hanging_erase = {5}}, 0x5000},
                                                           {{.write_protected = true}, 0}};
    for (const auto& [faults, address] : cases) {
        TestSite site(TINY, Engine::Cpu);
        site.Insert(1, TINY.Part(faults));
        // Bit n of a socket mask stands for socket n, so 0b1101 means that socket 1 alone has
        // dropped out.
        EXPECT_EQ(site.RunJob({Operation::Erase}).Passed(), 0b1101);
        EXPECT_THAT(site.firmware.failures,
                    ElementsAre(FailureReport{ERASE, 0b0010, address, 0xC0}));
        // The failure at block 5 must not cut the pass short for the others: socket 0 still erases
        // its 16 blocks.
        EXPECT_THAT(Erases(site, 0), SizeIs(16));

        // With the faulty part alone in the site, its failure leaves no socket to go on with, and
        // the operation itself returns the erase error.
        for (const uint32_t socket : {0, 2, 3})
            site.TakeOut(socket);
        site.PowerUp();
        EXPECT_EQ(site.Run(Operation::Erase), ALG_RESULT_ERASE_FAIL);
    }
}

// Socket 0 sits out block 5 because it is bad there, and in that same step the other three fail.
// No socket is active at that moment, yet the pass must not end: socket 0 still has blocks 6 to 15
// to erase, which makes 15 erases without block 5.
TEST(Erase, ASuspendedSocketGoesOnWhenAllOthersFailMeanwhile)
{
    TestSite site(TINY, Engine::Cpu);
    site.Part(0).MarkBad(5);
    for (const uint32_t socket : {1, 2, 3})
        site.Part(socket).Faults().failing_erase = {5};
    EXPECT_EQ(site.RunJob({Operation::Erase}).Passed(), 0b0001);
    EXPECT_THAT(Erases(site, 0), SizeIs(15));
}

TEST(BlankCheck, OneClearedBitInASelectedBlockFailsItsSocket)
{
    for (const Engine engine : BLANK_CHECK_ENGINES) {
        for (const TestDevice& device : {TINY, TINY_X16, TINY_SMALL_PAGE, TINY_TWO_DIES}) {
            TestSite site(device, engine);
            site.Select({{6, 8}});
            // Block 5 lies just outside the selection, so this cleared bit must not count against
            // socket 0.
            Poke(site, 0, {5, 2}, 0);
            site.Part(1).MarkBad(7);
            // The bad block 2 moves the later blocks of socket 2 up by one, so image block 7 is
            // device block 8 there. The failure is still reported under the image's number, as
            // 0x7003 for page 3.
            site.Part(2).MarkBad(2);
            Poke(site, 2, {8, 3}, device.PageBytes() - 1, 0xFE); // image block 7

            EXPECT_EQ(site.RunJob({Operation::BlankCheck}).Passed(), 0b1011);
            // The cleared bit is in the last byte of the page. The address counts bus words, so
            // this is PageBytes() - 1 on an eight-bit bus and PageBytes() / 2 - 1 on a sixteen-bit
            // one. The sequencer reports the page without a column, so nothing is added for it.
            const uint32_t last_word = device.PageBytes() * 8 / device.bus_width - 1;
            const uint32_t address = 0x7003 + (engine == Engine::Cpu ? last_word : 0);
            EXPECT_THAT(site.firmware.failures,
                        ElementsAre(FailureReport{BLANKCHECK, 0b0100, address, 0xFFFF}));
        }
    }
}

// The same soiled part passes without the flag and fails with it. The test therefore relies on
// Soil() leaving its zeros in the part of the data that the shortened check does not look at.
TEST(BlankCheck, OnlyTheSequencerShortensTheCheckByTheVerifyLevel)
{
    for (const uint32_t flags : {0u, RSV4_FORCE_STD_MODE}) {
        TestSite site(WithFlags(TINY, 0, 0, flags), Engine::Sequencer);
        site.firmware.settings["Verify Level"] = 50;
        Soil(site);
        site.PowerUp();
        EXPECT_EQ(site.Run(Operation::BlankCheck), flags ? ALG_RESULT_BLANK_FAIL : ALG_RESULT_OK);
    }
}

// Block 3 has no data at all, block 7 none for sockets 1 and 3.
struct Steering : BBMgr_Skip {
    using BBMgr_Skip::BBMgr_Skip;
    int BBMDisturbBlankCheck() override { return 1; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t** data,
                     ImagePageInfo& window) override
    {
        BBMgr_Skip::PageDataGet(block, page, mode, data, window);
        // This has to come before the pointers are changed, since for block 3 data[0] is null
        // afterwards and there would be nothing to read.
        EXPECT_THAT(std::vector(data[0], data[0] + m_page_sz_bytes), Each(0));
        if (block == 3)
            data[0] = nullptr;
        if (block == 7) {
            // In this mode each socket has its own data pointer, so a null one leaves out just
            // that socket: 1 and 3 drop out of block 7 while 0 and 2 are still checked. For block
            // 3 the mode stays as the base class set it, and a null data[0] is enough to leave out
            // the whole block.
            mode = DATA_MODE_SET;
            data[1] = data[3] = nullptr;
        }
    }
};

TEST(BlankCheck, ASchemeMayLeaveSocketsOutOfABlock)
{
    for (const Engine engine : BLANK_CHECK_ENGINES) {
        for (const TestDevice& device : {TINY, TINY_TWO_DIES}) {
            TestSite site(device, engine);
            UseOwnScheme<Steering>(site);
            // Sockets 0 and 1 are soiled where the scheme leaves them out and must pass. Socket 2
            // is soiled in block 7, where it still has data, and socket 3 in the ordinary block 8,
            // so both must fail and 0b0011 remains.
            Poke(site, 0, {3, 2}, 0);
            Poke(site, 1, {7, 2}, 0);
            Poke(site, 2, {7, 2}, 0);
            Poke(site, 3, {8, 2}, 0);
            EXPECT_EQ(site.RunJob({Operation::BlankCheck}).Passed(), 0b0011);
        }
    }
}

// Gives the socket that is read the image's blocks, with one bad block to skip before block 7.
void LoadImageToRead(TestSite& site)
{
    // The two bytes at the very end of a page show whether a read reaches the last column.
    site.image->Fill({6, 8}).Put(7, 3, site.device.PageBytes() - 2, PageBytes{0x12, 0x34});
    // From here on the image's block numbers and those of the device differ: image block 7 is at
    // device block 8 and image block 8 at 9, while 6 stays where it is.
    site.Part(READ_SOCKET).MarkBad(7);
    for (const auto& [block, device_block] : {std::pair{6, 6}, {7, 8}, {8, 9}}) {
        for (uint32_t page = 0; page < site.device.pages_per_block; ++page)
            site.Part(READ_SOCKET).LoadPage(device_block, page, site.image->Page(block, page));
    }
    site.Select({{6, 8}});
}

// The data read back has the layout of the image, so the image's own offset finds a page in it.
PageBytes ReadBack(const TestSite& site, uint32_t block, uint32_t page)
{
    return site.ReadBack().Bytes(site.image->OffsetOf(block, page), site.device.PageBytes());
}

TEST(Read, GivesTheImageBackWhereverTheOtherSocketsHaveIt)
{
    for (const TestDevice& device : {TINY, TINY_X16, TINY_SMALL_PAGE_X16, TINY_TWO_DIES}) {
        // Two bad blocks at the start of socket 0 move image block 6 to device block 8 there,
        // while socket 3 keeps it at 6. The read must then follow socket 3, even if the two
        // sockets need different blocks at the same time.
        for (const uint32_t other_bad_blocks : {0, 2}) {
            TestSite site(device, Engine::Cpu);
            LoadImageToRead(site);
            for (uint32_t block = 1; block <= other_bad_blocks; ++block)
                site.Part(0).MarkBad(block);

            EXPECT_EQ(site.RunJob({Operation::Read}).Passed(), ALL_SOCKETS);
            for (uint32_t block = 6; block <= 8; ++block) {
                for (uint32_t page = 0; page < device.pages_per_block; ++page)
                    EXPECT_TRUE(ReadBack(site, block, page) == site.image->Page(block, page))
                        << "block " << block << " page " << page;
            }
        }
    }
}

TEST(Read, TellsTheFirmwareOfBothPhasesOfEachPageAndOfTheClosingReset)
{
    TestSite site(TINY, Engine::Cpu);
    site.PowerUp();
    // Tracing starts after the power up, so that the recorded calls belong to the read alone.
    site.firmware.tracing = true;
    site.RunWindow(Operation::Read, {11, 15}); // the scheme's blocks end with 11

    std::vector<std::string> phases;
    // Only block 11 of the window is read. Each of its pages brings one pair of notifications, and
    // the extra round stands for the pair that goes with the closing reset.
    for (uint32_t i = 0; i < TINY.pages_per_block + 1; ++i)
        phases.insert(phases.end(), {"ReadPhaseNotify(1)", "ReadPhaseNotify(2)"});
    EXPECT_EQ(site.firmware.calls, phases);
}

TEST(Read, APartThatHangsFailsAloneAndTheLastOneIsATimeOut)
{
    TestSite site(TINY, Engine::Cpu);
    // The hangs are on pages 2 and 3 because the bad block scan at power up also reads pages: a
    // hang on page 1 would already make that step fail.
    site.Part(0).Faults().hanging_read = {{2, 3}};
    for (const uint32_t socket : {1, 2, 3})
        site.Part(socket).Faults().hanging_read = {{4, 2}};
    site.PowerUp();
    EXPECT_EQ(site.Run(Operation::Read), ALG_RESULT_DEVICE_TIMEOUT);
    // Socket 0 drops out at block 2, page 3 and the others read on. The three that hang together
    // at block 4, page 2 share one report, and as no socket is left the operation returns the
    // time-out.
    EXPECT_THAT(site.firmware.failures, ElementsAre(FailureReport{READ, 0b0001, 0x2003, 0},
                                                    FailureReport{READ, 0b1110, 0x4002, 0}));
}

TEST(StopRequest, EndsEraseBlankCheckAndReadAtTheNextBlock)
{
    for (const Engine engine : BLANK_CHECK_ENGINES) {
        for (const Operation operation :
             {Operation::Erase, Operation::BlankCheck, Operation::Read}) {
            TestSite site(TINY, engine);
            site.PowerUp();
            // The scan at power up has read pages too, and these must not count towards the blocks
            // handled below.
            site.Part(0).ClearRecords();
            // The limit is relative, because the firmware may have been asked about a stop before
            // the operation begins.
            site.firmware.faults.stop_at_check = site.firmware.stop_checks + 3;
            EXPECT_EQ(site.Run(operation), ALG_RESULT_ABORTED);

            const site::NandRecords& records = site.Part(0).Records();
            // Erases count blocks but reads count pages, so the page reads are divided by four to
            // give blocks. Eight page reads, for example, count as two blocks.
            EXPECT_THAT(records.erases.size() + records.page_reads / 4, AllOf(Ge(1u), Le(2u)));
            // A requested stop is no fault of the parts, so no socket may be reported.
            EXPECT_THAT(site.firmware.failures, IsEmpty());
        }
    }
}

// Block 2 has no place anywhere; block 3 has none on socket 1, and one past the device on socket 3.
struct Homeless : BBMgr_Skip {
    using BBMgr_Skip::BBMgr_Skip;
    // This puts the erase on the scheme's own block numbers. Without it the erase would go by
    // device blocks, and the places given below would have no say in it.
    int NeedBBMStyleErase() override { return 1; }
    void BlockNumTranslate(uint32_t block, uint32_t* phys) override
    {
        std::fill_n(phys, MAX_SOCKET_NUM, block == 2 ? NO_BLOCK : block);
        if (block == 3) {
            phys[1] = NO_BLOCK;
            // This is an ordinary number and not NO_BLOCK, so it is caught only by a comparison
            // with the size of the device. With 16 blocks it would be block 21.
            phys[3] = m_dev_blocks + 5;
        }
    }
};

TEST(BlockOutsideTheDevice, IsPassedOverByEraseBlankCheckAndRead)
{
    for (const Engine engine : BLANK_CHECK_ENGINES) {
        for (const TestDevice& device : {TINY, TINY_TWO_DIES}) {
            TestSite site(device, engine);
            UseOwnScheme<Homeless>(site);
            Soil(site);
            site.Select({{1, 4}});
            EXPECT_EQ(
                site.RunJob({Operation::Read, Operation::Erase, Operation::BlankCheck}).Passed(),
                ALL_SOCKETS);

            EXPECT_THAT(Erases(site, 0), ElementsAre(1, 3, 4));
            for (const uint32_t socket : {1, 3}) {
                EXPECT_THAT(Erases(site, socket), ElementsAre(1, 4));
                EXPECT_THAT(site.Part(socket).Records().rows_out_of_range, IsEmpty());
            }
            // What has no place on the socket that is read comes back as 0xFF, as if it were
            // erased. Block 3 is such a case because of its place past the end on socket 3.
            EXPECT_THAT(ReadBack(site, 2, 2), Each(0xFF));
            EXPECT_THAT(ReadBack(site, 3, 2), Each(0xFF));
            EXPECT_EQ(ReadBack(site, 4, 2)[7], 0);
        }
    }
}

TEST(StartBlock, ShiftsTheFirmwaresSelection)
{
    TestDevice device = TINY;
    device.adjust = [](DeviceTables& tables) { tables.params.start_block = 2; };
    TestSite site(device, Engine::Cpu);
    Soil(site);
    site.Select({{5, 5}});
    EXPECT_EQ(site.RunJob({Operation::Erase, Operation::BlankCheck}).Passed(), ALL_SOCKETS);
    // The selected block 5 becomes device block 5 - 2 = 3. Blocks 12 to 15 are the room behind the
    // image, which the start block does not move.
    EXPECT_THAT(Erases(site, 0), ElementsAre(3, 12, 13, 14, 15));
}

} // namespace
