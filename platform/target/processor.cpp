/*
 * Masks interrupts through the machine state register and spins in a counted loop.
 */
#include "platform/interrupts.h"
#include "platform/timing.h"

namespace platform {

constexpr uint32_t MSR_EXTERNAL_INTERRUPT_ENABLE = 0x8000;

uint32_t MaskInterrupts()
{
    uint32_t state = 0;
    asm volatile("mfmsr %0" : "=r"(state));
    // Clears the one enable bit and leaves the others; the unchanged state is returned, so nested
    // masking restores correctly.
    RestoreInterrupts(state & ~MSR_EXTERNAL_INTERRUPT_ENABLE);
    return state;
}

void RestoreInterrupts(uint32_t state)
{
    // The memory clobber keeps the compiler from moving memory accesses across the switch.
    asm volatile("mtmsr %0" : : "r"(state) : "memory");
}

void Spin(uint32_t turns)
{
    // The empty asm statement keeps the compiler from removing the loop.
    while (turns-- > 0)
        asm volatile("");
}

} // namespace platform
