// Arithmetic in GF(2^m). An element is a number whose bit i is the coefficient of x^i; the sum of
// two elements is their exclusive or. There are no logarithm tables: those of the larger fields
// would not fit the controller, and codes run only over the few pages that a scheme generates.
#pragma once

#include <bit>
#include <cstdint>

namespace ecc {

class GaloisField {
public:
    static constexpr uint32_t ALPHA = 2;

    // The polynomial is primitive, and given with its highest term.
    constexpr explicit GaloisField(uint32_t polynomial) : m_polynomial(polynomial) {}

    constexpr unsigned Bits() const { return std::bit_width(m_polynomial) - 1; }

    constexpr uint32_t Multiply(uint32_t a, uint32_t b) const
    {
        const uint32_t overflow = std::bit_floor(m_polynomial);
        uint32_t product = 0;
        for (; b != 0; b >>= 1) {
            if (b & 1)
                product ^= a;
            a <<= 1;
            if (a & overflow)
                a ^= m_polynomial;
        }
        return product;
    }

    constexpr uint32_t PowerOfAlpha(unsigned exponent) const
    {
        uint32_t power = 1;
        while (exponent-- > 0)
            power = Multiply(power, ALPHA);
        return power;
    }

    // Multiplies a polynomial by (x + root) in place. Coefficient i belongs to x^i; the one above
    // `degree` must exist and be 0.
    constexpr void AddRoot(uint16_t* coefficients, unsigned degree, uint32_t root) const
    {
        for (unsigned i = degree + 1; i > 0; --i)
            coefficients[i] = coefficients[i - 1] ^ Multiply(coefficients[i], root);
        coefficients[0] = Multiply(coefficients[0], root);
    }

private:
    uint32_t m_polynomial;
};

} // namespace ecc
