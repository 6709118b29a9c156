// A simulated NAND part: its dies, its cells, and a record of what was done to it.
//
// It behaves like silicon: programming only clears bits, and it does nothing while unpowered or
// write-protected. The FPGA reaches it by bus cycles alone (NandDie.h); dump files and tests look
// at the cells directly.
#pragma once

#include "site/nand/CellArray.h"
#include "site/nand/NandDie.h"

#include <algorithm>

namespace site {

// A program that a real part would hold against the driver, and what makes the few harmless.
struct ProgramRecord {
    enum Harm : uint8_t {
        HARMFUL,
        ONTO_BLANK,    // every program before it since the erase was of 0xFF only
        SAME_BYTES,    // the bytes that the page holds already
        MARK_OR_ZEROS, // of a marked block: nothing but 0x00 and 0xFF bytes
    };

    PageAddress page;
    Harm harm = HARMFUL;

    bool operator==(const ProgramRecord&) const = default;
};

// What reached the array over the bus, in order, whether it then failed or not.
struct NandRecords {
    uint64_t page_reads = 0;
    uint64_t page_programs = 0;
    std::vector<uint32_t> erases;

    std::vector<ProgramRecord> double_programs;    // with no erase in between, in an unmarked block
    std::vector<ProgramRecord> bad_block_programs; // of blocks with a factory mark
    std::vector<uint32_t> bad_block_erases;
    std::vector<uint32_t> rows_out_of_range; // past the whole part; they wrap, as in silicon
    std::vector<CutRecord> cut_operations;

    std::vector<BusCycle> cycles; // only while tracing
};

class NandPart {
public:
    // Parts that share a store keep a page that they were all given only once.
    explicit NandPart(NandConfig config = {},
                      std::shared_ptr<PageStore> store = std::make_shared<PageStore>());
    NandPart(const NandPart&) = delete;
    NandPart& operator=(const NandPart&) = delete;

    const NandGeometry& Geometry() const { return m_config.geometry; }

    // May be changed between operations, but for `bad_blocks`: use MarkBad.
    NandFaults& Faults() { return m_config.faults; }

    // The cells, without flipped bits; valid until the page changes. A page that the part does not
    // have throws std::out_of_range.
    Bytes Page(uint32_t block, uint32_t page) const;
    Bytes OtpPage(uint32_t block, uint32_t page) const;

    // Since its last erase, if only with 0xFF; or loaded with data.
    bool Programmed(uint32_t block, uint32_t page) const;
    bool Programmed(uint32_t block) const { return m_array.Programmed(block); } // any page of it

    // One more than the last block that holds anything but 0xFF.
    uint32_t UsedBlocks() const { return m_array.UsedBlocks(); }

    // Replaces a page by `contents` and 0xFF after them. Leaves no record.
    void LoadPage(uint32_t block, uint32_t page, Bytes contents);
    void LoadOtpPage(uint32_t block, uint32_t page, Bytes contents);

    // Gives a block the factory's mark.
    void MarkBad(uint32_t block);

    const NandRecords& Records() const { return m_records; }
    void ClearRecords() { m_records = {}; }
    void TraceCycles(bool on) { m_tracing = on; }

    // The pins. A part starts unpowered, with WP low.
    void SetPower(bool on);
    void SetWriteProtect(bool on) { m_wp_low = on; }
    NandDie& Die(uint32_t number) { return m_dies.at(number); }

private:
    friend class NandDie;

    template <class T>
    static bool Lists(const std::vector<T>& list, const T& item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    bool WriteProtected() const { return m_wp_low || m_config.faults.write_protected; }

    // The operations of the dies; false: it failed.
    PageStore::Page Read(PageAddress address);
    bool Program(PageAddress address, Bytes contents);
    bool Erase(uint32_t block);
    void RecordProgram(PageAddress address, Bytes contents);

    NandConfig m_config;
    std::shared_ptr<PageStore> m_store;
    CellArray m_array;
    CellArray m_otp;
    std::vector<NandDie> m_dies;
    NandRecords m_records;
    bool m_powered = false;
    bool m_wp_low = true;
    bool m_tracing = false;
};

} // namespace site
