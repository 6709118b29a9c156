// The header record by which the programmer's tools identify an algorithm module and check where
// it comes from. Nothing in the module reads it.
#include "module/frame/BuildTime.h"

const char BUILD_DATE[] = __DATE__;
const char BUILD_TIME[] = __TIME__;

struct AlgoSignature {
    char title[40];
    char text[1000];
    char rest_of_section[12];
};

extern "C" [[gnu::section(".algo_sig")]] const AlgoSignature algo_signature = {
    "Varnholt Corporation Algorithm",
    "OS=OSE 4.3.1\n"
    "Compiler=GCC " __VERSION__ "\n"
    "Builddate=" __DATE__ " " __TIME__ "\n"
    "Encryption=1\n"
    "Signature=" ALGO_SIGNATURE,
    {},
};
