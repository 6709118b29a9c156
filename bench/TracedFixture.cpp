/*
 * Gives the trace test calls of known order and result: Derived::Count enters Base::Count, then
 * Helper, then Twice, and returns 7.
 */
#include "bench/TracedFixture.h"

#include <stdexcept>

namespace crafted {
namespace {

int Twice(int value)
{
    return 2 * value;
}

} // namespace

int Base::Count() const
{
    return Twice(Helper());
}

int Derived::Count() const
{
    return Base::Count() + 1;
}

int Unentered()
{
    return 0;
}

void Fail()
{
    throw std::runtime_error("crafted");
}

__attribute__((no_instrument_function)) int Untraced()
{
    return 1;
}

} // namespace crafted
