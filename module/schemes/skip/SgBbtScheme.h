// What the three SG schemes share. The target keeps its bad-block mark in spare word 48, and reads
// a table from the two highest good blocks, which stand for the image's last two: copy 0 in the
// highest, copy 1 below it. Each copy has two pages, in little-endian words and otherwise erased:
//
//   header   0 "BBT" and five zero bytes; 8 the copy's number; 12 a size; 16 the number of bad
//            blocks; then some more zero bytes
//   bitmap   two bits a block, as in MtdBbtPage.h
//
// Version 1 has a 16-bit code for each eighth of the main area at the start of the spare area,
// unless the required setting "Hardware ECC" leaves the codes to the target's controller.
#pragma once

#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/PartitionTable.h"

class SgBbtScheme : public BBMgr_Skip {
public:
    explicit SgBbtScheme(const BB_SCHEME_PARAMS& params);

    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

protected:
    static constexpr uint32_t COPIES = 2;
    static constexpr uint32_t PAGES_PER_COPY = 2;
    static constexpr std::string_view SIGNATURE = {"BBT", 4};

    struct Format {
        uint32_t size_field = 512; // whatever the device
        uint32_t zeroed_bytes = 31;
        uint32_t pages_written = PAGES_PER_COPY; // further ones repeat the first two
    };

    // Steps of Initialize.
    void ReadEccSetting();
    void RequireBitmapFits() const;
    void SetUpTables();

    // Fills the socket's map afresh, but for the table blocks.
    virtual void MapData(uint32_t socket) = 0;
    virtual void Protect(Bytes page) const;

    uint32_t BlockOfCopy(uint32_t copy) const { return m_dev_blocks - 1 - copy; }

    Format m_format;
    BlockMap m_dwBlockMap;

private:
    void BuildCopy(uint32_t socket, uint32_t copy) const;
    Bytes TablePage(uint32_t socket, uint32_t copy, uint32_t page) const;

    bool m_hardware_ecc = false;
    Bytes m_table_pages; // in the work space
};

// The two that lay the data out over 16 partitions. All their settings are required, "QMP Partition
// %d Attribute" too, although nothing depends on it.
class SgBbtPartitionScheme : public SgBbtScheme {
public:
    using SgBbtScheme::SgBbtScheme;

protected:
    void ReadPartitions(PartitionRules::UNUSED_E unused);
    void MapData(uint32_t socket) override;

    PartitionTable m_partitions;

private:
    bool m_ends_past_device = false;
};
