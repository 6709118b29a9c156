// The encoder of every binary BCH code. The message is a stream of bits, the first of them the
// highest coefficient of m(x); the parity is x^n * m(x) mod g(x), n being the degree of g.
#pragma once

#include "module/ecc/Bits.h"
#include "module/ecc/GaloisField.h"

namespace ecc {

// A code, that is its generator g(x), which the compiler works out.
class BCH {
public:
    static constexpr unsigned MAX_DEGREE = 448;

    // g(x) is the product of the minimal polynomials of alpha, alpha^3, ... alpha^(2t - 1), t being
    // the strength: the number of bit errors that can be corrected. In fields as large as those of
    // NAND codes these polynomials are all different and of the field's degree.
    consteval BCH(GaloisField field, unsigned strength)
    {
        for (unsigned exponent = 1; exponent < 2 * strength; exponent += 2)
            MultiplyBy(MinimalPolynomial(field, exponent));
    }

    // The code with one more parity bit, which makes the weight of every codeword even.
    consteval BCH WithOverallParity() const
    {
        constexpr uint32_t X_PLUS_1 = 0b11;
        BCH extended = *this;
        extended.MultiplyBy(X_PLUS_1);
        return extended;
    }

    constexpr unsigned ParityBits() const { return m_degree; }

private:
    friend class BchEncoder;

    // Over GF(2): the coefficient of x^i is bit i % 32 of word i / 32.
    using Polynomial = std::array<uint32_t, MAX_DEGREE / 32 + 1>;

    static constexpr uint32_t MinimalPolynomial(GaloisField field, unsigned exponent)
    {
        uint16_t coefficients[17] = {1};
        uint32_t conjugate = field.PowerOfAlpha(exponent);
        for (unsigned degree = 0; degree < field.Bits(); ++degree) {
            field.AddRoot(coefficients, degree, conjugate);
            conjugate = field.Multiply(conjugate, conjugate);
        }
        uint32_t polynomial = 0;
        for (unsigned i = 0; i <= field.Bits(); ++i)
            polynomial |= coefficients[i] << i;
        return polynomial;
    }

    constexpr void MultiplyBy(uint32_t factor)
    {
        uint64_t carry = 0;
        for (uint32_t& word : m_generator) {
            for (unsigned bit = 0; factor >> bit != 0; ++bit) {
                if (factor >> bit & 1)
                    carry ^= uint64_t{word} << bit;
            }
            word = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        m_degree += std::bit_width(factor) - 1;
    }

    Polynomial m_generator = {1};
    unsigned m_degree = 0;
};

// Takes a message piece by piece.
class BchEncoder {
public:
    explicit BchEncoder(const BCH& code) : m_code(code) {}

    void AddBit(bool bit);
    void AddByte(uint8_t byte, BitOrder order);
    void AddBytes(const uint8_t* data, size_t size, BitOrder order);

    // Fills `size` bytes with `leading_zeros` zero bits, the parity from its highest coefficient
    // down, and more zeros.
    void ParityGet(uint8_t* out, size_t size, BitOrder order, unsigned leading_zeros = 0) const;

    template <size_t N>
    Code<N> Parity(BitOrder order) const
    {
        Code<N> parity{};
        ParityGet(parity.data(), N, order);
        return parity;
    }

private:
    bool Coefficient(unsigned power) const { return m_remainder[power / 32] >> power % 32 & 1; }

    const BCH& m_code;
    BCH::Polynomial m_remainder = {};
};

// The usual case: the parity continues the data's stream of bits, in the same order.
template <size_t N>
Code<N> BchParity(const BCH& code, const uint8_t* data, size_t size, BitOrder order)
{
    BchEncoder encoder(code);
    encoder.AddBytes(data, size, order);
    return encoder.Parity<N>(order);
}

} // namespace ecc
