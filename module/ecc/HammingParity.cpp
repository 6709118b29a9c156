// The odd parities together are the exclusive or of the addresses of all one-bits. An even parity
// covers the bits that its odd one leaves out, so it follows from that and the total.
#include "module/ecc/HammingParity.h"

#include "module/ecc/Bits.h"

#include <bit>

namespace ecc {

HammingParity::HammingParity(const uint8_t* data, size_t size, size_t padded_size)
    : m_address_mask(8 * std::bit_ceil(padded_size) - 1)
{
    uint8_t columns = 0;
    for (size_t index = 0; index < size; ++index) {
        columns ^= data[index];
        if (std::popcount(data[index]) & 1)
            m_odd ^= index << COLUMN_ADDRESS_BITS;
    }
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (columns >> bit & 1)
            m_odd ^= bit;
    }
    m_total = std::popcount(columns) & 1;
}

HammingParity HammingParity::WithGroupsReversed(unsigned group_bytes) const
{
    // The low index bits of every byte flip, so their even and odd parities trade places.
    HammingParity reversed = *this;
    if (m_total)
        reversed.m_odd ^= (group_bytes - 1) << COLUMN_ADDRESS_BITS;
    return reversed;
}

uint32_t HammingParity::Even() const
{
    return m_total ? m_odd ^ m_address_mask : m_odd;
}

uint32_t HammingParity::Lines() const
{
    return static_cast<uint32_t>(InterleaveBits(Even(), Odd()) >> COLUMN_PARITIES);
}

uint32_t HammingParity::Columns() const
{
    return InterleaveBits(Even(), Odd()) & LowBits(COLUMN_PARITIES);
}

} // namespace ecc
