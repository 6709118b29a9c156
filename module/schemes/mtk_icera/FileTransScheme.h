// The core of the two FDM 4.x schemes whose layout is 16 partitions, all given by settings.
//
// The first partition with CodeFlag 0 is the file system. It starts at the same block in the image
// and on the part, and its position table is the image block after the pattern blocks. Block 0 has
// the boot page, and the first block of the second partition the list page.
//
// Settings, all required, for n = 1 to 16: "MTK Partition n Start" (0xFFFFFFFF: unused), "... Size"
// and "... CodeFlag", then each scheme's own.
#pragma once

#include "module/schemes/mtk_icera/FdmScheme.h"

class FileTransScheme : public FdmScheme {
public:
    void Initialize() override;
    bool BadBlocksReadNotify() override;

protected:
    static constexpr uint32_t CONTROL_PARTITION = 1;
    static constexpr uint32_t CODE = 1; // as a CodeFlag
    static constexpr uint32_t LIST_COUNT_AT = 88;

    FileTransScheme(const BB_SCHEME_PARAMS& params, bool traces)
        : FdmScheme(params, {.traces = traces})
    {}

    // The attribute, and the budget: for the file system, its logical blocks.
    virtual void ReadOwnSettings(uint32_t number, Partition& partition) = 0;
    virtual void ReadLayoutSettings() {}
    virtual void MapCodeArea(uint32_t socket) { MapCode(socket, 0, m_FS_Start_L); }
    // False for a page of the control block that is no control page.
    virtual bool GenerateControlBlockPage(const PageRequest& request);
    virtual void PutListCount(Bytes main, uint32_t count) const = 0;

    void MakeListPage(const PageRequest& request, uint32_t first_partition);

    uint32_t m_part_codeflag[MAX_PARTITIONS] = {};
    uint32_t m_Codepart_num = 0; // partitions before the file system; 0 without one

private:
    void ReadPartitions();
    void TakeAsFileSystem(uint32_t index);
    void SelectBlocks();
    void MapBlocks();

    void GeneratePage(const PageRequest& request) override;
    void GenerateBlockTablePage(const PageRequest& request);
    void GeneratePatternPage(const PageRequest& request);

    void TraceUnmapped(uint32_t block, uint32_t socket) const override;
    void TracePatternBlock(PatternFor kind, uint32_t region, uint32_t phys) const override;
};
