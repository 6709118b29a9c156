// Skips bad blocks over the whole device, and tells the boot loader where nine partitions have so
// come to lie. They are given in image blocks, each starting where the one before ends:
//
//   "QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length"  1 to 9, up to 16
//
// Only their data and block 0 are programmed. Page 0 of block 0 is replaced by the boot header, in
// little-endian words; addresses count main bytes only.
//
//     0          B005F1AD
//     4          9
//     8 + 28j    partition j: its address, its data's length, its size with the bad blocks in it,
//                and 16 bytes of name
//     260..427   zero
//     spare 1    85 19
//     spare 3    in each quarter: the BCH code of that quarter of the main area
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/PartitionTable.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/BchCodes.h"
#include "platform/console.h"

namespace {

constexpr uint32_t MAX_PARTITIONS = 16;
constexpr const char* ENTRY_NAMES[] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                       "k1",    "root0", "root1", "AvayaFS"};
constexpr uint32_t ENTRIES = std::size(ENTRY_NAMES);

constexpr uint32_t HEAD_MAGIC = 0xB005F1AD;
constexpr uint32_t HEAD_BYTES = 428;
constexpr uint32_t ENTRY_COUNT_AT = 4;
constexpr uint32_t ENTRIES_AT = 8;
constexpr uint32_t ENTRY_BYTES = 28;
constexpr uint32_t ENTRY_LENGTH_AT = 4;
constexpr uint32_t ENTRY_SIZE_AT = 8;
constexpr uint32_t ENTRY_NAME_AT = 12;

constexpr uint32_t QUARTERS = 4;
constexpr uint32_t SPARE_MARKER_AT = 1;
constexpr uint32_t SPARE_MARKER = 0x1985;
constexpr uint32_t CODE_AT = 3;
constexpr int CODED_BYTES = 512;
constexpr int CODE_BYTES = 13;
constexpr int CODE_STRENGTH = 8;

} // namespace

class BBMgr_Skip_Avaya final : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Skip_Avaya() override { dbgprintf("BBMgr_Skip_Avaya: dtor\n"); }

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        Require(MainBytes() >= QUARTERS * CODED_BYTES &&
                    m_spare_sz_bytes >= QUARTERS * (CODE_AT + CODE_BYTES),
                GEOMETRY_NOT_SUPPORTED);
        ReadPartitions();
        CheckGaps();
        m_partitions.DeselectGaps();

        m_blocksize = BlockMainBytes();
        dbgprintf("m_blocksize = 0x%X\n", m_blocksize);
        Select(0);
        CommitSelection();
        CheckContiguous();
        m_HeadPage_p = SocketPages(*this);
    }

    bool BadBlocksReadNotify() override
    {
        if (BBMgr_Skip::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS) {
            const Bytes page = m_HeadPage_p.Fresh(socket);
            GenerateHead(socket, Slice(page, 0, HEAD_BYTES));
            FillSpare(page);
        }
        return false;
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block == 0 && page == 0)
            m_HeadPage_p.HandOut(mode, data);
        else
            BBMgr_Skip::PageDataGet(block, page, mode, data, window);
    }

private:
    void ReadPartitions()
    {
        constexpr PartitionNames NAMES;
        m_partitions = PartitionTable(*this, MAX_PARTITIONS);
        for (uint32_t number = 1; Partition & partition : m_partitions) {
            partition.start = Setting(Text(NAMES.start, number), Partition::UNUSED);
            partition.end = Setting(Text(NAMES.end, number), Partition::UNUSED);
            partition.length = Setting(Text(NAMES.length, number));
            ++number;
        }
    }

    // An End only counts in the header, so the table's usual check would refuse too much.
    void CheckGaps() const
    {
        constexpr PartitionRules TEXTS;
        uint64_t data_end = 0;
        for (const Partition& partition :
             std::span(m_partitions.begin(), m_partitions.UsedCount())) {
            Require(partition.IsUsed() && partition.start >= data_end, TEXTS.overlap);
            Require(partition.start <= partition.end + uint64_t{1}, TEXTS.bad_start);
            data_end = uint64_t{partition.start} + partition.length;
            Require(data_end <= m_dev_blocks, TEXTS.bad_length);
        }
    }

    void CheckContiguous() const
    {
        for (uint32_t next = 1; next < m_partitions.UsedCount(); ++next) {
            const uint32_t start = m_partitions[next].start;
            const uint32_t previous_end = m_partitions[next - 1].end;
            if (start == previous_end + 1)
                continue;
            Log("BBMgr_Skip_Avaya::Initialize===> Partition table check failed!");
            Log("Partition %d start %d not contiguous with Parition %d end %d\n", next, start,
                next - 1, previous_end);
            Raise(ALG_ERROR_RANGE);
        }
    }

    // An absent partition has its blocks outside the device.
    uint32_t DeviceBlockOf(uint32_t socket, uint32_t block) const
    {
        const uint32_t phys = SkipBadBlocks(socket, block, 0);
        RequireInRange(block < m_dev_blocks && (phys < m_dev_blocks || !IsActive(socket)));
        return phys;
    }

    void GenerateHead(uint32_t socket, Bytes head) const
    {
        FillBytes(head, 0);
        PutLe32(head, 0, HEAD_MAGIC);
        PutLe32(head, ENTRY_COUNT_AT, ENTRIES);

        uint32_t first = DeviceBlockOf(socket, m_partitions[0].start);
        for (uint32_t index = 0; index < ENTRIES; ++index) {
            const Partition& partition = m_partitions[index];
            RequireInRange(partition.IsUsed());
            const uint32_t next = DeviceBlockOf(socket, partition.end) + 1;

            const Bytes entry = Slice(head, ENTRIES_AT + index * ENTRY_BYTES, ENTRY_BYTES);
            PutLe32(entry, 0, first * m_blocksize);
            PutLe32(entry, ENTRY_LENGTH_AT, partition.length * m_blocksize);
            PutLe32(entry, ENTRY_SIZE_AT, (next - first) * m_blocksize);
            PutText(entry, ENTRY_NAME_AT, ENTRY_NAMES[index]);
            first = next;
        }
    }

    void FillSpare(Bytes page) const
    {
        const Bytes spare = page.subspan(MainBytes());
        PutLe16(spare, SPARE_MARKER_AT, SPARE_MARKER);
        for (uint32_t quarter = 0; quarter < QUARTERS; ++quarter) {
            ecc::bch_ecc(&page[MainBytes() / QUARTERS * quarter], CODED_BYTES,
                         &spare[spare.size() / QUARTERS * quarter + CODE_AT], CODE_BYTES,
                         CODE_STRENGTH);
        }
    }

    PartitionTable m_partitions;
    uint32_t m_blocksize = 0; // in main bytes
    SocketPages m_HeadPage_p;
};

REGISTER_BB_SCHEME(267, "Skip Avaya", "BBMgr_Skip_Avaya", BBMgr_Skip_Avaya);
