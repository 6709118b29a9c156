/*
 * Writes and recognises table pages in a caller's buffer. Marking only clears bits, from 11 to 00,
 * so the page must be erased first; GenerateBBTable does that, then puts the signature, then the
 * marks. The stepwise methods leave the erasing to their caller. CopyIn looks for the same texts
 * that PutSignature writes.
 */
#include "module/bbm/MtdBbtPage.h"

namespace {

constexpr uint32_t ENTRY_BITS = 2;

// The enum value is the length that cuts the text: 4 keeps the pattern, 5 adds the version, 6 the
// FF.
std::string_view SignatureOf(BBT_COPY_E copy, BBT_SIGNATURE_E bytes)
{
    return {copy == BBT_MAIN ? "Bbt0\x01\xFF" : "1tbB\x01\xFF", bytes};
}

uint32_t EntryShift(uint32_t block)
{
    return ENTRY_BITS * (block % BbtBitmap::BLOCKS_PER_BYTE);
}

} // namespace

void BbtBitmap::MarkBad(Bytes page, uint32_t block) const
{
    // Block 5 in an unbroken bitmap has byte 1 and shift 2, so FF becomes F3. Marking it twice
    // changes nothing more.
    const uint32_t column = Column(block);
    PutU8(page, column, GetU8(page, column) & ~(ENTRY_GOOD << EntryShift(block)));
}

void BbtBitmap::MarkAll(Bytes page, std::span<const BadBlockMgr::BadBlkTable> list) const
{
    for (const BadBlockMgr::BadBlkTable& entry : list)
        MarkBad(page, entry.bad_block);
}

uint8_t BbtBitmap::Entry(ConstBytes page, uint32_t block) const
{
    return GetU8(page, Column(block)) >> EntryShift(block) & ENTRY_GOOD;
}

void MtdBbtPage::GenerateBBTable(Bytes page, BBT_COPY_E copy,
                                 std::span<const BadBlockMgr::BadBlkTable> list) const
{
    FillBytes(page);
    PutSignature(page, copy);
    bitmap.MarkAll(page, list);
}

void MtdBbtPage::PutSignature(Bytes page, BBT_COPY_E copy) const
{
    PutText(page, signature_column, SignatureOf(copy, signature));
}

void MtdBbtPage::MarkAllLogged(Bytes page, BBT_COPY_E copy, const BadBlockMgr& scheme,
                               uint32_t socket) const
{
    for (const BadBlockMgr::BadBlkTable& entry : scheme.BadBlocks(socket)) {
        const uint32_t block = entry.bad_block;
        const uint32_t column = bitmap.Column(block);
        bitmap.MarkBad(page, block);
        scheme.LogAt(2, "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x",
                     SchemeKit::Shown(socket), copy, block, column, page[column],
                     block % BbtBitmap::BLOCKS_PER_BYTE);
    }
}

std::optional<BBT_COPY_E> MtdBbtPage::CopyIn(ConstBytes page) const
{
    // A page too short to hold the signature is answered as no table before anything is compared.
    if (signature_column + signature > page.size())
        return std::nullopt;
    for (const BBT_COPY_E copy : {BBT_MAIN, BBT_MIRROR}) {
        if (HasText(page, signature_column, SignatureOf(copy, signature)))
            return copy;
    }
    return std::nullopt;
}
