// What runs when an exception finds no handler. The C++ library's default handler names the
// exception's type through the library's demangler, some 57 KB of the controller's memory for one
// line of text. Defining that default here keeps the library's own out of the firmware's link.
#include "platform/console.h"
#include "platform/kernel.h"

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler();

// The process cannot go on; the rest of the module and the firmware can.
void __verbose_terminate_handler()
{
    dbgprintf("terminate: an exception was not caught, the process stops\n");
    for (;;)
        platform::stop(platform::current_process());
}

} // namespace __gnu_cxx
