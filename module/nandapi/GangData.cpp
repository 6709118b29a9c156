// Page data written and compared by the processor, a unit at a time on all sockets at once.
#include "module/nandapi/NANDAPI.h"

#include <algorithm>
#include <bit>
#include <cstring>

using namespace platform;

namespace {

// Sends page data to the gang address and compares what the sockets deliver, in units of one or
// two bytes. The public methods only choose the unit size and pass on the register addresses;
// ForEachUnit walks the buffer, and CompareUnits builds the comparison on it. A plain compare
// merges the differing sockets into one mask, while CompareCountingBits also counts wrong bits per
// socket against an allowance. In each mask, bit s stands for socket index s, and lengths are
// counted in units, not bytes.
constexpr uint32_t FIRST_FAIL_COUNT_SHIFT = 24;

// Two-byte units take their first byte as the high half: 0x12, 0x34 becomes 0x1234.
template <uint32_t UNIT_BYTES>
uint16_t UnitAt(const uint8_t* bytes)
{
    if constexpr (UNIT_BYTES == 1)
        return bytes[0];
    else
        return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Calls visit(index, unit) in order. Every byte of a job comes through here, so memory is fetched
// four units at a time, and the callers keep their register addresses in locals.
template <uint32_t UNIT_BYTES, typename Visit>
void ForEachUnit(const uint8_t* data, uint32_t n, Visit visit)
{
    constexpr uint32_t GROUP = 4;
    uint32_t index = 0;
    // The index never passes n, so the unsigned subtraction cannot wrap. With n = 10 the groups
    // start at 0 and 4, and the last loop visits 8 and 9; with n = 0 neither loop runs.
    for (; n - index >= GROUP; index += GROUP) {
        uint8_t group[GROUP * UNIT_BYTES];
        // Copying into a local group puts no alignment demand on the caller's buffer.
        std::memcpy(group, data + index * UNIT_BYTES, sizeof group);
#pragma GCC unroll 4
        for (uint32_t k = 0; k < GROUP; ++k)
            visit(index + k, UnitAt<UNIT_BYTES>(group + k * UNIT_BYTES));
    }
    for (; index < n; ++index)
        visit(index, UnitAt<UNIT_BYTES>(data + index * UNIT_BYTES));
}

template <uint32_t UNIT_BYTES>
void WriteUnits(Address gang, const uint8_t* data, uint32_t n)
{
    ForEachUnit<UNIT_BYTES>(data, n, [gang](uint32_t, uint16_t unit) { Write16(gang, unit); });
}

// Calls differs(index, sockets) for each unit that some socket does not deliver.
template <uint32_t UNIT_BYTES, typename Differs>
void CompareUnits(Address compare, Address gang, const uint8_t* expected, uint32_t n,
                  Differs differs)
{
    ForEachUnit<UNIT_BYTES>(expected, n, [=](uint32_t index, uint16_t unit) {
        // The expected unit must be in the compare register before the gang address is read,
        // because that read answers with the mask of sockets that differ from it. All n units are
        // read, even after a mismatch.
        Write16(compare, unit);
        if (const uint16_t sockets = Read16(gang))
            differs(index, sockets);
    });
}

template <uint32_t UNIT_BYTES>
uint16_t DifferingSockets(Address compare, Address gang, const uint8_t* expected, uint32_t n)
{
    uint16_t differing = 0;
    CompareUnits<UNIT_BYTES>(compare, gang, expected, n,
                             [&differing](uint32_t, uint16_t sockets) { differing |= sockets; });
    return differing;
}

} // namespace

void NANDHardwareAPI::DataWriteBuff8(const uint8_t* data, uint32_t n)
{
    WriteUnits<1>(m_DATA_REG, data, n);
}

void NANDHardwareAPI::DataWriteBuff16(const uint8_t* data, uint32_t n)
{
    WriteUnits<2>(m_DATA_REG, data, n);
}

uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* expected, uint32_t n)
{
    return DifferingSockets<1>(m_COMPARE_REG, m_DATA_REG, expected, n);
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint8_t* expected, uint32_t n)
{
    return DifferingSockets<2>(m_COMPARE_REG, m_DATA_REG, expected, n);
}

template <uint32_t UNIT_BYTES>
uint16_t NANDHardwareAPI::CompareCountingBits(const uint8_t* expected, uint32_t n, int32_t allowed,
                                              uint32_t* firstFail, int32_t* counts)
{
    // 0xFF or 0xFFFF. It keeps the upper half of a 16-bit read out of the count when units are
    // single bytes.
    constexpr uint32_t UNIT_BITS = (1 << 8 * UNIT_BYTES) - 1;
    int32_t errors[MAX_SOCKET_NUM] = {};
    uint16_t failed = 0;

    const auto count = [&](uint32_t index, uint16_t sockets) {
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
            // A socket that has already failed is skipped, so its first failing unit stays
            // recorded and its count stops there.
            if ((((sockets & ~failed) >> socket) & 1) == 0)
                continue;
            // The visitor is given only the index and the mask, so the wanted unit is taken back
            // from the compare register, where CompareUnits has just put it. Wanted 0xF0 against
            // 0xF3 leaves 0x03, two wrong bits.
            const uint16_t wanted = Read16(m_COMPARE_REG);
            errors[socket] += std::popcount((wanted ^ ReadBack(socket)) & UNIT_BITS);
            if (errors[socket] <= allowed)
                continue;
            failed |= 1 << socket;
            // The unit index goes in the low 24 bits and the error count above it. With 4 bits
            // allowed and 3 already counted, 2 more at unit 0x210 give 0x05000210. Entries of
            // sockets that do not fail are left untouched.
            if (firstFail != nullptr)
                firstFail[socket] = index | errors[socket] << FIRST_FAIL_COUNT_SHIFT;
        }
    };
    CompareUnits<UNIT_BYTES>(m_COMPARE_REG, m_DATA_REG, expected, n, count);

    // Reports all sockets, including those within the allowance; for a failed one it is the total
    // at the unit that failed it.
    if (counts != nullptr)
        std::ranges::copy(errors, counts);
    return failed;
}

uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* expected, uint32_t n, int32_t allowed,
                                           uint32_t* firstFail, int32_t* counts)
{
    return CompareCountingBits<1>(expected, n, allowed, firstFail, counts);
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint8_t* expected, uint32_t n, int32_t allowed,
                                            uint32_t* firstFail)
{
    return CompareCountingBits<2>(expected, n, allowed, firstFail, nullptr);
}
