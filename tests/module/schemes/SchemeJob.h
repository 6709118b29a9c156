// Runs a row, of the table or made up on the spot, and answers questions about the outcome:
//
//     const SchemeJob job(RowOf(1).WithBadBlocks({{}, {1}}));
//     EXPECT_EQ(job.Passed(), ALL_SOCKETS);
//     EXPECT_EQ(job.Placement(1), "0:0 2:1 3:2 4:3");
//     EXPECT_EQ(job.At(1, /*block*/ 2, /*page*/ 0).Hex(2048, 2), "FF FF");
//
// Sockets go by index. Only one site can exist at a time; all of TestSite is there as well.
#pragma once

#include "site/runner/Misuse.h"
#include "tests/module/schemes/SchemeRow.h"
#include "tests/support/Errors.h"
#include "tests/support/StoredPage.h"
#include "tests/support/TestSite.h"

using site::Engine;
using site::Operation;

// Enough where the parts are new and the erase is not the point.
inline const site::Operations PROGRAM_AND_VERIFY = {Operation::Program, Operation::Verify};

// The scan and the scheme's verdicts, with no block written.
inline const site::Operations POWER_UP_ONLY = {};

// A site with the row's parts, settings, selection and image, where nothing has run yet.
class SchemeSite : public TestSite {
public:
    // What ImageBlockIn answers for a block that holds no image block.
    static constexpr uint32_t ERASED = UINT32_MAX;
    static constexpr uint32_t OTHER_DATA = UINT32_MAX - 1;

    explicit SchemeSite(const SchemeRow& row, Engine engine = Engine::Sequencer);

    // New parts in all sockets, between power cycles.
    void InsertParts(const BadBlockPatterns& patterns);

    // Of the last power cycle. firmware.failures has every report, with its address and data.
    uint8_t Passed() const { return Result().Passed(); }
    std::optional<ProgException> Error() const { return Result().error; }
    std::string VerdictOf(uint32_t socket) const; // "pass", "fail program at block 41 page 1"

    // The bad blocks that the last power-up listed in the event log.
    BlockList BadBlocksListed(uint32_t socket) const;

    // The firmware's selection as it stands: "0-3 7 4094-4095".
    std::string Selected(SECTOR_KIND_E kind = SECTOR_PROGRAM);

    StoredPage At(uint32_t socket, uint32_t block, uint32_t page = 0) const;

    // The filled image block with which a block of the part shares the main areas of most pages.
    // It leaves room for spare areas and single pages of the scheme's; Holds() compares all bytes.
    uint32_t ImageBlockIn(uint32_t socket, uint32_t block) const;

    // ImageBlockIn for every good block that is not erased, as "device block:image block", with *
    // for other data: "0:0 2:1 4095:*".
    std::string Placement(uint32_t socket) const;

private:
    bool ResemblesImageBlock(uint32_t socket, uint32_t block, uint32_t image_block) const;

    BlockRanges m_filled;
};

// A site on which the job has run.
class SchemeJob : public SchemeSite {
public:
    explicit SchemeJob(const SchemeRow& row,
                       const site::Operations& operations = site::DEFAULT_OPERATIONS,
                       Engine engine = Engine::Sequencer);
};

// For tables of refused settings: EXPECT_THAT(InitializeError(row), IsError(553, "...")).
std::optional<ProgException> InitializeError(const SchemeRow& row);

// The blocks of a part that hold anything but 0xFF, a factory mark included.
BlockList BlocksWithData(const site::NandPart& part);

// What the parts and the FPGA hold against the module, but for the allowed and, in a row that
// means to write factory-bad blocks, those writes.
std::vector<site::Misuse> UnexpectedMisuses(const site::Site& site, const SchemeRow& row);
