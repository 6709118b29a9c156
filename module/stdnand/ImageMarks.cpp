// Refuses an image whose spare areas would make a good block look bad to the next scan.
#include "module/frame/Text.h"
#include "module/stdnand/StdNand.h"

namespace {

struct MarkVerdict {
    bool good = false;
    int codes_evaluated = 0;
};

// Bytes that the page's data do not cover are not programmed.
bool IsErased(std::span<const uint8_t> spare, size_t index)
{
    return index >= spare.size() || spare[index] == ERASED_BYTE;
}

// One erased position of an odd code makes the mark good; even codes need all of theirs erased.
MarkVerdict EvaluateMarkCodes(const uint16_t* codes, std::span<const uint8_t> spare,
                              uint32_t spare_words, uint32_t word_bytes)
{
    MarkVerdict verdict;
    for (uint32_t word = 0; word < spare_words && codes[word] != BBMARK_CHK_END; ++word) {
        const uint16_t code = codes[word];
        const size_t at = word * word_bytes;
        ++verdict.codes_evaluated;

        bool erased = false;
        if (code == BBMARK_CHK_WORD || code == BBMARK_CHK_WORD_ALL)
            erased = IsErased(spare, at) && IsErased(spare, at + 1);
        else if (code == BBMARK_CHK_LOBYTE || code == BBMARK_CHK_LOBYTE_ALL)
            erased = IsErased(spare, at + word_bytes - 1);
        else if (code == BBMARK_CHK_HIBYTE || code == BBMARK_CHK_HIBYTE_ALL)
            erased = IsErased(spare, at);
        else
            continue;

        const bool required = code % 2 == 0;
        if (required || erased)
            verdict.good = erased;
        if (required != erased)
            break;
    }
    return verdict;
}

} // namespace

void StdNand::CheckImageMarks(const PageAt& at, const PageData& content)
{
    if (!m_bCheckBBMarkerInDataFile || content.words <= m_MainWords)
        return;

    bool carries_mark = false;
    for (int index = 0; index < GetBBMarkPages(at.block); ++index)
        carries_mark |= static_cast<uint32_t>(GetRealBBMarkPage(at.block, index)) == at.page;
    if (!carries_mark)
        return;

    const uint16_t* codes = nullptr;
    if (m_bb_mgr_p->HasSpecialBBmark() != 0)
        codes = m_bb_mgr_p->GetSpecialBBmark();
    else if (IsWideBus() && content.words < SMALL_PAGE_LIMIT)
        codes = default_BBmark_16bitsmallpage.data();
    CheckImageBadBlkmark(content.words, content.data, content.mode, at.block, at.page, codes);
}

// `codes`: a special mark array, or null for the one mark at the mark offset.
void StdNand::CheckImageBadBlkmark(uint32_t words, const uint8_t* const* data,
                                   BadBlockMgr::DATA_MODE_E mode, uint32_t block, uint32_t page,
                                   const uint16_t* codes)
{
    const bool gang = mode == BadBlockMgr::DATA_MODE_GANG;
    for (uint32_t s = 0; s < (gang ? 1 : MAX_SOCKET_NUM); ++s) {
        if (data[s] == nullptr)
            continue;
        const std::span<const uint8_t> spare(data[s] + BytesOf(m_MainWords),
                                             BytesOf(words - m_MainWords));
        if (codes == nullptr) {
            CheckStandardMark(spare, block, page);
            continue;
        }

        const MarkVerdict verdict = EvaluateMarkCodes(codes, spare, m_SpareWords, BytesOf(1));
        if (verdict.good)
            continue;
        if (gang)
            PostAndRaise(
                ALG_ERROR_SETUP, ThisLine(),
                "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                block, page, verdict.codes_evaluated);
        PostAndRaise(
            ALG_ERROR_SETUP, ThisLine(),
            "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
            block, page, s, verdict.codes_evaluated);
    }
}

void StdNand::CheckStandardMark(std::span<const uint8_t> spare, uint32_t block, uint32_t page) const
{
    uint32_t adjusted_offset = 0;
    bool good = true;
    if (IsWideBus() && m_bUse8BitBadBlockMarking) {
        const bool swapped = m_FlashAPI_p->JobOptionGet(JOB_OPTION_BYTE_SWAP) != 0;
        adjusted_offset = 2 * m_BadBlkmarkOffset + (swapped ? 1 : 0);
        good = IsErased(spare, adjusted_offset);
    } else if (IsWideBus()) {
        good = BytesOf(m_BadBlkmarkOffset) >= spare.size() ||
               (WordAt(spare.data(), m_BadBlkmarkOffset) | m_BBMarkCompMask) == ERASED_WORD;
    } else if (m_DataWidth == 8) {
        good = IsErased(spare, m_BadBlkmarkOffset);
    }
    if (good)
        return;

    PostEvent(*m_FlashAPI_p, "Datafile has invalid bad block mark: blk=%d, page=%d\n", block, page);
    PostAndRaise(
        ALG_ERROR_SETUP, ThisLine(),
        "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = %d\n",
        m_DataWidth, m_bUse8BitBadBlockMarking, adjusted_offset, m_BadBlkmarkOffset);
}
