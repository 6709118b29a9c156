// Keeps the FPGA's page RAM filled from the firmware's image stream, one page ahead of the
// sequencer. The stream arrives in units of 512 bytes, whatever the size of a page. Addresses only
// grow here; the FPGA wraps them.
#pragma once

#include "module/nandapi/NANDAPI.h"

class PageStream {
public:
    // The stream must stand at the first page.
    PageStream(NANDHardwareAPI& engine, uint32_t page_bytes, uint32_t pages_per_block);

    // Asks for the data of the current page, unless that has been done.
    void Request();
    // Where the current page lies in the page RAM.
    uint32_t PageAddress() const { return m_offset; }
    // On to the block's next page, which is requested at once.
    void Advance();
    // The current page within its block; the block's page count once it is through.
    uint32_t Page() const { return m_page; }
    bool BlockDone() const { return m_page >= m_pages_per_block; }

    // Copies the current page, which must have been requested, out of the page RAM. `counted` sets
    // the engine's byte count, as a drain does; a page that the sequencer also takes leaves the
    // count to it.
    void CopyPage(uint8_t* to, bool counted) const;
    // False when the block did not end with a unit: the next would start in the wrong place.
    [[nodiscard]] bool EndBlock();

    // Leaves the stream engine idle; answers the bytes that were requested.
    uint64_t Close();

private:
    NANDHardwareAPI& m_engine;
    const uint32_t m_page_bytes;
    const uint32_t m_pages_per_block;
    uint32_t m_page = 0;   // within the block
    uint32_t m_offset = 0; // of that page
    uint32_t m_limit = 0;  // data have been requested up to here
    uint32_t m_units = 0;
};
