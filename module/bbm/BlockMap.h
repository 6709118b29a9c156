// The device block of every image block, for each socket. It lives in the firmware's memory.
#pragma once

#include "module/bbm/BadBlockMgr.h"

class BlockMap {
public:
    BlockMap() = default;
    // An entry for each device block, all NO_BLOCK. 553 with the message when there is no memory.
    explicit BlockMap(const BadBlockMgr& scheme, const char* refusal = SchemeKit::NO_MEMORY,
                      SourceLine line = ThisLine());
    // The same in memory that the scheme has taken itself: MAX_SOCKET_NUM entries a device block.
    BlockMap(const BadBlockMgr& scheme, FirmwareBuffer<uint32_t> entries);

    // Outside the map, Get answers NO_BLOCK and Set raises 40.
    uint32_t Get(uint32_t socket, uint32_t block) const;
    void Set(uint32_t socket, uint32_t block, uint32_t phys, SourceLine line = ThisLine());
    void Translate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) const;
    // Takes the sockets on which the block has no place out of PageDataGet's answer.
    void LeaveOutUnmapped(uint32_t block, BadBlockMgr::DATA_MODE_E& mode,
                          uint8_t* data[MAX_SOCKET_NUM]) const;

    void Fill(uint32_t socket, uint32_t phys = NO_BLOCK);
    void SetIdentity(uint32_t socket);

    // The skip walk: `count` image blocks from `first` go to the socket's good blocks from
    // `first_phys` on, past the device if need be. Answers the block after the last one taken.
    uint32_t SetSkipping(uint32_t socket, uint32_t first, uint32_t count, uint32_t first_phys,
                         SourceLine line = ThisLine());

private:
    std::span<uint32_t> Entries(uint32_t socket) const;

    const BadBlockMgr* m_scheme_p = nullptr;
    uint32_t m_blocks = 0;
    FirmwareBuffer<uint32_t> m_entries;
};
