#include "module/frame/MallocInfo.h"

#include "module/frame/HeapArray.h"
#include "platform/console.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace {

struct MallocRecord {
    const void* pointer = nullptr;
    uint32_t line = 0;
    char file[100] = {};

    bool operator==(const void* other) const { return pointer == other; }
};

// Grows by one record at a time. A plain array, because a standard container would bring the
// C++ library's strings and exceptions into the controller's firmware for this one list.
struct DynPtrArray {
    MallocRecord* records = nullptr;
    uint16_t count = 0;

    ~DynPtrArray()
    {
        platform::HeapFree(records);
        count = 0;
    }
};

constinit DynPtrArray MallocInfo;

} // namespace

// Without memory for a longer list the record is left out: the list is only a developer's aid.
void AddMallocInfo(const void* pointer, uint32_t line, const char* file)
{
    if (MallocInfo.count == UINT16_MAX)
        return;
    HeapArray<MallocRecord> grown = TakeHeapArray<MallocRecord>(MallocInfo.count + 1);
    if (grown == nullptr)
        return;
    std::copy_n(MallocInfo.records, MallocInfo.count, grown.get());
    MallocRecord& record = grown[MallocInfo.count] = MallocRecord{};
    record.pointer = pointer;
    record.line = line;
    std::string_view(file).copy(record.file, sizeof record.file - 1);
    platform::HeapFree(MallocInfo.records);
    MallocInfo.records = grown.release();
    ++MallocInfo.count;
}

void RemoveMallocInfo(const void* pointer)
{
    MallocRecord* const end = MallocInfo.records + MallocInfo.count;
    MallocRecord* const found = std::find(MallocInfo.records, end, pointer);
    if (found == end)
        return;
    std::copy(found + 1, end, found);
    --MallocInfo.count;
}

void DumpMallocInfo()
{
    dbgprintf("DumpMallocInfo:\n");
    for (const MallocRecord& record : std::span(MallocInfo.records, MallocInfo.count)) {
        const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.pointer));
        dbgprintf("MALLOC: p=0x%X, %s line %d\n", address, record.file, record.line);
    }
}
