// Masking of the processor's external interrupts around time-critical bus sequences.
#pragma once

#include <cstdint>

namespace platform {

// Clears the external-interrupt enable and answers the machine state to restore.
uint32_t MaskInterrupts();
void RestoreInterrupts(uint32_t state);

// Keeps interrupts off while it lives, if `wanted`.
class InterruptsOff {
public:
    explicit InterruptsOff(bool wanted) : m_held(wanted), m_state(wanted ? MaskInterrupts() : 0) {}
    ~InterruptsOff()
    {
        if (m_held)
            RestoreInterrupts(m_state);
    }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    bool m_held;
    uint32_t m_state;
};

} // namespace platform
