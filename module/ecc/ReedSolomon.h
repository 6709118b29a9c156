// The encoder of every Reed-Solomon code. The first symbol of the message is the highest
// coefficient of m(x); the parity is x^n * m(x) mod g(x), n being the number of roots of g.
#pragma once

#include "module/ecc/GaloisField.h"

#include <array>

namespace ecc {

// Copy a constant encoder for each message: the compiler has then worked out the generator.
class ReedSolomonEncoder {
public:
    static constexpr unsigned MAX_ROOTS = 8;

    // The roots of g(x) are consecutive powers of alpha.
    consteval ReedSolomonEncoder(GaloisField field, unsigned first_exponent, unsigned roots)
        : m_field(field), m_roots(roots)
    {
        for (unsigned i = 0; i < roots; ++i)
            field.AddRoot(m_generator.data(), i, field.PowerOfAlpha(first_exponent + i));
    }

    void AddSymbol(uint32_t symbol)
    {
        const uint32_t feedback = symbol ^ m_remainder[m_roots - 1];
        for (unsigned i = m_roots - 1; i > 0; --i)
            m_remainder[i] = m_remainder[i - 1] ^ m_field.Multiply(m_generator[i], feedback);
        m_remainder[0] = m_field.Multiply(m_generator[0], feedback);
    }

    constexpr unsigned SymbolBits() const { return m_field.Bits(); }
    constexpr unsigned ParitySymbols() const { return m_roots; }

    // The parity's coefficient of x^power.
    uint32_t Parity(unsigned power) const { return m_remainder[power]; }

private:
    GaloisField m_field;
    unsigned m_roots;
    std::array<uint16_t, MAX_ROOTS + 1> m_generator = {1};
    std::array<uint16_t, MAX_ROOTS> m_remainder = {};
};

} // namespace ecc
