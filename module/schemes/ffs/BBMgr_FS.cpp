// File System style. Image blocks stay where they are. The top of the device, as many blocks as may
// be bad, is reserved, and its good blocks replace the bad ones from the bottom up. The target
// finds the map in page 0 of block 0, which keeps no more of the image than its first 8 bytes:
//
//    0  8  the image's
//    8     for each bad block, in ascending order: its number, then its replacement's, as
//          little-endian 16-bit values; erased from there to the end of the spare area
//
// Bad reserved blocks are listed too, with replacements that nobody uses and that may lie past the
// device. There are no settings.
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/schemes/ffs/ReservedArea.h"
#include "platform/console.h"

namespace {

constexpr uint32_t MAP_BLOCK = 0;
constexpr uint32_t UBA_START = 0;
constexpr uint32_t MAP_AT = 8;
constexpr uint32_t ENTRY_BYTES = 4;
constexpr uint32_t REPLACEMENT_AT = 2;
constexpr FailReport FAILURE = {.op = AlgorithmTypes::READ, .address = 0, .data = 0};

class BBMgrFS final : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    ~BBMgrFS() override { dbgprintf("BBMgrFS: dtor\n"); }

    void Initialize() override
    {
        Log("No image page get.\n");
        BadBlockMgr::Initialize();
        m_map_page = SocketPages(*this, 1, "Allocation of FS map Failed.");
        m_page0 = SocketPages(*this, 1, "Allocation of FS map page 0 Failed.");

        // Whatever the job asks for.
        m_needed_good_blk_start = MAP_BLOCK;
        m_needed_good_blk_size = 1;

        SetUpAreas();
        const auto maximum =
            static_cast<uint32_t>(std::min<uint64_t>(ImageOffset(m_usRBAStartNo), UINT32_MAX));
        Log("Max user data size = %d bytes", maximum);
        UserDataSizeCheck(maximum);
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        TranslateByReplacement(block, phys);
    }

    uint32_t NumBlocksProgGet() override { return std::min(m_img_blocks, m_usRBAStartNo); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    bool BadBlocksReadNotify() override
    {
        return BadBlockMgr::BadBlocksReadNotify() || BMPBufferGenerate();
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block != MAP_BLOCK || page != 0)
            return BadBlockMgr::PageDataGet(block, page, mode, data, window);

        for (const uint32_t socket : SOCKETS) {
            PutBytes(m_page0.Page(socket), 0, m_map_page.Page(socket));
            PutBytes(m_page0.Page(socket), 0, ImagePage(block, page, window).first(MAP_AT));
        }
        m_page0.HandOut(mode, data);
    }

private:
    void SetUpAreas()
    {
        m_usRBAStartNo = SureBlocks();
        Log("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", m_usRBAStartNo, m_blk_bad_max);
        Log("m_usUBAStartNo=%d", UBA_START);
        CheckAreas(*this, m_img_blocks, UBA_START, m_usRBAStartNo, m_blk_bad_max);
    }

    bool BMPBufferGenerate()
    {
        for (const uint32_t socket : SOCKETS) {
            if (IsListedBad(socket, MAP_BLOCK))
                FailSocket(socket, Text("Block 0 for map table is bad on DUT%d.", socket + 1),
                           FAILURE);
            PlaceReplacements(socket);
            BuildMapPage(socket);
        }
        return NoSocketLeft();
    }

    void PlaceReplacements(uint32_t socket) const
    {
        uint32_t next = m_usRBAStartNo;
        for (BadBlkTable& bad : BadBlocks(socket)) {
            bad.replace_block = SkipBadBlocks(socket, next, next);
            next = bad.replace_block + 1;
        }
    }

    // The map must end before the spare area, where it would cover the factory mark.
    void BuildMapPage(uint32_t socket)
    {
        const Bytes map = Slice(m_map_page.Fresh(socket), MAP_AT, MainBytes() - MAP_AT);
        if (m_bb_listed[socket] > map.size() / ENTRY_BYTES) {
            FailSocket(socket, MapTooSmallLine(m_bb_listed[socket], socket), FAILURE);
            return;
        }
        for (size_t at = 0; const BadBlkTable& bad : BadBlocks(socket)) {
            PutLe16(map, at, bad.bad_block);
            PutLe16(map, at + REPLACEMENT_AT, bad.replace_block);
            at += ENTRY_BYTES;
        }
        SwapUnlessFirmwareDoes(map);
    }

    uint32_t m_usRBAStartNo = 0;
    SocketPages m_map_page;
    SocketPages m_page0;
};

} // namespace

REGISTER_BB_SCHEME(11, "File System style", "BBMgr_FS", BBMgrFS);
