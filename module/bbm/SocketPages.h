// Pages that a scheme generates, a set for each socket. They live in the firmware's memory.
#pragma once

#include "module/bbm/BadBlockMgr.h"

class SocketPages {
public:
    SocketPages() = default;
    // `count` erased pages per socket. 553 with the message when there is no memory.
    explicit SocketPages(const BadBlockMgr& scheme, uint32_t count = 1,
                         const char* refusal = SchemeKit::NO_MEMORY, SourceLine line = ThisLine())
        : m_page_bytes(scheme.PageBytes()), m_count(count),
          m_bytes(scheme.Allocate(uint64_t{m_page_bytes} * count * MAX_SOCKET_NUM, ERASED_BYTE,
                                  refusal, line))
    {}

    // All pages of the socket, one after the other.
    Bytes All(uint32_t socket) const
    {
        return Slice(m_bytes, socket * m_count * m_page_bytes, m_count * m_page_bytes);
    }

    Bytes Page(uint32_t socket, uint32_t index = 0) const
    {
        return Slice(All(socket), index * m_page_bytes, m_page_bytes);
    }

    // The page, filled for a new start.
    Bytes Fresh(uint32_t socket, uint32_t index = 0, uint8_t fill = ERASED_BYTE) const
    {
        FillBytes(Page(socket, index), fill);
        return Page(socket, index);
    }

    // PageDataGet's answer: each socket its own page.
    void HandOut(BadBlockMgr::DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                 uint32_t index = 0) const
    {
        mode = BadBlockMgr::DATA_MODE_SET;
        for (const uint32_t socket : SchemeKit::SOCKETS)
            data[socket] = Page(socket, index).data();
    }

private:
    uint32_t m_page_bytes = 0;
    uint32_t m_count = 0;
    FirmwareBuffer<uint8_t> m_bytes;
};
