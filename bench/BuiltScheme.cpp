#include "bench/BuiltScheme.h"

#include "module/bbm/BadBlockMgr.h"

namespace {

BadBlockMgr* last_built = nullptr;

} // namespace

BadBlockMgr* LastBuiltScheme()
{
    return last_built;
}

// The module's calls of BadBlockMgr::Construct come here; this file's own reach the function. A
// composite scheme builds its two parts through the registry's other path, so this is the scheme
// that the job runs with.
BadBlockMgr* NotedConstruct(BadBlockMgr::BB_SCHEME_PARAMS* params, const char* setting_name) asm(
    "__wrap__ZN11BadBlockMgr9ConstructEPNS_16BB_SCHEME_PARAMSEPKc");
BadBlockMgr* NotedConstruct(BadBlockMgr::BB_SCHEME_PARAMS* params, const char* setting_name)
{
    last_built = nullptr;
    last_built = BadBlockMgr::Construct(params, setting_name);
    return last_built;
}
