/*
 * Builds a test site from a row and answers questions about what a job left on its parts. The
 * constructor puts down settings, selection and image and inserts the parts last; a job then works
 * on that state. The queries keep no results of their own: they read the parts' pages, the last
 * result and the event log anew at each call. Placement lists the blocks that hold data and asks
 * ImageBlockIn about each, which compares pages with the image over the filled ranges kept since
 * construction.
 */
#include "tests/module/schemes/SchemeJob.h"

#include <algorithm>
#include <cstring>
#include <sstream>

using namespace site;

namespace {

// One page that differs from the blank pattern settles it. Whole pages are compared, so a block
// with nothing but a factory mark counts as holding data.
bool HoldsData(const NandPart& part, uint32_t block)
{
    if (!part.Programmed(block))
        return false;
    const PageBytes erased(part.Geometry().PageBytes(), BLANK_BYTE);
    for (uint32_t page = 0; page < part.Geometry().pages_per_block; ++page) {
        if (!std::ranges::equal(part.Page(block, page), erased))
            return true;
    }
    return false;
}

// The numbers of " 3, 17,".
void AppendListed(BlockList& blocks, const std::string& items)
{
    // A number counts once its comma is read, so " 3, 17," gives 3 and 17, and text without a
    // leading number gives nothing.
    std::istringstream text(items);
    char comma = 0;
    for (uint32_t block = 0; text >> block >> comma && comma == ',';)
        blocks.push_back(block);
}

} // namespace

SchemeSite::SchemeSite(const SchemeRow& row, Engine engine)
    : TestSite(row.device, engine), m_filled(row.filled.empty() ? row.blocks : row.filled)
{
    // The row's own settings are on the right and win, even over the scheme's id.
    firmware.settings = Settings{{SCHEME_SETTING, row.id}} | row.settings;
    Select(row.blocks);
    for (const BlockRange& range : m_filled)
        image->Fill(range);
    if (row.image)
        row.image(*image);
    InsertParts(row.bad_blocks);
}

void SchemeSite::InsertParts(const BadBlockPatterns& patterns)
{
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        const BlockList bad = socket < patterns.size() ? patterns[socket] : BlockList{};
        Insert(socket, device.Part({.bad_blocks = bad}));
    }
}

std::string SchemeSite::VerdictOf(uint32_t socket) const
{
    return ToString(Result().verdicts.at(socket));
}

// "Skt4 bad blocks= < 2> 3, 17,", and further lines that start with a blank.
BlockList SchemeSite::BadBlocksListed(uint32_t socket) const
{
    const std::string header = "Skt" + std::to_string(SocketNumber(socket)) + " bad blocks= ";
    BlockList blocks;
    bool in_list = false;
    for (const std::string& line : firmware.event_log) {
        if (line.starts_with(header)) {
            // A later header for the same socket starts the list anew, so that the last scan
            // counts.
            blocks.clear();
            // Cuts off the header and the count: "< 2> 3, 17," leaves " 3, 17,".
            AppendListed(blocks, line.substr(line.find_last_of(">)") + 1));
            in_list = true;
        } else if (in_list && line.starts_with(' ')) {
            AppendListed(blocks, line);
        } else {
            // Ends the list at the first other line; lines with a leading blank after that are not
            // part of it.
            in_list = false;
        }
    }
    return blocks;
}

std::string SchemeSite::Selected(SECTOR_KIND_E kind)
{
    return SelectedRuns(firmware, device.blocks, kind);
}

StoredPage SchemeSite::At(uint32_t socket, uint32_t block, uint32_t page) const
{
    return StoredPage(PageOf(socket, block, page));
}

uint32_t SchemeSite::ImageBlockIn(uint32_t socket, uint32_t block) const
{
    if (!HoldsData(Part(socket), block))
        return ERASED;
    // The first match in the order of the filled ranges wins. Image blocks outside these ranges
    // are not tried, so a copy of one is reported as OTHER_DATA.
    for (const BlockRange& range : m_filled) {
        for (uint32_t candidate = range.first; candidate <= range.last; ++candidate) {
            if (ResemblesImageBlock(socket, block, candidate))
                return candidate;
        }
    }
    return OTHER_DATA;
}

bool SchemeSite::ResemblesImageBlock(uint32_t socket, uint32_t block, uint32_t image_block) const
{
    uint32_t alike = 0;
    for (uint32_t page = 0; page < device.pages_per_block; ++page) {
        alike += std::memcmp(Part(socket).Page(block, page).data(),
                             image->Page(image_block, page).data(), device.main_bytes) == 0;
    }
    // Half is not enough: with 64 pages per block, 33 must agree.
    return alike > device.pages_per_block / 2;
}

std::string SchemeSite::Placement(uint32_t socket) const
{
    const BlockList& bad = Part(socket).Faults().bad_blocks;
    std::string text;
    for (const uint32_t block : BlocksWithData(Part(socket))) {
        const uint32_t held = ImageBlockIn(socket, block);
        // The mark alone makes a bad block show up here. One that resembles an image block is
        // still listed, which is how a write over a bad block becomes visible.
        if (held == OTHER_DATA && std::ranges::count(bad, block) != 0)
            continue;
        text += (text.empty() ? "" : " ") + std::to_string(block) + ':' +
                (held == OTHER_DATA ? "*" : std::to_string(held));
    }
    return text;
}

SchemeJob::SchemeJob(const SchemeRow& row, const Operations& operations, Engine engine)
    : SchemeSite(row, engine)
{
    RunJob(operations);
}

// On the FPGA without block RAM, which has the shortest self test.
std::optional<ProgException> InitializeError(const SchemeRow& row)
{
    SchemeSite site(row, Engine::Cpu);
    return ErrorOf([&] { site.Initialize(); });
}

BlockList BlocksWithData(const NandPart& part)
{
    BlockList blocks;
    for (uint32_t block = 0; block < part.Geometry().blocks; ++block) {
        if (HoldsData(part, block))
            blocks.push_back(block);
    }
    return blocks;
}

std::vector<Misuse> UnexpectedMisuses(const Site& site, const SchemeRow& row)
{
    std::vector<Misuse> misuses = MisusesOf(site, ALL_SOCKETS);
    // For a row that touches bad blocks this drops just the program and erase of marked blocks;
    // its other misuses are still reported.
    std::erase_if(misuses, [&row](const Misuse& misuse) {
        return misuse.Allowed() ||
               (row.touches_bad_blocks && (misuse.kind == Misuse::MarkedBlockProgram ||
                                           misuse.kind == Misuse::MarkedBlockErase));
    });
    return misuses;
}
