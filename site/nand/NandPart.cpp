// What the operations of the dies do to the cells, and where they go wrong.
#include "site/nand/NandPart.h"

#include <algorithm>
#include <stdexcept>

namespace site {

namespace {

// MarkBad zeroes this many pages from the start of a block, and Checked refuses a geometry with
// fewer pages per block, so a mark never runs past the block's end.
constexpr uint32_t MARK_PAGES = 2;

NandConfig Checked(NandConfig config)
{
    const NandGeometry& geometry = config.geometry;
    if (geometry.bus_width != 8 && geometry.bus_width != 16)
        throw std::invalid_argument("a part's bus has 8 or 16 bits");
    // The test for no dies comes before the remainder, which would otherwise divide by zero. Two
    // dies with 1023 blocks are refused, as 1023 % 2 leaves 1.
    if (geometry.dies == 0 || geometry.blocks == 0 || geometry.blocks % geometry.dies != 0)
        throw std::invalid_argument("a part's dies must have equally many blocks");
    if (geometry.pages_per_block < MARK_PAGES || geometry.PageBytes() % geometry.UnitBytes() != 0)
        throw std::invalid_argument("a part's blocks must have pages of whole bus units");
    return config;
}

bool OnlyBytes(Bytes bytes, uint8_t one, uint8_t other)
{
    return std::ranges::all_of(bytes, [=](uint8_t byte) { return byte == one || byte == other; });
}

} // namespace

NandPart::NandPart(NandConfig config, std::shared_ptr<PageStore> store)
    : m_config(Checked(std::move(config))), m_store(std::move(store)),
      m_array(Geometry(), *m_store), m_otp(Geometry(), *m_store)
{
    for (uint32_t die = 0; die < Geometry().dies; ++die)
        m_dies.emplace_back(*this, die);
    // MarkBad can append to the very list that this loop walks, which would invalidate its
    // iterators. Here it does not, because it finds each block listed already.
    for (uint32_t block : m_config.faults.bad_blocks)
        MarkBad(block);
}

Bytes NandPart::Page(uint32_t block, uint32_t page) const
{
    return m_array.Page({block, page}).Contents();
}

Bytes NandPart::OtpPage(uint32_t block, uint32_t page) const
{
    return m_otp.Page({block, page}).Contents();
}

bool NandPart::Programmed(uint32_t block, uint32_t page) const
{
    return m_array.Programmed({block, page});
}

void NandPart::LoadPage(uint32_t block, uint32_t page, Bytes contents)
{
    m_array.Replace({block, page}, contents);
}

void NandPart::LoadOtpPage(uint32_t block, uint32_t page, Bytes contents)
{
    m_otp.Replace({block, page}, contents);
}

void NandPart::MarkBad(uint32_t block)
{
    const std::vector<uint8_t> zeros(Geometry().PageBytes());
    for (uint32_t page = 0; page < MARK_PAGES; ++page)
        LoadPage(block, page, zeros);
    if (!Lists(m_config.faults.bad_blocks, block))
        m_config.faults.bad_blocks.push_back(block);
}

void NandPart::SetPower(bool on)
{
    m_powered = on;
    if (on)
        return;
    for (NandDie& die : m_dies)
        die.LosePower();
}

// Flipped bits go into a private copy, made at the first flip that names this page, since the
// stored page may be shared. The array keeps the true cells, and a page without flips is not
// copied.
PageStore::Page NandPart::Read(PageAddress address)
{
    ++m_records.page_reads;
    PageStore::Page page = m_array.Page(address);
    std::vector<uint8_t> flipped;
    for (const BitAddress& flip : m_config.faults.flipped_bits) {
        if (PageAddress{flip.block, flip.page} != address)
            continue;
        if (flipped.empty())
            flipped.assign(page.Contents().begin(), page.Contents().end());
        // Bit 3 toggles 0x08. A bit listed twice is toggled back, and a byte past the page's end
        // throws std::out_of_range.
        flipped.at(flip.byte) ^= 1 << flip.bit;
    }
    return flipped.empty() ? page : m_store->Store(flipped);
}

bool NandPart::Program(PageAddress address, Bytes contents)
{
    ++m_records.page_programs;
    // Must come before the cells change, since it compares them with the new contents. Standing
    // before the failure test, it also records a program that then fails.
    RecordProgram(address, contents);

    if (Lists(m_config.faults.failing_program, address))
        return false;
    m_array.Program(address, contents);
    return true;
}

// A factory mark leaves pages 0 and 1 programmed, so a program of a marked block is judged as that
// alone.
void NandPart::RecordProgram(PageAddress address, Bytes contents)
{
    using enum ProgramRecord::Harm;
    if (Lists(m_config.faults.bad_blocks, address.block)) {
        m_records.bad_block_programs.push_back(
            {address, OnlyBytes(contents, 0x00, 0xFF) ? MARK_OR_ZEROS : HARMFUL});
    } else if (m_array.Programmed(address)) {
        const Bytes cells = m_array.Page(address).Contents();
        const bool blank = OnlyBytes(cells, 0xFF, 0xFF);
        const bool same = std::ranges::equal(cells, contents);
        // Blank is tested first, so a second program of 0xFF alone counts as ONTO_BLANK, although
        // its bytes are also the same.
        m_records.double_programs.push_back({address, blank  ? ONTO_BLANK
                                                      : same ? SAME_BYTES
                                                             : HARMFUL});
    }
}

bool NandPart::Erase(uint32_t block)
{
    m_records.erases.push_back(block);
    if (Lists(m_config.faults.bad_blocks, block))
        m_records.bad_block_erases.push_back(block);

    // A failing erase leaves the cells alone. An erase of a marked block goes ahead, but the block
    // stays in bad_blocks, so later programs of it are still recorded as such.
    if (Lists(m_config.faults.failing_erase, block))
        return false;
    m_array.Erase(block);
    return true;
}

} // namespace site
