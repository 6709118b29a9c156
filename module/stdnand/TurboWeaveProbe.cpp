// Makes sure that a streamed pass writes what the scheme means. The image is in the stream, not in
// the window, so only two kinds of page can be served: the plain image page, and a page for each
// socket that the scheme makes up without the image.
#include "module/stdnand/StdNand.h"
#include "platform/console.h"

namespace {

constexpr uint8_t PROBE_FILL = 0xDE;
constexpr uint8_t OTHER_PROBE_FILL = 0xFF ^ PROBE_FILL;

// A page that the scheme has written may by chance begin or end with fewer fill bytes than this.
constexpr uint32_t UNTOUCHED_RUN = 8;

constexpr uint32_t PAGING_MODE_PROBE = 1;
constexpr const char* NOT_STREAMABLE = "TW not compatible with this BBM\n";

bool IsUntouched(std::span<const uint8_t> run)
{
    return std::all_of(run.begin(), run.end(), [](uint8_t byte) { return byte == PROBE_FILL; });
}

} // namespace

uint64_t StdNand::ImageOffsetOf(uint32_t block, uint32_t page) const
{
    return (uint64_t{block} * m_PagesPerBlk + page) * m_PageBytes;
}

// `probe`: whether a socket's own page is still to be probed.
StdNand::PageData StdNand::FetchStreamedPage(ImagePageInfo& window, uint32_t block, uint32_t page,
                                             bool probe)
{
    const PageData content = FetchPage(window, block, page);
    if (content.words != m_PageWords)
        Raise(ALG_ERROR_SETUP, ThisLine(), "TW des not support  partial page yet\n");

    if (content.mode == BadBlockMgr::DATA_MODE_SET) {
        if (probe)
            ProbePerSocketPage(block, page, content);
        return content;
    }
    if (!content.IsGang())
        Raise(ALG_ERROR_SETUP, ThisLine());

    const uint32_t in_window =
        static_cast<uint32_t>(ImageOffsetOf(block, page)) - window.beg_offset;
    if (content.data[0] != window.beg_data_p + in_window) {
        dbgprintf("This special BBM might can't run with TW\n");
        Raise(ALG_ERROR_SETUP, ThisLine(), "buf_p != data_pp[0]");
    }
    return content;
}

// Asks for the page again on windows of known content. The scheme must overwrite the window, and
// must come to the same page whatever stood there: else the page holds something of the image.
void StdNand::ProbePerSocketPage(uint32_t block, uint32_t page, const PageData& content)
{
    const uint32_t fingerprint = Fingerprint(content);
    ImagePageInfo probe;
    FirmwareBuffer<uint8_t> buffer = CreatePseudoImagePageInfo(probe, block, page);

    for (const uint8_t fill : {OTHER_PROBE_FILL, PROBE_FILL}) {
        buffer.Fill(fill);
        if (Fingerprint(FetchPage(probe, block, page)) != fingerprint)
            Raise(ALG_ERROR_INCOMPATIBLE, ThisLine(), NOT_STREAMABLE);
    }
    DestroyPseudoImagePageInfo(probe, std::move(buffer));
}

// Makes `probe` a window of this one page; answers its memory.
FirmwareBuffer<uint8_t> StdNand::CreatePseudoImagePageInfo(ImagePageInfo& probe, uint32_t block,
                                                           uint32_t page) const
{
    FirmwareBuffer<uint8_t> buffer(*m_FlashAPI_p, m_PageBytes, PROBE_FILL);
    if (!buffer)
        Raise(ALG_ERROR_ASSERT, ThisLine(), "assert failed: impi.beg_data_p != NULL");

    const uint64_t offset = ImageOffsetOf(block, page);
    probe = {.beg_data_p = buffer.begin(),
             .end_data_p = buffer.end() - 1,
             .beg_offset = static_cast<uint32_t>(offset),
             .beg_block = block,
             .num_blocks = 1,
             .aux_flag2 = 1,
             .aux_count1 = 1,
             .aux_count2 = 1,
             .beg_offset_hi = static_cast<uint32_t>(offset >> 32),
             .paging_mode = PAGING_MODE_PROBE,
             .stream_offset = offset};
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page, probe.beg_offset);
    return buffer;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& probe, FirmwareBuffer<uint8_t> buffer)
{
    probe.beg_data_p = probe.end_data_p = nullptr;
    if (IsUntouched(buffer.span().first(UNTOUCHED_RUN)) ||
        IsUntouched(buffer.span().last(UNTOUCHED_RUN)))
        Raise(ALG_ERROR_INCOMPATIBLE, ThisLine(), NOT_STREAMABLE);
}

// FNV-1a over the mode and each socket's bytes. The bytes themselves cannot be compared: the
// scheme reuses its buffers.
uint32_t StdNand::Fingerprint(const PageData& content) const
{
    constexpr uint32_t FNV_BASIS = 0x811C9DC5;
    constexpr uint32_t FNV_PRIME = 0x01000193;

    uint32_t hash = FNV_BASIS;
    const auto add = [&](uint8_t byte) { hash = (hash ^ byte) * FNV_PRIME; };

    add(content.mode);
    for (uint32_t s = 0; s < (content.IsGang() ? 1 : MAX_SOCKET_NUM); ++s) {
        const uint8_t* data = content.data[s];
        add(data != nullptr);
        if (data != nullptr)
            std::for_each(data, data + BytesOf(content.words), add);
    }
    return hash;
}
