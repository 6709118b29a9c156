// What the load module's start-up code reads: the configuration, the heap size and the process.
#include "module/frame/lm_alg.h"
#include "module/include/ModuleEntry.h"

#include <cstdint>

struct LoadModuleConfiguration {
    char title[16];
    char text[288];
};

extern "C" {

[[gnu::section(".lmcon")]] extern const LoadModuleConfiguration lm_configuration = {
    "OSE load module",
    "OSE_LM_IDENTITY=4375915V\n"
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
    "OSE_LM_POOL_SIZE=0x8000\n"
    "OSE_LM_SUPERVISOR_MODE=YES\n"
    "OSE_LM_MAIN_NAME=4375915V\n"
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
    "OSE_LM_MAIN_PRIORITY=20\n",
};

// For operator new and the C library.
extern const uint32_t __heap_size = 108264;

const platform::ProcessDescription lm_process_table[1] = {
    {"lm_alg_main", lm_alg_main, platform::ProcessKind::PRIORITIZED, 13, 4000},
};

void lm_alg_main()
{
    LmAlgInit();
    platform::stop(platform::current_process());
}
}
