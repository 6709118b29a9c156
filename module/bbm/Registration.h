// How a scheme's source file enters the registry.
#pragma once

#include "module/bbm/BadBlockMgr.h"

#include <cstdint>

template <typename Scheme>
BadBlockMgr* ConstructScheme(BadBlockMgr::BB_SCHEME_PARAMS params, const char* file_name)
{
    params.file_name = file_name;
    return new (BadBlockMgr::ALIGNED_BUF_ON) Scheme(params);
}

// False, with the answer untouched, for a question that does not exist.
bool AnswerSchemeQuery(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer, int id,
                       const char* name, const char* file_name,
                       BadBlockMgr::ConstructFunction construct);

// Once per source file, at its end. `Scheme` is constructed from a BB_SCHEME_PARAMS alone.
#define REGISTER_BB_SCHEME(id, name, file_name, Scheme)                                            \
    static const char* const _BBSchemeName = name;                                                 \
    static const char* const _BBFileName = file_name;                                              \
    static const int _BBUniqueID = id;                                                             \
    static const BadBlockMgr::ConstructFunction _fpBBSchemeCtr =                                   \
        [](BadBlockMgr::BB_SCHEME_PARAMS* params) {                                                \
            return ConstructScheme<Scheme>(*params, _BBFileName);                                  \
        };                                                                                         \
    static bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer)             \
    {                                                                                              \
        return AnswerSchemeQuery(question, answer, _BBUniqueID, _BBSchemeName, _BBFileName,        \
                                 _fpBBSchemeCtr);                                                  \
    }                                                                                              \
    [[maybe_unused]] static const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme)
