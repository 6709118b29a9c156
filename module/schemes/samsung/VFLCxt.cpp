// The fields of the PocketMory context, and the spare area of its pages.
#include "module/schemes/samsung/VFLCxt.h"

#include "module/bbm/Sectors.h"
#include "module/ecc/BchCodes.h"

namespace {

constexpr size_t ENTRY_BYTES = 2;

constexpr size_t BANK = 0;
constexpr size_t CONTEXT_BLOCKS = 4;
constexpr uint32_t CONTEXT_BLOCKS_IN_USE = 10;
constexpr size_t ZERO_FIELD = 134;
constexpr size_t SLOT = 140;
constexpr size_t COUNT = 144;
constexpr size_t COUNT_PER_PLANE = 150;
constexpr size_t LIST = 152;
constexpr size_t BITMAP = 1752;
constexpr size_t SLOT_FLAGS = 2008;

constexpr uint16_t RESERVED_BLOCK_BAD = 0xFFFF;
constexpr uint32_t BLOCKS_PER_BIT = 8;
constexpr uint8_t SLOT_GOOD = 0;
constexpr uint8_t SLOT_BAD = 1;

// The spare area is FF 00 FF FF, a record, and twice the code of the record padded to a sector with
// 0xFF. The record has a mark at byte 4 and ends with each sector's code. A code takes 8 bytes.
constexpr uint8_t SPARE_HEAD[] = {0xFF, 0x00, 0xFF, 0xFF};
constexpr size_t RECORD_CONTEXT_MARK = 4;
constexpr size_t CODE_BYTES = 8;

struct SpareLayout {
    uint32_t main_bytes;
    size_t first_code; // in the record
};
constexpr SpareLayout SPARE_LAYOUTS[] = {{2048, 12}, {4096, 20}};

// Answers the offset after the code.
size_t PutCode(Bytes buffer, size_t offset, const ecc::Code<CODE_BYTES - 1>& code)
{
    PutBytes(buffer, offset, code);
    PutU8(buffer, offset + code.size(), 0);
    return offset + CODE_BYTES;
}

// The record is built where it is stored. The rest of its sector is erased, which its code covers.
void PutRecord(ConstBytes main, Bytes spare, size_t first_code, bool is_context)
{
    const Bytes record = spare.subspan(sizeof SPARE_HEAD);
    FillBytes(Slice(record, 0, first_code));
    if (is_context)
        PutU8(record, RECORD_CONTEXT_MARK, 0);

    size_t size = first_code;
    for (size_t at = 0; at < main.size(); at += SECTOR_BYTES)
        size = PutCode(record, size, ecc::enc_reg(&main[at]));

    const ecc::Code<CODE_BYTES - 1> code = ecc::enc_reg(Slice(record, 0, size));
    PutCode(record, PutCode(record, size, code), code);
}

// Pages of other sizes get the head alone.
void MakeSpareData(Bytes page, uint32_t main_bytes, bool is_context)
{
    const Bytes spare = page.subspan(main_bytes);
    PutBytes(spare, 0, SPARE_HEAD);
    for (const SpareLayout& layout : SPARE_LAYOUTS) {
        if (layout.main_bytes == main_bytes)
            PutRecord(page.first(main_bytes), spare, layout.first_code, is_context);
    }
}

} // namespace

void VFLCxt::Reset(uint32_t bank, uint32_t first_context_block) const
{
    FillBytes(m_bytes);
    PutLe32(m_bytes, BANK, bank);
    for (uint32_t index = 0; index < CONTEXT_BLOCKS_IN_USE; ++index)
        PutLe16(m_bytes, CONTEXT_BLOCKS + index * ENTRY_BYTES, first_context_block + index);
    PutLe16(m_bytes, ZERO_FIELD, 0);
    PutLe32(m_bytes, SLOT, SLOTS - 1);
    FillBytes(Slice(m_bytes, COUNT, BITMAP - COUNT), 0);
}

void VFLCxt::MarkReservedBad(uint32_t index) const
{
    PutLe16(m_bytes, LIST + index * ENTRY_BYTES, RESERVED_BLOCK_BAD);
}

void VFLCxt::ListReplaced(uint32_t index, uint32_t block) const
{
    PutLe16(m_bytes, LIST + index * ENTRY_BYTES, block);
    const uint32_t bit = block / BLOCKS_PER_BIT;
    const size_t at = BITMAP + bit / 8;
    PutU8(m_bytes, at, GetU8(m_bytes, at) & ~(0x80u >> bit % 8));
}

void VFLCxt::SetSlotFlag(uint32_t slot, bool bad) const
{
    PutU8(m_bytes, SLOT_FLAGS + slot, bad ? SLOT_BAD : SLOT_GOOD);
}

void VFLCxt::SetCount(uint32_t bad_blocks, uint32_t planes) const
{
    PutLe16(m_bytes, COUNT, bad_blocks);
    PutLe16(m_bytes, COUNT_PER_PLANE, DivideRoundingUp(bad_blocks, planes));
}

std::optional<uint32_t> VFLCxt::FindReplaced(uint32_t block) const
{
    for (uint32_t index = 0; index < LIST_ENTRIES; ++index) {
        if (GetLe16(m_bytes, LIST + index * ENTRY_BYTES) == block)
            return index;
    }
    return std::nullopt;
}

std::optional<uint32_t> VFLCxt::ChooseSlot() const
{
    for (uint32_t slot = 0; slot < SLOTS; ++slot) {
        if (GetU8(m_bytes, SLOT_FLAGS + slot) == SLOT_GOOD) {
            PutLe32(m_bytes, SLOT, (slot + SLOTS - 1) % SLOTS);
            return slot;
        }
    }
    return std::nullopt;
}

void VFLCxt::MakeContextPage(Bytes page, uint32_t main_bytes) const
{
    FillBytes(page.first(main_bytes), 0);
    PutBytes(page, 0, m_bytes);
    MakeSpareData(page, main_bytes, true);
}

void VFLCxt::MakeListPage(Bytes page, uint32_t main_bytes) const
{
    PutBytes(page, 0, Slice(m_bytes, SLOT_FLAGS, SLOTS));
    MakeSpareData(page, main_bytes, false);
}
