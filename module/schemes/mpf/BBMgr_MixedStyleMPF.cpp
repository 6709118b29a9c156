// For targets whose partitions each treat bad blocks in their own way: one to one, skipping
// forwards, or as the home of a bad-block map. MixedStylePartitions.h has the settings, and
// MixedStyleMap.h the map's pages, which a scan can also read back.
//
// In programming, the last map block and block 0 take each other's turn: the map is in the part
// first, and the block that makes it boot last.
#include "module/bbm/Registration.h"
#include "module/frame/BuildTime.h"
#include "module/schemes/mpf/MixedStyleMap.h"
#include "module/schemes/mpf/MixedStylePartitions.h"
#include "platform/console.h"

namespace {

constexpr FailReport SCAN_FAILURE = {.op = AlgorithmTypes::BBSCAN};

// Where the target's controller sees the mark. The scheme only logs it.
constexpr uint32_t MARK_BEFORE_SECTOR_END = 15;
constexpr uint32_t MARK_MASK = 0xFF00;

} // namespace

class BBMgr_MixedStyleMPF final : public BadBlockMgr {
public:
    explicit BBMgr_MixedStyleMPF(const BB_SCHEME_PARAMS& params) : BadBlockMgr(params)
    {
        dbgprintf("BBMgr_MixedStyleMPF: construct\n");
    }
    ~BBMgr_MixedStyleMPF() override { dbgprintf("BBMgr_MixedStyleMPF: dtor\n"); }

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

    uint32_t NumBlocksProgGet() override { return CommonBlocks(); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    int BBMDisturbBlankCheck() override
    {
        return std::ranges::any_of(m_partitions.All(), &MixedStylePartition::IsOneToOne);
    }

    BBMARK_STYLE_E BB_QueryStyle() override
    {
        return m_partitions.FirstWithMap() != nullptr ? BBMARK_TABLE : BBMARK_DEFAULT;
    }
    int BB_InitialHandleBBMark() override
    {
        m_map.BeginScan();
        return 1;
    }
    int BB_TableGetNumPages() override { return m_BBTablepages; }
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_GetBadBlockInfo(uint8_t* info) override { return m_map.HandOver(info); }

private:
    void CheckNotHidden(const MixedStylePartition& partition) const;
    void SelectBlocks();
    void PostLayout() const;
    bool FailIfOverBudget(uint32_t socket);
    uint32_t BlockInTurnOf(uint32_t block) const;
    void Skip_Rev(uint32_t block, uint32_t phys[MAX_SOCKET_NUM], uint32_t end) const;

    MixedStylePartitions m_partitions;
    MixedStyleMap m_map{*this};
    FirmwareBuffer<uint8_t> m_ImagePage_p;
    uint32_t m_BBMapBlock = NO_BLOCK; // the last image block of the map partitions
    int m_BBTablepages = 0;           // to read back: every copy in the first map partition
};

void BBMgr_MixedStyleMPF::Initialize()
{
    dbgprintf("*******StdNand was built at %s*******************\n", BUILD_TIME);
    BadBlockMgr::Initialize();
    m_partitions = MixedStylePartitions(*this);
    m_ImagePage_p = Allocate<uint8_t>(PageBytes());
    m_map.Allocate(*m_flashapi_p);
    if (const MixedStylePartition* partition = m_partitions.FirstWithMap()) {
        Require(PageBytes() >= STORED_SECTOR_BYTES, PAGE_SIZE_NOT_SUPPORTED);
        m_BBTablepages = static_cast<int>(m_map.PagesPerCopy() * partition->DataBlocks());
    }
    if (IsProgramJob()) {
        for (const MixedStylePartition& partition : m_partitions.All())
            CheckNotHidden(partition);
    }
    SelectBlocks();
    PostLayout();
}

// Without padding two partitions can claim one image block for different places: a map that fills
// its partition from the top claims the first blocks of the next. Only the first claim is served,
// so the other must have nothing to write.
void BBMgr_MixedStyleMPF::CheckNotHidden(const MixedStylePartition& partition) const
{
    const uint32_t first = partition.FirstImageBlock();
    const uint32_t end = std::min(first + partition.DataBlocks(), m_img_blocks);
    for (uint32_t block = first; block < end; ++block) {
        if (m_partitions.FindPartition(block)->PositionOf(block) == partition.PositionOf(block))
            continue;
        const bool writes = partition.HoldsMap() || (IsSelected(block) && HasImageData(block));
        Require(!writes, PartitionRules().overlap);
    }
}

// Other partitions' data stays as the job has selected it.
void BBMgr_MixedStyleMPF::SelectBlocks()
{
    for (uint32_t block = 0; block < NumBlocksProgGet(); ++block) {
        const MixedStylePartition* partition = m_partitions.FindPartition(block);
        if (partition == nullptr) {
            Deselect(block);
            CommitSelection();
        } else if (partition->HoldsMap()) {
            m_BBMapBlock = block;
            dbgprintf("Found BBMAP block, setting program flag for block #%d\n", block);
            Select(block);
            CommitSelection();
        }
    }
}

void BBMgr_MixedStyleMPF::PostLayout() const
{
    if (IsWideBus())
        Log("Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under 16bit mode.\n");
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", m_map.PagesPerCopy(),
              m_BBTablepages);

    const uint32_t sectors_end = PageBytes() - PageBytes() % STORED_SECTOR_BYTES;
    const uint32_t mark = sectors_end - MARK_BEFORE_SECTOR_END;
    Log("BB Mark Location = #%d, m_bbmarkmask = 0x%X\n", (mark - m_mainarea_sz_words) / WordBytes(),
        MARK_MASK);
}

bool BBMgr_MixedStyleMPF::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    for (const uint32_t socket : SOCKETS) {
        if (FailIfOverBudget(socket))
            return true;
    }
    CheckOwnBlocks(SCAN_FAILURE); // a budget may be larger than the reserve
    return NoSocketLeft();
}

// A bad block counts against the first partition that holds it. True when no socket is left.
bool BBMgr_MixedStyleMPF::FailIfOverBudget(uint32_t socket)
{
    for (const MixedStylePartition& partition : m_partitions.All()) {
        const auto counts_here = [&](const BadBlkTable& entry) {
            const auto holds = [&](const Partition& other) { return other.Holds(entry.bad_block); };
            return std::to_address(std::ranges::find_if(m_partitions.All(), holds)) == &partition;
        };
        const auto count =
            static_cast<uint32_t>(std::ranges::count_if(BadBlocks(socket), counts_here));
        if (count <= partition.max_bad)
            continue;
        const Text line(
            "There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
            count, partition.number, socket, partition.max_bad);
        if (FailSocket(socket, line, SCAN_FAILURE))
            return true;
    }
    return false;
}

// Where block 0 has no turn to give, the map block keeps its own.
uint32_t BBMgr_MixedStyleMPF::BlockInTurnOf(uint32_t block) const
{
    if (m_BBMapBlock == NO_BLOCK || (block != 0 && block != m_BBMapBlock))
        return block;
    const int operation = *m_flashapi_p->CurrentOpGet();
    const bool programs = operation == CURRENT_OP_PROGRAM || operation == CURRENT_OP_PROGRAM_VERIFY;
    if (!programs || !IsSelected(0))
        return block;
    return block == 0 ? m_BBMapBlock : 0;
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    block = BlockInTurnOf(block);
    const MixedStylePartition* partition = m_partitions.FindPartition(block);
    RequireInRange(partition != nullptr);

    const uint32_t position = partition->PositionOf(block);
    std::fill_n(phys, MAX_SOCKET_NUM, position);
    if (partition->style == MixedStylePartition::SKIP)
        BlockNumTranslate_Skip(position, phys, partition->start);
    else if (partition->style == MixedStylePartition::MAP_SKIP_BACKWARD)
        Skip_Rev(position, phys, partition->end);
    else
        RequireInRange(partition->IsOneToOne());
}

// The n-th block below `end` goes to the n-th good one. Below block 0: error 40, for an active
// socket only.
void BBMgr_MixedStyleMPF::Skip_Rev(uint32_t block, uint32_t phys[MAX_SOCKET_NUM],
                                   uint32_t end) const
{
    for (const uint32_t socket : SOCKETS) {
        uint32_t candidate = block;
        uint32_t upper = end;
        while (const uint32_t skipped = CountBadBlocks(socket, candidate, upper)) {
            if (skipped > candidate) {
                candidate = NO_BLOCK;
                break;
            }
            upper = candidate - 1;
            candidate -= skipped;
        }
        RequireInRange(candidate < m_dev_blocks || !IsActive(socket));
        phys[socket] = candidate;
    }
}

void BBMgr_MixedStyleMPF::PageDataGet(uint32_t turn, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    const uint32_t block = BlockInTurnOf(turn);
    if (block == turn) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
    } else {
        ReadImagePadded(ImageOffset(block, page), m_ImagePage_p);
        HandOutToAll(m_ImagePage_p.data(), mode, data);
    }

    const MixedStylePartition* partition = m_partitions.FindPartition(block);
    if (partition == nullptr)
        return;
    const uint32_t position = partition->PositionOf(block);
    for (const uint32_t socket : SOCKETS) {
        if (partition->IsOneToOne() && IsListedBad(socket, position)) {
            LeaveOut(socket, mode, data);
        } else if (partition->HoldsMap() && m_map.IsTablePage(page)) {
            mode = DATA_MODE_SET;
            data[socket] =
                m_map.Build(socket, data[socket], page, BbtCopyOf(position, m_dev_blocks));
        }
    }
}

// The bad blocks are not known yet, so the copies are looked for where a flawless part has them.
int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index >= m_BBTablepages)
        return 0;
    block = m_partitions.FirstWithMap()->FirstDataBlock() + index / m_map.PagesPerCopy();
    page = index % m_map.PagesPerCopy();
    dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block,
              page);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, uint16_t** data)
{
    if (index >= m_BBTablepages)
        return 0;
    for (const uint32_t socket : SOCKETS) {
        if (IsActive(socket))
            m_map.Take(socket, data[socket], index % m_map.PagesPerCopy());
    }
    return 1;
}

REGISTER_BB_SCHEME(156, "Mixed style Multiple Partition", "BBMgr_MixedStyleMPF",
                   BBMgr_MixedStyleMPF);
