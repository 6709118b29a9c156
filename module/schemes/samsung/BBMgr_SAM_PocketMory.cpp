// Samsung's PocketMory file system: one, two or four banks of seven partitions. PocketMoryLayout.h
// has the settings and what happens to each partition's bad blocks.
//
// Each bank gets its context (VFLCxt.h) in page 0 of the first block of partition 5 and, where
// blocks have that many pages, its slot flags in page 126 of its first block. All other pages are
// the image's; erased ones are left unprogrammed.
//
// Only the first bank's partitions 2, 3 and 5 are placed properly: a further bank's first block of
// partition 2 goes to the first bank, and its other two stay where they are.
#include "module/bbm/BlockMap.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/schemes/samsung/PocketMoryLayout.h"
#include "module/schemes/samsung/VFLCxt.h"
#include "platform/console.h"

namespace {

using enum PocketMoryLayout::PartitionIndex;
using Partition = PocketMoryLayout::Partition;

constexpr uint32_t CONTEXT_PAGE = 0;
constexpr uint32_t CONTEXT_LIST_PAGE = 126;
constexpr uint32_t PAIR = 2;

class BBMgr_SAMSUNG_Pocketmory final : public BadBlockMgr {
public:
    explicit BBMgr_SAMSUNG_Pocketmory(const BB_SCHEME_PARAMS& params) : BadBlockMgr(params)
    {
        dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
    }

    ~BBMgr_SAMSUNG_Pocketmory() override { dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
        BadBlockMgr::Initialize();
        m_layout.Read(*this);
        Require(ReservedBlocks() <= VFLCxt::LIST_ENTRIES,
                "Partition 6 has more blocks than the VFL context can list.");
        Require(m_dev_blocks <= VFLCxt::MAX_BLOCKS && MainBytes() >= VFLCxt::BYTES,
                "The VFL context does not fit this device.");
        m_layout.SelectBlocks(*this);

        m_blockMap = BlockMap(*this);
        m_sktPageBuf = SocketPages(*this);
        m_vflCxt = Allocate(MAX_SOCKET_NUM * m_layout.Banks() * VFLCxt::BYTES, ERASED_BYTE);
    }

    uint32_t NumBlocksProgGet() override { return m_img_blocks; }
    uint32_t NumBlocksReadGet() override { return m_img_blocks; }

    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS)
            CheckSystemBlocks(socket);
        if (NoSocketLeft())
            return true;

        for (const uint32_t socket : SOCKETS)
            MapBlocks(socket);
        CheckOwnBlocks();
        return NoSocketLeft();
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        m_blockMap.Translate(block, phys);
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        if (GeneratePage(block, page))
            m_sktPageBuf.HandOut(mode, data);
        else if (IsBlank({data[0], PageBytes()}))
            HandOutToAll(nullptr, mode, data);
        else // blocks past the last bank have no place on any socket
            RequireInRange(m_blockMap.Get(0, block) != NO_BLOCK);
    }

private:
    uint32_t ReservedBlocks() const { return m_layout[VFS_HIGH].start - m_layout[RESERVED].start; }

    VFLCxt Context(uint32_t socket, uint32_t bank) const
    {
        const uint32_t index = socket * m_layout.Banks() + bank;
        return VFLCxt(Slice(m_vflCxt, index * VFLCxt::BYTES, VFLCxt::BYTES));
    }

    bool IsBadInBank(uint32_t socket, uint32_t bank, uint32_t block) const
    {
        return IsListedBad(socket, m_layout.BankStart(bank) + block);
    }

    // False for a page that is the image's.
    bool GeneratePage(uint32_t block, uint32_t page) const
    {
        for (uint32_t bank = 0; bank < m_layout.Banks(); ++bank) {
            const uint32_t first = m_layout.BankOffset(bank);
            const bool is_context =
                block == first + m_layout[CONTEXT].start && page == CONTEXT_PAGE;
            if (!is_context && (block != first || page != CONTEXT_LIST_PAGE))
                continue;
            const auto make = is_context ? &VFLCxt::MakeContextPage : &VFLCxt::MakeListPage;
            for (const uint32_t socket : SOCKETS)
                (Context(socket, bank).*make)(m_sktPageBuf.Fresh(socket), MainBytes());
            return true;
        }
        return false;
    }

    // --- The checks ---

    void CheckSystemBlocks(uint32_t socket)
    {
        for (uint32_t bank = 0; bank < m_layout.Banks(); ++bank) {
            if (IsBadInBank(socket, bank, 0))
                FailSocket(socket, Text("System block is bad, %d bad block in socket %d \n",
                                        m_layout.BankStart(bank), Shown(socket)));
        }
    }

    // Both go by the first bank's bad blocks.
    void CheckBudgets(uint32_t socket)
    {
        const Partition& toc = m_layout[TOC];
        if (CountBadBlocks(socket, toc.start, toc.end) > uint64_t{toc.end} + 1 - toc.DataEnd())
            FailSocket(socket, Text("Not enough blocks in TOC on DUT%d \n", Shown(socket)));

        const auto replaced = std::ranges::count_if(BadBlocks(socket), [&](const auto& entry) {
            return m_layout[VFS_LOW].Holds(entry.bad_block) ||
                   m_layout[VFS_HIGH].Holds(entry.bad_block);
        });
        for (uint32_t bank = 0; bank < m_layout.Banks(); ++bank) {
            if (static_cast<uint32_t>(replaced) > m_layout[RESERVED].end - m_layout[RESERVED].start)
                FailSocket(socket, NoReservedBlock(socket));
        }
    }

    static Text NoReservedBlock(uint32_t socket)
    {
        return Text("Not enough blocks in VFS reserved area on DUT%d \n", Shown(socket));
    }

    // --- The contexts ---

    // Calls `visit` with the in-bank number of each bad block from `first` to before `end`.
    void ForEachBadBlock(uint32_t socket, uint32_t bank, uint32_t first, uint32_t end,
                         auto visit) const
    {
        const uint32_t base = m_layout.BankStart(bank);
        for (const BadBlkTable& entry : BadBlocks(socket)) {
            if (entry.bad_block >= base + first && entry.bad_block < base + end)
                visit(entry.bad_block - base);
        }
    }

    // The replacements overwrite the marks of bad reserved blocks, and the list runs on to the end
    // of the device, through any further banks.
    void MakeVFLCxtLs(uint32_t socket, uint32_t bank)
    {
        const VFLCxt context = Context(socket, bank);
        const uint32_t reserved = m_layout[RESERVED].start;
        const uint32_t high = m_layout[VFS_HIGH].start;
        context.Reset(bank, high / m_layout.Planes());

        uint32_t others = FlagSlots(socket, bank);
        ForEachBadBlock(socket, bank, reserved, high, [&](uint32_t block) {
            context.MarkReservedBad(block - reserved);
            ++others;
        });

        uint32_t listed = 0;
        const auto list = [&](uint32_t block) {
            if (listed < VFLCxt::LIST_ENTRIES)
                context.ListReplaced(listed++, block);
            else
                FailOnce(socket, NoReservedBlock(socket));
        };
        ForEachBadBlock(socket, bank, m_layout[VFS_LOW].start, m_layout[CONTEXT].start, list);
        ForEachBadBlock(socket, bank, high, m_dev_blocks, list);
        context.SetCount(others + listed, m_layout.Planes());
    }

    // A slot is two blocks. With two planes its first block decides, with one its last. Answers the
    // bad blocks seen.
    uint32_t FlagSlots(uint32_t socket, uint32_t bank) const
    {
        const uint32_t first = m_layout[CONTEXT].start;
        uint32_t bad_blocks = 0;
        for (uint32_t block = first; block < m_layout[RESERVED].start; block += m_layout.Planes()) {
            const bool bad = IsBadInBank(socket, bank, block);
            bad_blocks += bad;
            if (const uint32_t slot = (block - first) / PAIR; slot < VFLCxt::SLOTS)
                Context(socket, bank).SetSlotFlag(slot, bad);
        }
        return bad_blocks;
    }

    // --- The map. Later steps overwrite earlier ones ---

    void MapBlocks(uint32_t socket)
    {
        CheckBudgets(socket);
        for (uint32_t bank = 0; bank < m_layout.Banks(); ++bank) {
            MakeVFLCxtLs(socket, bank);
            for (uint32_t block = 0; block < m_layout.BankBlocks(); ++block)
                Map(socket, m_layout.BankOffset(bank) + block, m_layout.BankStart(bank) + block);
        }
        MapToc(socket);
        MapPairs(socket);
        MapReplacing(socket, m_layout[VFS_LOW]);
        MapContext(socket);
        MapReplacing(socket, m_layout[VFS_HIGH]);
    }

    // The walks by pairs go up to two blocks past their partition's data, and so past the device.
    void Map(uint32_t socket, uint32_t block, uint32_t phys)
    {
        if (block < m_dev_blocks)
            m_blockMap.Set(socket, block, phys);
    }

    void MapToc(uint32_t socket)
    {
        const Partition& toc = m_layout[TOC];
        for (uint32_t bank = 0; bank < m_layout.Banks(); ++bank) {
            const uint32_t base = m_layout.BankStart(bank);
            const uint32_t good = SkipBadBlocks(socket, base + toc.start, base + toc.start) - base;
            Map(socket, m_layout.BankOffset(bank) + toc.start, std::min(good, toc.end));
        }
    }

    // The last pair may reach into the next partition, whose blocks cannot take this one's data.
    void MapPairs(uint32_t socket)
    {
        const Partition& paired = m_layout[PAIRED];
        uint32_t next = paired.start;
        uint32_t own_blocks = 0;
        for (uint32_t block = paired.start; block <= paired.DataEnd(); block += PAIR) {
            if (CountBadBlocks(socket, block, block + 1) != 0)
                continue;
            for (const uint32_t home : {block, block + 1}) {
                Map(socket, next++, home);
                own_blocks += home < m_layout[VFS_LOW].start;
            }
        }
        if (own_blocks < paired.length)
            FailOnce(socket,
                     Text("Not enough good block pairs in partition 3 on DUT%d \n", Shown(socket)));
    }

    void MapReplacing(uint32_t socket, const Partition& partition)
    {
        const uint32_t end = partition.start + (partition.length / PAIR + 1) * PAIR;
        for (uint32_t block = partition.start; block < end; ++block) {
            for (uint32_t bank = 0; bank < m_layout.Banks(); ++bank) {
                uint32_t home = block;
                if (IsBadInBank(socket, bank, block))
                    home = Replacement(socket, bank, block, block < partition.DataEnd());
                Map(socket, m_layout.BankOffset(bank) + block, m_layout.BankStart(bank) + home);
            }
        }
    }

    // The context's list allows no other choice, so a part fails if that block cannot take the
    // data.
    uint32_t Replacement(uint32_t socket, uint32_t bank, uint32_t block, bool holds_data)
    {
        const std::optional<uint32_t> index = Context(socket, bank).FindReplaced(block);
        if (!index)
            return block;
        const uint32_t home = m_layout[RESERVED].start + *index;
        if (holds_data && (*index >= ReservedBlocks() || IsBadInBank(socket, bank, home)))
            FailOnce(socket, NoReservedBlock(socket));
        return home;
    }

    // Slot u means block u of the partition, not 2u: its flag need not speak for that block.
    void MapContext(uint32_t socket)
    {
        const uint32_t first = m_layout[CONTEXT].start;
        bool usable = true;
        for (uint32_t bank = 0; bank < m_layout.Banks(); ++bank) {
            const std::optional<uint32_t> slot = Context(socket, bank).ChooseSlot();
            usable &= slot.has_value();
            if (slot)
                Map(socket, first, first + *slot);
        }
        for (uint32_t bank = 0; bank < m_layout.Banks(); ++bank)
            usable &=
                !IsListedBad(socket, m_blockMap.Get(socket, m_layout.BankOffset(bank) + first));
        if (!usable)
            FailOnce(socket, NoReservedBlock(socket));
    }

    PocketMoryLayout m_layout;
    BlockMap m_blockMap;
    SocketPages m_sktPageBuf;
    FirmwareBuffer<uint8_t> m_vflCxt; // by socket, then by bank
};

} // namespace

REGISTER_BB_SCHEME(111, "Samsung PocketMory Filesystem", "BBMgr_SAM_PocketMory",
                   BBMgr_SAMSUNG_Pocketmory);
