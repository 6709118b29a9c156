#include "module/bbm/Fields.h"

#include "module/frame/LM_Phapi.h"

#include <algorithm>
#include <cstring>

namespace {

ConstBytes AsBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

void PutLe(Bytes field, uint32_t value)
{
    for (uint8_t& byte : field) {
        byte = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

void PutBe(Bytes field, uint32_t value)
{
    PutLe(field, value);
    std::reverse(field.begin(), field.end());
}

uint32_t GetLe(ConstBytes field)
{
    uint32_t value = 0;
    for (size_t i = 0; i < field.size(); ++i)
        value |= uint32_t{field[i]} << (8 * i);
    return value;
}

uint32_t GetBe(ConstBytes field)
{
    uint32_t value = 0;
    for (const uint8_t byte : field)
        value = value << 8 | byte;
    return value;
}

void RequireInside(ConstBytes buffer, size_t offset, size_t size)
{
    if (offset > buffer.size() || size > buffer.size() - offset)
        ExcErrorMsg(ALG_ERROR_SETUP, ThisLine(), "Fields", "Field lies outside its buffer.");
}

} // namespace

Bytes Slice(Bytes buffer, size_t offset, size_t size)
{
    RequireInside(buffer, offset, size);
    return buffer.subspan(offset, size);
}

ConstBytes ConstSlice(ConstBytes buffer, size_t offset, size_t size)
{
    RequireInside(buffer, offset, size);
    return buffer.subspan(offset, size);
}

void PutU8(Bytes buffer, size_t offset, uint32_t value)
{
    PutLe(Slice(buffer, offset, 1), value);
}

void PutLe16(Bytes buffer, size_t offset, uint32_t value)
{
    PutLe(Slice(buffer, offset, 2), value);
}

void PutLe32(Bytes buffer, size_t offset, uint32_t value)
{
    PutLe(Slice(buffer, offset, 4), value);
}

void PutBe16(Bytes buffer, size_t offset, uint32_t value)
{
    PutBe(Slice(buffer, offset, 2), value);
}

void PutBe32(Bytes buffer, size_t offset, uint32_t value)
{
    PutBe(Slice(buffer, offset, 4), value);
}

void PutBytes(Bytes buffer, size_t offset, ConstBytes bytes)
{
    if (!bytes.empty())
        std::memmove(Slice(buffer, offset, bytes.size()).data(), bytes.data(), bytes.size());
}

void PutText(Bytes buffer, size_t offset, std::string_view text)
{
    PutBytes(buffer, offset, AsBytes(text));
}

uint8_t GetU8(ConstBytes buffer, size_t offset)
{
    return ConstSlice(buffer, offset, 1)[0];
}

uint16_t GetLe16(ConstBytes buffer, size_t offset)
{
    return static_cast<uint16_t>(GetLe(ConstSlice(buffer, offset, 2)));
}

uint32_t GetLe32(ConstBytes buffer, size_t offset)
{
    return GetLe(ConstSlice(buffer, offset, 4));
}

uint32_t GetBe32(ConstBytes buffer, size_t offset)
{
    return GetBe(ConstSlice(buffer, offset, 4));
}

bool HasText(ConstBytes buffer, size_t offset, std::string_view text)
{
    return std::ranges::equal(ConstSlice(buffer, offset, text.size()), AsBytes(text));
}

void FillBytes(Bytes buffer, uint8_t value)
{
    std::fill(buffer.begin(), buffer.end(), value);
}

// Bytes that equal their successors are all alike, and memcmp is the quickest way to ask that.
bool IsBlank(ConstBytes bytes)
{
    return bytes.empty() || (bytes[0] == ERASED_BYTE &&
                             std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

uint32_t SumOfLe32(ConstBytes words)
{
    uint32_t sum = 0;
    for (size_t at = 0; at < words.size(); at += sizeof sum)
        sum += GetLe32(words, at);
    return sum;
}

void SwapBytePairs(Bytes buffer)
{
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}
