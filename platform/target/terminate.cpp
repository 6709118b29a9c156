// What runs when an exception finds no handler. The C++ library's default names the exception's
// type through its demangler, some 55 KB that the controller would load for a message nobody
// reads. Defining the default here keeps the library's own out of the firmware's link.
#include "platform/console.h"
#include "platform/kernel.h"

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler();

// Tells the debug console and stops the process that raised. The firmware then gets no answer
// from it, as from any process of the module that stops.
void __verbose_terminate_handler()
{
    dbgprintf("terminate: an exception was not caught, the process stops\n");
    for (;;)
        platform::stop(platform::current_process());
}

} // namespace __gnu_cxx
