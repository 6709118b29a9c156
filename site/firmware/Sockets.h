// The firmware's account of the four sockets, which decides whom the FPGA drives.
#pragma once

#include "site/firmware/Job.h"

namespace site {

class Fpga;

class Sockets {
public:
    explicit Sockets(Fpga& fpga) : m_fpga(fpga) {}

    // A socket starts afresh when its part changes, and all of them do with a new power cycle.
    void SetFilled(uint32_t index, bool filled);
    void Restart();

    // Only a socket's first failure is kept. A failed socket is never driven again.
    void Fail(uint8_t mask, const Verdict& failure);
    void SetSuspended(uint32_t index, bool suspended);

    // Masks of the sockets that have not failed, and of those among them that are not suspended.
    uint8_t Remaining() const;
    uint8_t Active() const { return Remaining() & ~m_suspended; }

    const Verdicts& SoFar() const { return m_verdicts; }

private:
    Fpga& m_fpga;
    Verdicts m_verdicts;
    uint8_t m_suspended = 0;
};

} // namespace site
