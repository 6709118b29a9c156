// What every scheme inherits: the shared settings, the bad-block lists with their rules and their
// report, page data from the image window, and the skip rule.
#include "module/bbm/BadBlockMgr.h"

#include "module/frame/LM_Phapi.h"
#include "module/frame/Text.h"
#include "platform/console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* SOURCE = "BadBlockMgr";

const char* SpareAreaOptionName(uint32_t option)
{
    constexpr const char* NAMES[] = {"unused",    "enabled",          "ecc",
                                     "ecc linux", "update ecc field", "ecc imx31"};
    return option < std::size(NAMES) ? NAMES[option] : "unkonw option";
}

} // namespace

BadBlockMgr::BadBlockMgr(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : SchemeKit(params.flash_api_p, params.file_name, params.dev_blocks),
      m_img_blocks(params.img_blocks), m_die_area_start(params.die_area_start),
      m_die_img_start(params.die_img_start), m_dev_area_size(params.dev_area_size),
      m_die_area_end(params.die_area_end), m_die_img_end(params.die_img_end),
      m_pages_per_blk(params.pages_per_blk), m_mainarea_sz_words(params.main_words),
      m_data_sz_words(params.main_words), m_spare_sz_words(params.spare_words),
      m_mainarea_sz_bytes(params.main_words * params.data_width / 8),
      m_spare_sz_bytes(params.spare_words * params.data_width / 8),
      m_pagebuf_sz_bytes(m_mainarea_sz_bytes + m_spare_sz_bytes),
      m_page_sz_bytes(m_pagebuf_sz_bytes), m_dev_word_size(params.data_width / 8),
      m_data_width(params.data_width), m_blk_bad_max(params.blk_bad_max),
      m_bbmark_offset(bbmark_offset)
{}

BadBlockMgr::~BadBlockMgr()
{
    dbgprintf("BadBlockMgr: dtor\n");
}

void BadBlockMgr::MoveMarkOnRequest(uint32_t offset, SourceLine line)
{
    if (Setting("Bad Block Marker Offset") != 1)
        return;
    Require(m_mainarea_sz_words == LARGE_PAGE_WORDS, "Invalid setting for \"BB Marker Offset\"",
            ALG_ERROR_SETUP, line);
    m_bbmark_offset = offset;
}

void BadBlockMgr::Initialize()
{
    m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &m_needed_good_blk_start);
    m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &m_needed_good_blk_size);
    if (uint64_t{m_needed_good_blk_start} + m_needed_good_blk_size > m_dev_blocks)
        return m_flashapi_p->ExceptionThrow(ALG_ERROR_SETUP, ThisLine(), SOURCE,
                                            "NeededGoodBlock area exceeds device size.");

    m_prog_spare = 1;
    ReportSpareAreaSetting();
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    for (auto& list : m_bb_list)
        list = Allocate<BadBlkTable>(uint64_t{m_blk_bad_max} + 1);
    m_bb_scratch = Allocate<uint32_t>(uint64_t{m_blk_bad_max} + 1);

    m_initialized = true;
    LM_Phapi::Instance().RegisterAPI(this);
}

void BadBlockMgr::ReportSpareAreaSetting() const
{
    uint32_t option = 0;
    if (!m_flashapi_p->SFValueGet(m_spec_func_spare_area_type, &option))
        return;
    Log("Spare Area settings = %s", SpareAreaOptionName(option));
    dbgprintf(
        "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n");
}

void BadBlockMgr::RequireInitialized() const
{
    if (!m_initialized)
        m_flashapi_p->ExceptionThrow(ALG_ERROR_ASSERT, ThisLine(), SOURCE, "not intialized");
}

void BadBlockMgr::NewDevicesNotify()
{
    RequireInitialized();
    ForgetFailedSockets();
    for (const uint32_t socket : SOCKETS) {
        m_bb_list[socket].Fill({});
        m_bb_listed[socket] = 0;
        m_bb_found[socket] = 0;
    }
}

int BadBlockMgr::ReportBadBlock(uint16_t sockets, uint32_t block)
{
    RequireInitialized();
    for (const uint32_t socket : SOCKETS) {
        if (!((sockets >> socket) & 1))
            continue;
        if (m_bb_listed[socket] <= m_blk_bad_max)
            m_bb_list[socket][m_bb_listed[socket]++].bad_block = block;
        ++m_bb_found[socket];
    }
    return 0;
}

bool BadBlockMgr::BadBlocksReadNotify()
{
    return ApplyBaseRules(Block0::MustBeGood);
}

bool BadBlockMgr::ApplyBaseRules(Block0 block0)
{
    bool none_left = false;
    for (const uint32_t socket : SOCKETS)
        none_left |= FailIfBaseRuleBroken(socket, block0);
    return none_left;
}

// True when that leaves no socket.
bool BadBlockMgr::FailIfBaseRuleBroken(uint32_t socket, Block0 block0)
{
    const uint32_t shown = SocketNumChange(socket + 1);
    if (m_bb_listed[socket] > m_blk_bad_max) {
        const uint32_t needed = m_bb_listed[socket] + 1;
        m_bb_listed[socket] = m_blk_bad_max;
        return FailSocket(socket,
                          Text("To many bad blocks on Skt%d, need:%d blocks", shown, needed));
    }
    for (uint32_t i = 0; i < m_bb_listed[socket]; ++i) {
        const uint32_t block = m_bb_list[socket][i].bad_block;
        if (block == 0 && block0 == Block0::MayBeBad)
            continue;
        if (block == 0)
            return FailSocket(socket, Text("Block 0 is bad on Skt%d", shown));
        if (block >= m_needed_good_blk_start &&
            block - m_needed_good_blk_start < m_needed_good_blk_size)
            return FailSocket(socket,
                              Text("Bad block in Required good block area on Skt%d", shown));
    }
    return false;
}

void BadBlockMgr::PostBadBlockInfo()
{
    for (const uint32_t socket : SOCKETS)
        PostSocketSummary(socket);
}

void BadBlockMgr::PostSocketSummary(uint32_t socket) const
{
    Text line("Skt%d bad blocks= ", SocketNumChange(socket + 1));
    if (IsActive(socket)) {
        line.Append("<%2d>", m_bb_found[socket]);
        if (m_bb_found[socket] > m_bb_listed[socket])
            line.Append(" found(only %2d listed)", m_bb_listed[socket]);
    } else {
        line.Append("<disabled> ");
    }

    for (uint32_t i = 0; i < m_bb_listed[socket]; ++i) {
        char item[sizeof " -2147483648,"];
        const int size = std::snprintf(item, sizeof item, " %d,", m_bb_list[socket][i].bad_block);
        if (line.size() + static_cast<size_t>(size) > EVENT_LOG_WIDTH) {
            m_flashapi_p->EvtLogPost(line);
            line = Text();
        }
        line.Append("%s", item);
    }
    m_flashapi_p->EvtLogPost(line);
}

uint32_t BadBlockMgr::GetBadBlockTable(uint32_t nDUT, uint32_t** pBBTable)
{
    if (pBBTable == nullptr)
        ExcErrorMsg(ALG_ERROR_ASSERT, ThisLine(), SOURCE, "assert failed: pBBTable != NULL");
    if (nDUT >= MAX_SOCKET_NUM)
        ExcErrorMsg(ALG_ERROR_ASSERT, ThisLine(), SOURCE, "assert failed: nDUT < MAX_SOCKET_NUM");

    m_bb_scratch.Fill(0);
    for (uint32_t i = 0; i < m_bb_listed[nDUT]; ++i)
        m_bb_scratch[i] = m_bb_list[nDUT][i].bad_block;
    *pBBTable = m_bb_scratch.data();
    return m_bb_listed[nDUT];
}

uint32_t BadBlockMgr::NumWordsProgPerPageGet(uint32_t, uint32_t)
{
    return m_mainarea_sz_words + (m_prog_spare ? m_spare_sz_words : 0);
}

uint32_t BadBlockMgr::NumWordsReadPerPageGet(uint32_t block, uint32_t page)
{
    return NumWordsProgPerPageGet(block, page);
}

void BadBlockMgr::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                              uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    mode = DATA_MODE_GANG;
    if (block >= m_img_blocks || page >= m_pages_per_blk ||
        (block >= NumBlocksProgGet() && block >= NumBlocksReadGet()))
        return m_flashapi_p->ExceptionThrow(ALG_ERROR_RANGE, ThisLine(), SOURCE, nullptr);
    std::fill_n(data, MAX_SOCKET_NUM, PageInWindow(block, page, window));
}

bool BadBlockMgr::WindowHolds(uint32_t block, uint32_t page, const ImagePageInfo& window) const
{
    // For a page before the window the difference wraps. The window's end is its last byte.
    const uint32_t offset = static_cast<uint32_t>(ImageOffset(block, page)) - window.beg_offset;
    return int64_t{offset} + m_page_sz_bytes - 1 <= window.end_data_p - window.beg_data_p;
}

uint8_t* BadBlockMgr::PageInWindow(uint32_t block, uint32_t page, const ImagePageInfo& window) const
{
    if (!WindowHolds(block, page, window))
        m_flashapi_p->ExceptionThrow(ALG_ERROR_RANGE, ThisLine(), SOURCE, nullptr);
    return window.beg_data_p +
           (static_cast<uint32_t>(ImageOffset(block, page)) - window.beg_offset);
}

void BadBlockMgr::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data,
                                  ImagePageInfo& window)
{
    DATA_MODE_E mode = DATA_MODE_GANG;
    uint8_t* pages[MAX_SOCKET_NUM] = {};
    BadBlockMgr::PageDataGet(block, page, mode, pages, window);
    data = pages[0];
}

void BadBlockMgr::BlockNumTranslate_Skip(uint32_t block, uint32_t phys[MAX_SOCKET_NUM],
                                         uint32_t start)
{
    for (const uint32_t socket : SOCKETS) {
        phys[socket] = SkipBadBlocks(socket, block, start);
        RequireInRange(phys[socket] < m_dev_blocks || !IsActive(socket));
    }
}

void BadBlockMgr::BBMgr_SwapEndian(uint8_t* source, uint32_t bytes, uint8_t* destination,
                                   uint8_t width)
{
    const auto fail = [&](SourceLine line, const char* message) {
        m_flashapi_p->ExceptionThrow(ALG_ERROR_SETUP, line, SOURCE, message);
    };
    const uint32_t bits = width != 0 ? width : m_data_width;
    const uint32_t unit = bits / 8;
    if (bytes == 0)
        bytes = m_page_sz_bytes;

    if (source == nullptr)
        return fail(ThisLine(), "wrong parameters 1\n");
    if (bits != 8 && bits != 16 && bits != 32)
        return fail(ThisLine(), "wrong parameters 2\n");
    if (bytes % unit != 0)
        return fail(ThisLine(), "wrong parameters A\n");

    if (destination == nullptr)
        destination = source;
    std::memmove(destination, source, bytes);
    for (uint32_t at = 0; unit > 1 && at < bytes; at += unit)
        std::reverse(destination + at, destination + at + unit);
}

void BadBlockMgr::BBTable_Flexmemcpy(uint8_t* destination, const uint16_t* source, uint32_t words,
                                     uint8_t width)
{
    const uint32_t bits = width != 0 ? width : m_data_width;
    if (bits != 8 && bits != 16)
        return m_flashapi_p->ExceptionThrow(ALG_ERROR_SETUP, ThisLine(), SOURCE,
                                            "BBTable_Flexmemcpy Error\n");
    if (words == 0)
        words = m_mainarea_sz_words + m_spare_sz_words;

    for (uint32_t i = 0; i < words; ++i) {
        if (bits == 16)
            *destination++ = static_cast<uint8_t>(source[i] >> 8);
        *destination++ = static_cast<uint8_t>(source[i]);
    }
}

int BadBlockMgr::SFValueGetPrivate(const char* name, uint32_t* value, SourceLine line,
                                   const char* file) const
{
    const int found = m_flashapi_p->SFValueGet(name, value);
    if (!found)
        m_flashapi_p->ExceptionThrow(ALG_ERROR_SETUP, line, file,
                                     Text("Missing parameter: %s", name));
    return found;
}

uint32_t BadBlockMgr::UserDataSizeCheck(uint32_t maximum) const
{
    const auto require = [&](uint64_t provided, uint32_t allowed, const char* failure) {
        if (provided > allowed)
            m_flashapi_p->ExceptionThrow(ALG_ERROR_IMAGE_SIZE, ThisLine(), SOURCE,
                                         Text("%s (%d bytes provided, %d bytes max)", failure,
                                              static_cast<uint32_t>(provided), allowed));
    };

    const uint64_t image = std::strtoull(m_flashapi_p->ParamStrGet(PARAM_IMAGE_SIZE), nullptr, 10);
    if (m_dev_area_size == 0) {
        require(image, maximum, "User data image size exceeds maximum available size");
    } else {
        const uint32_t die_area = m_die_area_end - m_die_area_start;
        require(image, m_dev_area_size,
                "Whole user data image size exceeds whole maximum available size on the devic");
        require(m_die_img_end - m_die_img_start, die_area,
                "User data image size for the Die exceeds maximum available size on the Die");
        require(
            die_area, maximum,
            "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme");
    }
    return static_cast<uint32_t>(image);
}
