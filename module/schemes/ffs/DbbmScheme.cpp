// The reserve, the translation and the header of the FlashFX Pro 3.3 and Tera schemes.
#include "module/schemes/ffs/DbbmScheme.h"

#include "module/ecc/Crc.h"
#include "module/schemes/ffs/ReservedArea.h"
#include "platform/console.h"

#include <bit>

namespace {

constexpr const char* NO_HEADER_MEMORY = "NO enough memory gotten\n";
constexpr uint32_t HEADER_BLOCKS = 2;

constexpr size_t SERIAL_NUMBER_AT = 8;
constexpr size_t TWELVE_AT = 12;
constexpr size_t PAGES_PER_BLOCK_AT = 16;
constexpr size_t PAGE_SHIFT_AT = 18;
constexpr size_t SHORT_RESERVED_BLOCKS_AT = 20;
constexpr size_t USER_BLOCKS_AT = 24;
constexpr size_t RESERVED_BLOCKS_AT = 28;
constexpr size_t ONE_AT = 32;
constexpr size_t NEXT_HEADER_AT = 36;
constexpr size_t CRC_AT = 44;
constexpr size_t ENTRIES_AT = 48;

constexpr uint32_t NEXT_HEADER_MASK = 0xFFFFFF;
constexpr uint32_t ENTRY_BYTES = 4;
constexpr uint32_t ENTRY_STATE_HEADER = 1u << 28;

// Both layouts keep clear of the factory mark.
constexpr uint8_t SMALL_PAGE_SIGNATURE[] = {0x42, 0x64, 0xD9, 0x12, 0x0F}; // the status last
constexpr uint8_t LARGE_PAGE_SIGNATURE[] = {0x0F, 0x42, 0x64, 0xD9, 0x12}; // the status first
constexpr size_t LARGE_PAGE_SIGNATURE_AT = 1;

} // namespace

void DbbmScheme::Initialize()
{
    ReadSettings();
    m_HeaderBytes = ENTRIES_AT + m_ReservedAreaBlocks * ENTRY_BYTES;
    CheckGeometry();
    BadBlockMgr::Initialize();

    m_HeaderBuf = SocketPages(*this, HeaderPages(), NO_HEADER_MEMORY);
    m_PageBuf = SocketPages(*this, 1, NO_HEADER_MEMORY);
    SelectBlocks();
    Log("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

void DbbmScheme::ReadSettings()
{
    const uint32_t wanted = Setting("BB: max allowed", m_dev_blocks);
    m_blk_bad_max =
        wanted < m_dev_blocks ? wanted : m_dev_blocks * m_style.reserved_per_1024_blocks / 1024;
    m_ReservedAreaBlocks = m_blk_bad_max + HEADER_BLOCKS;
    dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", m_blk_bad_max,
              m_ReservedAreaBlocks);

    m_SerialNumber = Setting("Serial Number");
    ReadOwnSettings();
    dbgprintf("Serial Number = 0x%X\n", m_SerialNumber);
}

void DbbmScheme::CheckGeometry() const
{
    Require(m_ReservedAreaBlocks <= m_dev_blocks && m_HeaderBytes <= BlockMainBytes(),
            RBA_EXCEEDS_DEVICE);
    Require(HeaderImageBlock() < CommonBlocks(),
            "Header block lies outside the image or the device.");
}

void DbbmScheme::SelectBlocks() const
{
    if (m_img_blocks < m_dev_blocks) {
        Log("WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, Please note the block#%dth within your data file have to be empty, otherwise this BBM CANNOT work properly!\n",
            m_img_blocks, m_dev_blocks, HeaderImageBlock());
    }
    Log("Please note the blocks from #%d to #%d of data file will be truncated as this is bad block reserved area!\n",
        ReserveStart(), m_dev_blocks - 1);

    if (m_img_blocks > ReserveStart())
        Deselect(ReserveStart(), m_img_blocks - ReserveStart());
    Select(HeaderImageBlock());
    CommitSelection();
}

bool DbbmScheme::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    for (const uint32_t socket : SOCKETS) {
        PlaceReplacements(socket, PlaceHeaderBlocks(socket));
        if (NoSocketLeft())
            return true;
        if (!HasFailed(socket))
            BMPBufferGenerate(socket);
    }

    // So small a reserve leaves a header block among the image's, which may have no use for it.
    if (m_blk_bad_max < HEADER_BLOCKS)
        CheckOwnBlocks();
    return NoSocketLeft();
}

// Answers the lower of the two. The lines name the blocks by their use in FlashFX Pro 3.3, for Tera
// too.
uint32_t DbbmScheme::PlaceHeaderBlocks(uint32_t socket)
{
    // At most D - 2 blocks are listed, so both exist.
    const uint32_t upper = GoodBlockBelow(socket, m_dev_blocks);
    const uint32_t lower = GoodBlockBelow(socket, upper);
    if (upper != m_dev_blocks - 1 && upper <= ReserveStart())
        FailSocket(socket, Text("FAILED to found m_HeaderPhyBlockNext at dut%d", socket));
    if (lower != upper - 1 && lower < ReserveStart() && !NoSocketLeft())
        FailSocket(socket, Text("FAILED to found m_HeaderPhyBlock at dut%d", socket));

    m_HeaderPhyBlock[socket] = m_style.header_on_top ? upper : lower;
    m_HeaderPhyBlockNext[socket] = m_style.header_on_top ? lower : upper;
    return lower;
}

// The lowest reserved block is replaced like a user block.
void DbbmScheme::PlaceReplacements(uint32_t socket, uint32_t below)
{
    bool fits = true;
    for (BadBlkTable& bad : BadBlocks(socket)) {
        if (bad.bad_block > ReserveStart()) {
            bad.replace_block = bad.bad_block;
            continue;
        }
        below = GoodBlockBelow(socket, below, m_dev_blocks - m_ReservedAreaBlocks);
        bad.replace_block = below;
        fits = fits && below != NO_BLOCK && !TakesImageData(below);
    }
    if (!fits)
        FailOnce(socket, ReserveTooSmallLine(m_bb_listed[socket], socket));
}

// The header has entries for the two blocks below the reserve, but the image may be using them.
bool DbbmScheme::TakesImageData(uint32_t block) const
{
    return block < std::min(m_img_blocks, ReserveStart()) && block != HeaderImageBlock() &&
           WillProgram(block);
}

void DbbmScheme::BMPBufferGenerate(uint32_t socket) const
{
    const Bytes header = Slice(m_HeaderBuf.All(socket), 0, m_HeaderBytes);
    FillBytes(header);
    PutFields(header.first(ENTRIES_AT), socket);
    PutEntries(header.subspan(ENTRIES_AT), socket);
    PutLe32(header, CRC_AT, ecc::StandardCrc32(header.data(), header.size()));
    SwapIfWideBus(header); // whether or not the firmware swaps the image's words
}

void DbbmScheme::PutFields(Bytes fields, uint32_t socket) const
{
    FillBytes(fields, 0x00);
    PutText(fields, 0, "dBBM5.00");
    PutLe32(fields, SERIAL_NUMBER_AT, m_SerialNumber);
    PutLe32(fields, TWELVE_AT, 12);
    PutLe16(fields, PAGES_PER_BLOCK_AT, m_pages_per_blk);
    PutLe16(fields, PAGE_SHIFT_AT, std::bit_width(MainBytes() - 1));
    PutLe16(fields, SHORT_RESERVED_BLOCKS_AT, m_ReservedAreaBlocks);
    PutLe32(fields, USER_BLOCKS_AT, m_dev_blocks - m_ReservedAreaBlocks);
    PutLe32(fields, RESERVED_BLOCKS_AT, m_ReservedAreaBlocks);
    PutLe32(fields, ONE_AT, 1);
    PutLe32(fields, NEXT_HEADER_AT, m_HeaderPhyBlockNext[socket] & NEXT_HEADER_MASK);
}

void DbbmScheme::PutEntries(Bytes entries, uint32_t socket) const
{
    const auto put = [&](uint32_t block, uint32_t entry) {
        PutLe32(entries, (m_dev_blocks - 1 - block) * ENTRY_BYTES, entry);
    };
    for (const BadBlkTable& bad : BadBlocks(socket))
        put(bad.replace_block, bad.bad_block);
    for (const uint32_t block : {m_HeaderPhyBlock[socket], m_HeaderPhyBlockNext[socket]})
        put(block, ENTRY_STATE_HEADER | block);
}

void DbbmScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    if (block != HeaderImageBlock())
        return TranslateByReplacement(block, phys);

    std::copy_n(m_HeaderPhyBlock, MAX_SOCKET_NUM, phys);
    dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n", phys[0],
              phys[1], phys[2], phys[3]);
}

void DbbmScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                             uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    if (block != HeaderImageBlock() || page >= HeaderPages())
        return BadBlockMgr::PageDataGet(block, page, mode, data, window);

    for (const uint32_t socket : SOCKETS) {
        const Bytes composed = m_PageBuf.Page(socket);
        PutBytes(composed, 0, ImagePage(block, page, window));
        PutBytes(composed, 0, Slice(m_HeaderBuf.All(socket), page * MainBytes(), MainBytes()));
        FinishHeaderPage(composed);
    }
    m_PageBuf.HandOut(mode, data);
}

bool DbbmScheme::HasSmallPages() const
{
    return MainBytes() == SMALL_MAIN_BYTES;
}

bool DbbmScheme::HasLargePages() const
{
    return MainBytes() == LARGE_MAIN_BYTES;
}

void DbbmScheme::PutSpareSignature(Bytes page) const
{
    if (HasSmallPages())
        PutBytes(page, MainBytes(), SMALL_PAGE_SIGNATURE);
    else
        PutBytes(page, MainBytes() + LARGE_PAGE_SIGNATURE_AT, LARGE_PAGE_SIGNATURE);
}
