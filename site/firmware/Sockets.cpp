/*
 * Keeps a verdict and a suspend bit for each socket, and sends the FPGA a new enable mask whenever
 * either is set.
 */
#include "site/firmware/Sockets.h"

#include "site/fpga/Fpga.h"

namespace site {

void Sockets::SetFilled(uint32_t index, bool filled)
{
    m_verdicts.at(index) = {filled ? Verdict::Pass : Verdict::Empty};
    // This sends the mask too, so the new verdict must already be in place.
    SetSuspended(index, false);
}

void Sockets::Restart()
{
    for (uint32_t index = 0; index < MAX_SOCKET_NUM; ++index)
        SetFilled(index, m_verdicts[index].state != Verdict::Empty);
}

void Sockets::Fail(uint8_t mask, const Verdict& failure)
{
    for (uint32_t index = 0; index < MAX_SOCKET_NUM; ++index) {
        // Empty sockets and earlier failures stay as they are, even when the mask names them.
        if ((mask >> index & 1) != 0 && m_verdicts[index].state == Verdict::Pass)
            m_verdicts[index] = failure;
    }
    m_fpga.SetEnabledSockets(Active());
}

void Sockets::SetSuspended(uint32_t index, bool suspended)
{
    const uint8_t bit = 1 << index;
    m_suspended = suspended ? m_suspended | bit : m_suspended & ~bit;
    m_fpga.SetEnabledSockets(Active());
}

uint8_t Sockets::Remaining() const
{
    return PassMask(m_verdicts);
}

} // namespace site
