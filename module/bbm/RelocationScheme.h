// The core of the schemes whose boot ROM reads an NrRelocationTable.
//
// Every image block keeps its device block. The k-th bad block of a part goes to the k-th good
// block of a reserved pool instead; bad blocks inside the pool take their turn too. The last page
// of block 0 carries the part's table, with room for as many entries as the pool has blocks, and
// behind that the image's own bytes.
//
// A scheme reads its settings, calls SetUpPool, and adds its target's code to the table page.
#pragma once

#include "module/bbm/NrRelocationTable.h"
#include "module/bbm/SocketPages.h"

class RelocationScheme : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    // Also refuses a spare area other than 64 bytes.
    void Initialize() override;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

protected:
    // The count of replacements is bounded by neither end.
    struct Pool {
        uint32_t blocks = 0;
        uint32_t end = 0; // the block above it; bad blocks from end - blocks on get no entry
        std::optional<uint32_t> upward_from; // otherwise replacements count down from the end
    };

    // The last `blocks` blocks of the device are not programmed, wherever the pool lies. The caller
    // has refused more blocks than the device, `end` or the table's page can hold.
    void SetUpPool(const Pool& pool);

    // Called on each request, when the page has its table and the image's bytes.
    virtual void ProtectTablePage(Bytes page) = 0;

    // Called in place of writing a table, on a bus of neither 8 nor 16 bits.
    virtual void ReportUnsupportedBus() = 0;

    // Stores the boot ROM's BCH code of the first 2080 bytes of `covered` in spare bytes 32 to 61.
    void PutBootRomEcc(Bytes page, ConstBytes covered) const;

private:
    bool FitsPool(uint32_t socket) const { return BadBlocks(socket).size() <= m_pool.blocks; }
    void FailForTooManyBadBlocks(uint32_t socket);
    void Relocate(uint32_t socket);
    uint32_t Replacement(uint32_t socket, uint32_t rank, uint32_t previous) const;

    Pool m_pool;
    SocketPages m_table_page;
};
