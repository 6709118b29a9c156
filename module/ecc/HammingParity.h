// The line and column parities from which every Hamming code of the system picks its bits.
//
// Each data bit has an address: 8 * byte index + bit number, bit 0 the least significant. For each
// address bit there is an "odd" parity, over the data bits whose address has it set, and an "even"
// one over the others. Data sheets name them:
//
//   address bit   0    1    2    3    4    5   ...  3 + k
//   even          CP0  CP2  CP4  LP0  LP2  LP4 ...  LP(2k)
//   odd           CP1  CP3  CP5  LP1  LP3  LP5 ...  LP(2k + 1)
//
// Nothing is complemented here: all-zero and all-0xFF sectors give 0 throughout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ecc {

class HammingParity {
public:
    static constexpr unsigned COLUMN_ADDRESS_BITS = 3;
    static constexpr unsigned COLUMN_PARITIES = 2 * COLUMN_ADDRESS_BITS;

    // The data count as padded with zeros to the next power of two, or to `padded_size`.
    HammingParity(const uint8_t* data, size_t size) : HammingParity(data, size, size) {}
    HammingParity(const uint8_t* data, size_t size, size_t padded_size);

    // The parities that the data would have with the bytes of every group of 2 or 4 reversed.
    HammingParity WithGroupsReversed(unsigned group_bytes) const;

    // Bit j belongs to address bit j.
    uint32_t Even() const;
    uint32_t Odd() const { return m_odd; }

    // LPn and CPn in bit n.
    uint32_t Lines() const;
    uint32_t Columns() const;

    // The parity of all the data.
    bool Total() const { return m_total; }

private:
    uint32_t m_address_mask = 0;
    uint32_t m_odd = 0;
    bool m_total = false;
};

} // namespace ecc
