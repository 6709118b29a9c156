// Inputs for the tests of the codes, and bytes as text for their expectations.
#pragma once

#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace samples {

using Data = std::vector<uint8_t>;

inline Data Zeros(size_t size)
{
    return Data(size, 0x00);
}

inline Data Erased(size_t size)
{
    return Data(size, 0xFF);
}

inline Data With(Data data, size_t index, uint8_t value)
{
    data.at(index) = value;
    return data;
}

// 0, 1, ... 255, 0, 1, ...
inline Data Counting(size_t size)
{
    Data data(size);
    std::iota(data.begin(), data.end(), uint8_t{0});
    return data;
}

inline Data Noise(size_t size, unsigned seed = 1)
{
    std::mt19937 random(seed);
    Data data(size);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random());
    return data;
}

inline Data Joined(Data first, std::span<const uint8_t> second)
{
    for (uint8_t byte : second)
        first.push_back(byte);
    return first;
}

// The bytes of every group of 2 or 4 in reverse.
inline Data GroupsReversed(const Data& data, size_t group)
{
    Data reversed(data.size());
    for (size_t i = 0; i < data.size(); ++i)
        reversed[i] = data.at(i - i % group + group - 1 - i % group);
    return reversed;
}

// "0A DD C5"
inline std::string Hex(std::span<const uint8_t> bytes)
{
    std::string text;
    for (uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, text.empty() ? "%02X" : " %02X", byte);
        text += digits;
    }
    return text;
}

} // namespace samples
