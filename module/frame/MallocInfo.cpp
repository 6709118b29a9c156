#include "module/frame/MallocInfo.h"

#include "platform/console.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

struct MallocRecord {
    const void* pointer = nullptr;
    uint32_t line = 0;
    char file[100] = {};
};

using DynPtrArray = std::vector<MallocRecord>;
constinit DynPtrArray MallocInfo;

} // namespace

void AddMallocInfo(const void* pointer, uint32_t line, const char* file)
{
    MallocRecord record{pointer, line};
    std::string_view(file).copy(record.file, sizeof record.file - 1);
    MallocInfo.push_back(record);
}

void RemoveMallocInfo(const void* pointer)
{
    const auto found = std::ranges::find(MallocInfo, pointer, &MallocRecord::pointer);
    if (found != MallocInfo.end())
        MallocInfo.erase(found);
}

void DumpMallocInfo()
{
    dbgprintf("DumpMallocInfo:\n");
    for (const MallocRecord& record : MallocInfo) {
        const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.pointer));
        dbgprintf("MALLOC: p=0x%X, %s line %d\n", address, record.file, record.line);
    }
}
