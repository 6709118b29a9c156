// The memory behind the pages of one or more parts.
//
// A stored page never changes, so parts that were programmed alike can share it. Memory comes in
// slabs that start small, for the many small jobs, and grow into huge pages, because touching
// fresh memory 4 KiB at a time would cost a big job more than everything else it does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace site {

using Bytes = std::span<const uint8_t>;

class PageStore {
    struct Slot;

public:
    // A share in a stored page, or in nothing. Must not outlive the store.
    class Page {
    public:
        Page() = default;
        Page(const Page& other) : Page(other.m_slot) {}
        Page& operator=(Page other)
        {
            std::swap(m_slot, other.m_slot);
            return *this;
        }
        ~Page();

        explicit operator bool() const { return m_slot != nullptr; }
        Bytes Contents() const;

    private:
        friend class PageStore;
        explicit Page(Slot* slot);

        Slot* m_slot = nullptr;
    };

    PageStore() = default;
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // Takes no memory for an erased page, nor for one like the last few that were stored.
    Page Store(Bytes contents);

    // The one page of this size that holds 0xFF throughout.
    const Page& Erased(size_t size) { return PoolOf(size).erased; }

    size_t SlabBytes() const { return m_slab_bytes; }

private:
    // The pages of one size.
    struct Pool {
        size_t size = 0;
        Slot* free = nullptr;
        Page erased;
    };

    struct FreeSlab {
        void operator()(uint8_t* slab) const { std::free(slab); }
    };

    Pool& PoolOf(size_t size);
    Page Copy(Pool& pool, Bytes contents);
    void* Carve(size_t size);
    void AddSlab(size_t at_least);

    std::vector<std::unique_ptr<uint8_t, FreeSlab>> m_slabs;
    size_t m_slab_bytes = 0;
    std::span<uint8_t> m_unused;
    std::map<size_t, Pool> m_pools;
    std::array<Page, 4> m_recent; // as many as there are sockets
    size_t m_newest = 0;
};

} // namespace site
