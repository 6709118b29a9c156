// Slabs, slots and the sharing of pages.
#include "site/nand/PageStore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace site {

namespace {

constexpr size_t FIRST_SLAB = 64 << 10;
constexpr size_t LARGEST_SLAB = 16 << 20;
constexpr size_t HUGE_PAGE = 2 << 20;
constexpr size_t CACHE_LINE = 64;

size_t RoundUp(size_t size, size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

// Sizes are compared first, because the recent pages may come from different pools and memcmp must
// not run past the shorter one. A share in nothing matches no contents.
bool Holds(const PageStore::Page& page, Bytes contents)
{
    return page && page.Contents().size() == contents.size() &&
           std::memcmp(page.Contents().data(), contents.data(), contents.size()) == 0;
}

} // namespace

// The page's bytes follow it.
struct alignas(CACHE_LINE) PageStore::Slot {
    Pool* pool = nullptr;
    Slot* next_free = nullptr;
    uint32_t shares = 0;

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

PageStore::Page::Page(Slot* slot) : m_slot(slot)
{
    if (m_slot != nullptr)
        ++m_slot->shares;
}

PageStore::Page::~Page()
{
    // The last share puts the slot on its pool's free list for the next Copy. This writes to slot
    // and pool, so the store must declare m_slabs, m_pools and m_recent in that order: members are
    // destroyed in reverse.
    if (m_slot != nullptr && --m_slot->shares == 0)
        m_slot->next_free = std::exchange(m_slot->pool->free, m_slot);
}

Bytes PageStore::Page::Contents() const
{
    return {m_slot->Data(), m_slot->pool->size};
}

PageStore::Page PageStore::Store(Bytes contents)
{
    Pool& pool = PoolOf(contents.size());
    if (Holds(pool.erased, contents))
        return pool.erased;
    for (const Page& recent : m_recent) {
        if (Holds(recent, contents))
            return recent;
    }
    m_newest = (m_newest + 1) % m_recent.size();
    return m_recent[m_newest] = Copy(pool, contents);
}

PageStore::Pool& PageStore::PoolOf(size_t size)
{
    Pool& pool = m_pools[size];
    // The size is set before Copy, which sizes a new slot by it. Slots keep a pointer to their
    // pool, which stays good because std::map does not move its elements.
    if (!pool.erased) {
        pool.size = size;
        pool.erased = Copy(pool, std::vector<uint8_t>(size, 0xFF));
    }
    return pool;
}

PageStore::Page PageStore::Copy(Pool& pool, Bytes contents)
{
    Slot* slot = pool.free;
    if (slot != nullptr)
        pool.free = slot->next_free;
    else
        slot = new (Carve(sizeof(Slot) + RoundUp(pool.size, CACHE_LINE))) Slot{&pool};
    std::memcpy(slot->Data(), contents.data(), contents.size());
    return Page(slot);
}

void* PageStore::Carve(size_t size)
{
    // The rest of a slab that is too small is given up until the store goes. Slot sizes are
    // multiples of CACHE_LINE, so each carved piece starts aligned.
    if (m_unused.size() < size)
        AddSlab(size);
    return std::exchange(m_unused, m_unused.subspan(size)).data();
}

// Each slab doubles the store.
void PageStore::AddSlab(size_t at_least)
{
    // From an empty store the slabs are 64, 64, 128 and 256 KiB, and so on up to 16 MiB each; only
    // a larger slot gets more.
    const size_t wanted = std::max(at_least, std::clamp(m_slab_bytes, FIRST_SLAB, LARGEST_SLAB));
    const size_t alignment = wanted >= HUGE_PAGE ? HUGE_PAGE : CACHE_LINE;
    const size_t size = RoundUp(wanted, alignment);

    auto* slab = static_cast<uint8_t*>(std::aligned_alloc(alignment, size));
    if (slab == nullptr)
        throw std::bad_alloc();
    m_slabs.emplace_back(slab);
    if (alignment == HUGE_PAGE)
        madvise(slab, size, MADV_HUGEPAGE); // only a hint
    m_slab_bytes += size;
    m_unused = {slab, size};
}

} // namespace site
