// The division by a BCH generator, as a shift register.
#include "module/ecc/BCH.h"

#include <cstring>

namespace ecc {
namespace {

// The place in a byte of its n-th bit.
uint8_t BitMask(unsigned n, BitOrder order)
{
    return order == BitOrder::MSB_FIRST ? 0x80 >> n : 0x01 << n;
}

} // namespace

void BchEncoder::AddBit(bool bit)
{
    // What is shifted beyond the parity's highest coefficient is never looked at again.
    const unsigned highest = m_code.ParityBits() - 1;
    const uint32_t feedback = bit != Coefficient(highest) ? ~0u : 0;
    uint32_t carry = 0;
    for (unsigned i = 0; i <= highest / 32; ++i) {
        const uint32_t word = m_remainder[i];
        m_remainder[i] = (word << 1 | carry) ^ (m_code.m_generator[i] & feedback);
        carry = word >> 31;
    }
}

void BchEncoder::AddByte(uint8_t byte, BitOrder order)
{
    for (unsigned n = 0; n < 8; ++n)
        AddBit(byte & BitMask(n, order));
}

void BchEncoder::AddBytes(const uint8_t* data, size_t size, BitOrder order)
{
    for (size_t i = 0; i < size; ++i)
        AddByte(data[i], order);
}

void BchEncoder::ParityGet(uint8_t* out, size_t size, BitOrder order, unsigned leading_zeros) const
{
    std::memset(out, 0, size);
    size_t position = leading_zeros;
    for (unsigned power = m_code.ParityBits(); power-- > 0 && position < 8 * size; ++position) {
        if (Coefficient(power))
            out[position / 8] |= BitMask(position % 8, order);
    }
}

} // namespace ecc
