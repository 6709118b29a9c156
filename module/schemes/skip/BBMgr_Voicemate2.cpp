// The Voicemate2 target's fixed regions, with a management page in page 0 of blocks 0 and 65: see
// Voicemate2Layout.h. There are no settings.
//
// Ten image blocks are tables of big-endian byte addresses, each with a block of codes in which a
// word protects the address at the same position. Every socket gets its own copy of these blocks,
// with the addresses moved to where their blocks lie in its part:
//
//   in each group   +0 and +1, with their codes in +2 and +3; +68, with its codes in +69
//   79              with its codes in 80; all its addresses go to the third block of the triple
//
// The work space holds the image's 20 blocks, and then each socket's.
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/HammingCodes.h"
#include "module/schemes/skip/Voicemate2Layout.h"
#include "platform/console.h"

#include <algorithm>

namespace {

using Layout = Voicemate2Layout;

struct AddressTable {
    uint32_t addresses = 0; // image blocks
    uint32_t codes = 0;
};

constexpr AddressTable GROUP_TABLES[] = {
    {0, 2}, {1, 3}, {Layout::GROUP_RUN, Layout::GROUP_RUN + 1}};
constexpr AddressTable TRIPLE_TABLE = {Layout::TRIPLE_START, Layout::TRIPLE_START + 1};
constexpr uint32_t TRIPLE_TARGET = Layout::TRIPLE_START + 2;
constexpr uint32_t TABLES = Layout::GROUPS * std::size(GROUP_TABLES) + 1;

constexpr uint32_t ADDRESS_BYTES = 4;
constexpr uint32_t NO_ADDRESS = 0xFFFFFFFF;

// The work space's copies are numbered by socket, and the image's own comes last.
constexpr uint32_t TEMPLATE = MAX_SOCKET_NUM;

} // namespace

class BBMgr_Voicemate2 final : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Voicemate2() override { dbgprintf("BBMgr_Voicemate2: dtor\n"); }

    void Initialize() override
    {
        Require(m_dev_blocks >= Layout::MIN_DEVICE_BLOCKS, GEOMETRY_NOT_SUPPORTED);
        m_MgmtPage_p = SocketPages(*this);
        m_has_parked_data = Allocate<bool>(m_dev_blocks);
        m_WorkSpace_p = WorkSpace(uint64_t{TEMPLATE + 1} * TABLES * 2 * BlockBytes());
        ListTables();
        for (uint32_t table = 0; table < TABLES; ++table) {
            ReadImage(ImageOffset(m_tables[table].addresses), Addresses(TEMPLATE, table));
            ReadImage(ImageOffset(m_tables[table].codes), Codes(TEMPLATE, table));
        }
        Select(Layout::MANAGEMENT_START);
        CommitSelection();
        BBMgr_Skip::Initialize();
    }

    bool BadBlocksReadNotify() override
    {
        if (BBMgr_Skip::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS) {
            m_layouts[socket] = Layout(*this, socket);
            if (m_layouts[socket].Fits())
                m_layouts[socket].WriteManagementPage(m_MgmtPage_p.Page(socket));
            else if (IsActive(socket))
                FailSocket(socket, Text("Too many bad blocks for the management page on Skt%d",
                                        Shown(socket)));
        }
        FindParkedData();
        for (uint32_t table = 0; table < TABLES; ++table)
            MoveAddresses(table);
        return NoSocketLeft();
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        for (const uint32_t socket : SOCKETS) {
            phys[socket] = m_layouts[socket].PlaceOf(block).block;
            RequireInRange(phys[socket] < m_dev_blocks || !IsActive(socket));
        }
    }

    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (page == 0 && (block == 0 || block == Layout::MANAGEMENT_START))
            return m_MgmtPage_p.HandOut(mode, data);
        if (!HandOutTablePage(block, page, mode, data))
            BBMgr_Skip::PageDataGet(block, page, mode, data, window);

        // Parked data fails a socket before it is programmed. A verify alone has to compare it.
        if (m_has_parked_data[block])
            return;
        for (const uint32_t socket : SOCKETS) {
            if (m_layouts[socket].PlaceOf(block).parked)
                LeaveOut(socket, mode, data);
        }
    }

    // A parked block is not written, so the block that it is parked on need not be blank or good.
    int BBMDisturbBlankCheck() override { return 1; }

private:
    void ListTables()
    {
        AddressTable* next = m_tables;
        for (uint32_t group = 0; group < Layout::GROUPS; ++group) {
            const uint32_t start = Layout::GroupStart(m_dev_blocks, group);
            for (const AddressTable& table : GROUP_TABLES)
                *next++ = {start + table.addresses, start + table.codes};
        }
        *next = TRIPLE_TABLE;
    }

    Bytes WorkBlock(uint32_t index) const
    {
        return Slice(m_WorkSpace_p, size_t{index} * BlockBytes(), BlockBytes());
    }
    Bytes Addresses(uint32_t copy, uint32_t table) const
    {
        return WorkBlock(2 * (copy * TABLES + table));
    }
    Bytes Codes(uint32_t copy, uint32_t table) const
    {
        return WorkBlock(2 * (copy * TABLES + table) + 1);
    }

    bool HandOutTablePage(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                          uint8_t* data[MAX_SOCKET_NUM]) const
    {
        for (uint32_t table = 0; table < TABLES; ++table) {
            const bool addresses = block == m_tables[table].addresses;
            if (!addresses && block != m_tables[table].codes)
                continue;
            mode = DATA_MODE_SET;
            for (const uint32_t socket : SOCKETS) {
                const Bytes copy = addresses ? Addresses(socket, table) : Codes(socket, table);
                data[socket] = Slice(copy, page * PageBytes(), PageBytes()).data();
            }
            return true;
        }
        return false;
    }

    // The target takes the spare bytes of a table for addresses too.
    void MoveAddresses(uint32_t table)
    {
        for (const uint32_t socket : SOCKETS) {
            PutBytes(Addresses(socket, table), 0, Addresses(TEMPLATE, table));
            PutBytes(Codes(socket, table), 0, Codes(TEMPLATE, table));
        }

        const Bytes addresses = Addresses(TEMPLATE, table);
        const bool of_triple = m_tables[table].addresses == TRIPLE_TABLE.addresses;
        const uint32_t block_bytes = BlockMainBytes();
        for (uint32_t at = 0; at + ADDRESS_BYTES <= addresses.size(); at += ADDRESS_BYTES) {
            const uint32_t address = GetBe32(addresses, at);
            if (address == NO_ADDRESS)
                continue;
            const uint32_t block = address / block_bytes;
            RequireInRange(of_triple || block < m_dev_blocks);

            uint32_t phys[MAX_SOCKET_NUM] = {};
            BlockNumTranslate(of_triple ? TRIPLE_TARGET : block, phys);
            for (const uint32_t socket : SOCKETS) {
                if (phys[socket] != block)
                    StoreAddress(socket, table, at, address + (phys[socket] - block) * block_bytes);
            }
        }
    }

    void StoreAddress(uint32_t socket, uint32_t table, uint32_t at, uint32_t address) const
    {
        const Bytes field = Slice(Addresses(socket, table), at, ADDRESS_BYTES);
        PutBe32(field, 0, address);
        PutBe32(Codes(socket, table), at, ecc::tools_calculate_ecc(field.data(), field.size()));
    }

    bool IsParked(uint32_t socket, uint32_t block) const
    {
        return IsActive(socket) && m_layouts[socket].PlaceOf(block).parked;
    }

    void FindParkedData()
    {
        m_has_parked_data.Fill(false);
        for (uint32_t block = 0; block < m_dev_blocks; ++block) {
            const auto is_parked = [&](uint32_t socket) { return IsParked(socket, block); };
            if (!IsSelected(block) || std::ranges::none_of(SOCKETS, is_parked))
                continue;
            m_has_parked_data[block] = HasImageData(block);
            if (m_has_parked_data[block] && IsProgramJob())
                FailWhereParked(block);
        }
    }

    void FailWhereParked(uint32_t block)
    {
        for (const uint32_t socket : SOCKETS) {
            if (IsParked(socket, block))
                FailSocket(socket, Text(NO_GOOD_BLOCK_LINE, block, Shown(socket)));
        }
    }

    Layout m_layouts[MAX_SOCKET_NUM];
    AddressTable m_tables[TABLES];
    SocketPages m_MgmtPage_p;
    Bytes m_WorkSpace_p;
    FirmwareBuffer<bool> m_has_parked_data; // by image block, on any socket
};

REGISTER_BB_SCHEME(51, "Voicemate2", "BBMgr_Voicemate2", BBMgr_Voicemate2);
