// The table of schemes, which their source files fill before the module's process starts, and the
// building of a scheme in the pool.
#include "module/bbm/Registration.h"

#include "module/frame/HeapArray.h"
#include "module/frame/LM_Phapi.h"
#include "module/frame/Text.h"
#include "platform/console.h"

#include <cstring>
#include <span>

namespace {

constexpr const char* SOURCE = "BadBlockMgr";

constinit BadBlockMgr::QueryFunction BBQ_Ptrs[256] = {};
constinit int iNumBBQEntries = 0;

constexpr size_t LISTING_BYTES = 2048;
constexpr size_t LISTING_PIECE = 1024;

std::span<const BadBlockMgr::QueryFunction> Entries()
{
    return std::span(BBQ_Ptrs).first(iNumBBQEntries);
}

uint32_t AsId(void* answer)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(answer));
}

Text ListingLine(BadBlockMgr::QueryFunction query)
{
    void* name = nullptr;
    void* id = nullptr;
    void* file = nullptr;
    void* construct = nullptr;
    if (!query(BadBlockMgr::BBQ_SCHEME_NAME, &name) || !query(BadBlockMgr::BBQ_UNIQUE_ID, &id) ||
        !query(BadBlockMgr::BBQ_FILE_NAME, &file) ||
        !query(BadBlockMgr::BBQ_SCHEME_CTR, &construct))
        return Text("Error querying BadBlocking Scheme\n");
    return Text("    %-30s\tID=0x%2X  FileName=%-20s\n", static_cast<const char*>(name), AsId(id),
                static_cast<const char*>(file));
}

} // namespace

bool AnswerSchemeQuery(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer, int id,
                       const char* name, const char* file_name,
                       BadBlockMgr::ConstructFunction construct)
{
    switch (question) {
    case BadBlockMgr::BBQ_SCHEME_NAME:
        *answer = const_cast<char*>(name);
        return true;
    case BadBlockMgr::BBQ_UNIQUE_ID:
        *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        return true;
    case BadBlockMgr::BBQ_FILE_NAME:
        *answer = const_cast<char*>(file_name);
        return true;
    case BadBlockMgr::BBQ_SCHEME_CTR:
        *answer = reinterpret_cast<void*>(construct);
        return true;
    }
    return false;
}

int BadBlockMgr::AddBBScheme(QueryFunction query)
{
    if (iNumBBQEntries == std::ssize(BBQ_Ptrs)) {
        dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n",
                  iNumBBQEntries);
        return -1;
    }
    BBQ_Ptrs[iNumBBQEntries] = query;
    return ++iNumBBQEntries;
}

int BadBlockMgr::GetAllBBSchemes()
{
    const HeapArray<char> listing = TakeHeapArray<char>(LISTING_BYTES);
    if (listing == nullptr)
        ExcErrorMsg(ALG_ERROR_SETUP, ThisLine(), SOURCE, NO_MEMORY);
    size_t length = 0;
    const auto append = [&](const Text& line) {
        std::memcpy(&listing[length], line.c_str(), line.size());
        length += line.size();
    };
    const auto flush = [&] {
        dbgwrite(listing.get(), static_cast<int>(length));
        length = 0;
    };

    append(Text("Registered Bad Blocking schemes are:\n"));
    for (const QueryFunction fpQuery : Entries()) {
        if (fpQuery == nullptr)
            ExcErrorMsg(ALG_ERROR_ASSERT, ThisLine(), SOURCE, "assert failed: fpQuery!=NULL");
        append(ListingLine(fpQuery));
        if (length >= LISTING_PIECE)
            flush();
    }
    if (length > 0)
        flush();
    return iNumBBQEntries;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* setting_name)
{
    FlashProgAPI& api = *params->flash_api_p;
    const auto fail = [&](SourceLine line, const char* message) -> BadBlockMgr* {
        api.ExceptionThrow(ALG_ERROR_SETUP, line, SOURCE, message);
        return nullptr;
    };

    if (setting_name == nullptr)
        setting_name = m_spec_func_BB_type;
    uint32_t id = 0;
    if (!api.SFValueGet(setting_name, &id))
        return fail(ThisLine(), Text("Missing parameter: %s", setting_name));

    QueryFunction query = nullptr;
    if (!GetBBSchemeCallBack(static_cast<int>(id), &query))
        return fail(ThisLine(), Text("Unsupported %s ID=0x%2X", setting_name, id));

    const char* name = nullptr;
    if (!BBSchemeGetName(query, &name))
        return fail(ThisLine(), "Error querying BadBlocking Scheme");
    api.EvtLogPost(Text("Bad blocking scheme = %s", name));

    BadBlockMgr* scheme = nullptr;
    if (!BBSchemeContruct(query, params, &scheme))
        return fail(ThisLine(), "Error constructing BadBlocking Scheme");
    return scheme;
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, QueryFunction* query)
{
    *query = nullptr;
    for (const QueryFunction entry : Entries()) {
        void* answer = nullptr;
        if (entry(BBQ_UNIQUE_ID, &answer) && AsId(answer) == static_cast<uint32_t>(id)) {
            *query = entry;
            return true;
        }
    }
    return false;
}

bool BadBlockMgr::BBSchemeGetName(QueryFunction query, const char** name)
{
    void* answer = nullptr;
    const bool answered = query(BBQ_SCHEME_NAME, &answer);
    *name = static_cast<const char*>(answer);
    return answered && answer != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(QueryFunction query, BB_SCHEME_PARAMS* params,
                                   BadBlockMgr** scheme)
{
    void* answer = nullptr;
    if (!query(BBQ_SCHEME_CTR, &answer) || answer == nullptr)
        return false;
    *scheme = reinterpret_cast<ConstructFunction>(answer)(params);
    return true;
}

// The pool's own four bytes are too few for a 64-bit member or pointer.
void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E)
{
    return LM_Phapi::AlignedBufGet(size, alignof(std::max_align_t));
}

void BadBlockMgr::operator delete(void* storage, ALIGNED_BUF_E)
{
    LM_Phapi::AlignedBufFree(storage);
}

void BadBlockMgr::DeleteObj()
{
    void* storage = this;
    this->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(storage);
}
