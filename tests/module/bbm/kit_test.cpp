/*
 * Exercises the helpers that schemes share, through a skip scheme built on a simulated 16-bit
 * device of 32 blocks. Each test sets the settings, faults or bad blocks of the simulated
 * firmware, calls one group of helpers, and compares the selection, log, bytes or raised error.
 * The fixture builds the device first and the scheme on it. Settings and selections last for a
 * whole test, so later steps build on earlier ones.
 */
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/SocketPages.h"
#include "tests/support/BareScheme.h"
#include "tests/support/Errors.h"
#include "tests/support/Partitions.h"

namespace {

using testing::Each;
using testing::ElementsAre;

class Kit : public testing::Test {
protected:
    BareScheme bare{{.bus_width = 16}};
    BBMgr_Skip& kit = bare.Build<BBMgr_Skip>();
};

TEST_F(Kit, ErrorsNameTheSchemesFileAndTheCallersLine)
{
    // The expected line is computed as __LINE__ - 1, so the call has to stay directly above its
    // first expectation, here and for the refused buffer below.
    const auto missing = [&] { kit.RequiredSetting(Text("Size %d", 3)); };
    EXPECT_THAT(ErrorOf(missing), IsRaisedAt("BBMgr_Test", __LINE__ - 1));
    EXPECT_THAT(ErrorOf(missing), IsError(553, "Missing parameter: Size 3"));

    // Requests are counted from the start, so one more than the count so far refuses exactly the
    // next one, which SocketPages makes.
    bare.firmware.faults.refused_buffer = bare.firmware.buffer_requests + 1;
    const auto refused = ErrorOf([&] { SocketPages pages(kit); });
    EXPECT_THAT(refused, IsRaisedAt("BBMgr_Test", __LINE__ - 1));
    EXPECT_THAT(refused, IsError(553, "Malloc is not successful."));
}

TEST_F(Kit, LogsByTheDebugLevel)
{
    // The argument is the level used while the setting is absent. Once the setting is 2 it wins
    // over the 1 passed again below.
    kit.ReadDebugLevel(1);
    kit.LogAt(1, "one");
    kit.LogAt(2, "hidden");
    bare.firmware.settings["Debug Messages in Eventlog"] = 2;
    kit.ReadDebugLevel(1);
    kit.LogAt(2, "%s", "two");
    EXPECT_THAT(bare.firmware.event_log, ElementsAre("one", "two"));
}

TEST_F(Kit, ARangeOfBlocksEndsWithTheDevice)
{
    // The second argument is a count. 4 + 0xFFFFFFFF would wrap to 3 in 32 bits, so the range has
    // to be cut at the end of the device. A count of 0 selects nothing.
    kit.Deselect(4, 0xFFFFFFFF);
    kit.Select(8, 3);
    kit.Select(20, 0);
    // Each operation has its own selection: taking block 0 out of the sector erase leaves 0-3 in
    // the default one.
    kit.Deselect(0, 1, SECTOR_ERASE);
    EXPECT_EQ(bare.Selected(), "0-3 8-10");
    EXPECT_EQ(bare.Selected(SECTOR_ERASE), "1-31");
}

TEST_F(Kit, ChecksWhatTheFirmwareDelivers)
{
    const uint8_t field[] = {1, 2, 3, 4};
    bare.image->Put(0, 0, 8, field);
    EXPECT_EQ(kit.ReadImageLe32(8), 0x04030201u);
    // Cut to 32 bits this offset would be 8 and would quietly read the field above.
    EXPECT_THAT(ErrorOf([&] { kit.ReadImageLe32(0x100000008); }), IsError(552));

    // After a short read the padded form returns the 3 bytes it got and sets the rest to 0xFF, the
    // erased state, while the strict form raises.
    bare.firmware.faults.image_read_limit = 3;
    uint8_t bytes[4] = {};
    EXPECT_EQ(kit.ReadImagePadded(8, bytes), 3u);
    EXPECT_THAT(bytes, ElementsAre(1, 2, 3, 0xFF));
    EXPECT_THAT(ErrorOf([&] { kit.ReadImage(8, bytes); }), IsError(552, "ImageBufGet Failed"));

    // A request for exactly the available size succeeds; one byte more raises.
    bare.firmware.faults.work_space_bytes = 100;
    EXPECT_EQ(kit.WorkSpace(100).size(), 100u);
    EXPECT_THAT(ErrorOf([&] { kit.WorkSpace(101); }), IsError(545));
}

TEST_F(Kit, FieldsHaveTheirByteOrderAndStayInTheBuffer)
{
    uint8_t bytes[14] = {};
    // Only the low 16 bits are stored: 0xF0102 becomes 02 01.
    PutLe16(bytes, 0, 0xF0102);
    PutBe16(bytes, 2, 0x0304);
    PutLe32(bytes, 4, 0x05060708);
    PutBe32(bytes, 8, 0x090A0B0C);
    PutText(bytes, 12, "ok");
    EXPECT_THAT(bytes, ElementsAre(2, 1, 3, 4, 8, 7, 6, 5, 9, 10, 11, 12, 'o', 'k'));
    EXPECT_EQ(GetLe16(bytes, 2), 0x0403);
    EXPECT_EQ(GetBe32(bytes, 4), 0x08070605u);
    EXPECT_TRUE(HasText(bytes, 12, "ok"));
    EXPECT_FALSE(HasText(bytes, 12, "oh"));

    // 11 + 4 = 15 passes the end of the 14 bytes. With SIZE_MAX the sum offset + 2 wraps to 1, so
    // the bound must hold without trusting that sum.
    EXPECT_THAT(ErrorOf([&] { PutLe32(bytes, 11, 0); }), IsError(553));
    EXPECT_THAT(ErrorOf([&] { GetLe16(bytes, SIZE_MAX); }), IsError(553));
}

TEST_F(Kit, SwapsWordsOnlyWhereTheFirmwareHasNot)
{
    uint8_t bytes[] = {1, 2, 3, 4};
    kit.SwapUnlessFirmwareDoes(bytes);
    EXPECT_THAT(bytes, ElementsAre(2, 1, 4, 3));
    bare.firmware.byte_swap = true;
    kit.SwapUnlessFirmwareDoes(bytes);
    EXPECT_THAT(bytes, ElementsAre(2, 1, 4, 3));
    // This form looks at the bus width alone, so it swaps back even though the firmware swaps too.
    kit.SwapIfWideBus(bytes);
    EXPECT_THAT(bytes, ElementsAre(1, 2, 3, 4));
}

TEST_F(Kit, FindsGoodBlocksFromTheTopAndFollowsReplacements)
{
    bare.Scan({{{5, 29, 31}, {}, {}, {}}});
    // The upper limit is excluded and the lower one included: below 32, block 31 is bad, so 30 is
    // found. From 29 to 30 the only candidate is bad, which gives NO_BLOCK, and NO_BLOCK as a
    // limit gives NO_BLOCK again.
    EXPECT_EQ(kit.GoodBlockBelow(0, 32), 30u);
    EXPECT_EQ(kit.GoodBlockBelow(0, 30, 28), 28u);
    EXPECT_EQ(kit.GoodBlockBelow(0, 30, 29), NO_BLOCK);
    EXPECT_EQ(kit.GoodBlockBelow(0, NO_BLOCK), NO_BLOCK);

    // Entry 0 of socket 0 is block 5. The other sockets have no entry for it and keep the number.
    kit.BadBlocks(0)[0].replace_block = 30;
    SocketBlocks phys = {};
    kit.TranslateByReplacement(5, phys.data());
    EXPECT_THAT(phys, ElementsAre(30, 5, 5, 5));
}

TEST_F(Kit, EachSocketHasPagesOfItsOwn)
{
    const SocketPages pages(kit, 2);
    for (const uint32_t socket : SchemeKit::SOCKETS) {
        pages.Fresh(socket, 0, socket);
        pages.Fresh(socket, 1, 10 + socket);
    }

    // Starting in gang mode shows that HandOut itself changes the mode, since the sockets get
    // different data.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* data[MAX_SOCKET_NUM] = {};
    pages.HandOut(mode, data, 1);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    for (const uint32_t socket : SchemeKit::SOCKETS)
        EXPECT_THAT(PageBytes(data[socket], data[socket] + 2112), Each(10 + socket));
    EXPECT_THAT(ErrorOf([&] { pages.Page(0, 2); }), IsError(553));
}

TEST_F(Kit, PartitionRulesDecideOnOrderAndUnusedEntries)
{
    using enum PartitionRules::ORDER_E;
    using enum PartitionRules::UNUSED_E;
    // A partition is its first block, last block and number of data blocks. {0, 9, 4} and {8, 15,
    // 2} share blocks 8 and 9, but their data, 0-3 and 8-9, do not meet. An empty entry is an
    // unused one.
    const struct {
        std::vector<Partition> partitions;
        PartitionRules rules;
        const char* selected; // null: refused
    } cases[] = {
        {{{0, 9, 4}, {8, 15, 2}}, {DATA_APART}, "0-3 8-9"},
        {{{0, 8, 4}, {8, 15, 2}}, {BLOCKS_APART}, nullptr},
        {{{0, 7, 4}, {8, 15, 2}}, {BLOCKS_APART}, "0-3 8-9"},
        {{{8, 15, 2}, {}, {0, 7, 4}}, {ANY_ORDER, UNUSED_ANYWHERE}, "0-3 8-9"},
        {{{8, 15, 2}, {}, {0, 7, 4}}, {DATA_APART, UNUSED_ANYWHERE}, nullptr},
        {{}, {DATA_APART, UNUSED_LAST_OR_ALL}, ""},
    };
    const PartitionNames names = {"From %d", "To %d", "Data %d", 0};
    for (const auto& test : cases) {
        // The whole map is replaced, so no setting of the previous case remains. The selection
        // does remain, which is why the last case expects it to be emptied.
        bare.firmware.settings = PartitionSettings(test.partitions, {}, 3, names);
        const PartitionTable table = PartitionTable::Read(kit, 3, names);
        if (test.selected == nullptr) {
            EXPECT_THAT(ErrorOf([&] { table.Check(test.rules); }),
                        IsError(553, "Partition overlap."));
            continue;
        }
        table.Check(test.rules);
        table.SelectOnlyData();
        EXPECT_EQ(bare.Selected(), test.selected);
    }
}

} // namespace
