// How each controller cuts its bytes into symbols, and packs the parity symbols into bytes.
#include "module/ecc/ReedSolomonCodes.h"

#include "module/ecc/ReedSolomon.h"

#include <utility>

namespace ecc {
namespace {

constexpr GaloisField GF9(0x211);
constexpr GaloisField GF10(0x409);

constexpr ReedSolomonEncoder NFC(GF9, 1, 8);
constexpr ReedSolomonEncoder GF10_8_ROOTS(GF10, 1, 8);
constexpr ReedSolomonEncoder PANTECH(GF10, 0, 6);

enum class SymbolOrder { HIGHEST_FIRST, LOWEST_FIRST };

// The parity as a stream of bits that takes each symbol and fills each byte from bit 0. Bits that
// the parity leaves over are the first, and 0.
template <size_t N>
Code<N> Packed(const ReedSolomonEncoder& encoder, SymbolOrder order)
{
    const unsigned symbols = encoder.ParitySymbols();
    Code<N> code{};
    size_t position = 8 * N - symbols * encoder.SymbolBits();
    for (unsigned i = 0; i < symbols; ++i) {
        const uint32_t symbol =
            encoder.Parity(order == SymbolOrder::LOWEST_FIRST ? i : symbols - 1 - i);
        for (unsigned bit = 0; bit < encoder.SymbolBits(); ++bit, ++position)
            code[position / 8] |= (symbol >> bit & 1) << position % 8;
    }
    return code;
}

} // namespace

Code<9> calc_ecc(const uint8_t* data)
{
    constexpr unsigned SYMBOL_BITS = NFC.SymbolBits();
    ReedSolomonEncoder encoder = NFC;
    uint32_t pending = 0;
    unsigned pending_bits = 0;
    for (size_t i = 0; i < NFC_COVERED_BYTES; ++i) {
        pending |= (data[i] ^ 0xFF) << pending_bits;
        pending_bits += 8;
        if (pending_bits >= SYMBOL_BITS) {
            encoder.AddSymbol(pending & LowBits(SYMBOL_BITS));
            pending >>= SYMBOL_BITS;
            pending_bits -= SYMBOL_BITS;
        }
    }
    encoder.AddSymbol(pending); // three bits, and zeros above them

    Code<9> code = Packed<9>(encoder, SymbolOrder::HIGHEST_FIRST);
    for (uint8_t& byte : code)
        byte ^= 0xFF;
    return code;
}

Code<10> MixedStyleRsEcc(const uint8_t* sector)
{
    ReedSolomonEncoder encoder = GF10_8_ROOTS;
    for (size_t i = 0; i < SECTOR_BYTES; ++i)
        encoder.AddSymbol(sector[i]);
    return Packed<10>(encoder, SymbolOrder::LOWEST_FIRST);
}

Code<10> WordRsEcc(const uint8_t* data)
{
    ReedSolomonEncoder encoder = GF10_8_ROOTS;
    for (size_t i = 0; i < WORD_RS_COVERED_BYTES; ++i)
        encoder.AddSymbol(data[i ^ 1]);

    Code<10> code = Reversed(Packed<10>(encoder, SymbolOrder::LOWEST_FIRST));
    for (size_t i = 0; i < code.size(); i += 2)
        std::swap(code[i], code[i + 1]);
    return code;
}

void shm_gen_ecc520(const uint8_t* in, uint8_t* out)
{
    shm_gen_ecc520(in, in + SECTOR_BYTES, out);
}

void shm_gen_ecc520(const uint8_t* sector, const uint8_t* tail, uint8_t* out)
{
    // This controller numbers the bits of bytes and symbols from the other end. The sector is
    // whole 32-bit groups, so no group has bytes of both pieces.
    static_assert(SECTOR_BYTES % 4 == 0);
    ReedSolomonEncoder encoder = PANTECH;
    for (size_t i = 0; i < SHM_UNIT_BYTES; ++i) {
        out[i] = i < SECTOR_BYTES ? sector[i ^ 3] : tail[(i - SECTOR_BYTES) ^ 3];
        encoder.AddSymbol(ReverseBits(out[i], PANTECH.SymbolBits()));
    }
    uint8_t* parity = out + SHM_UNIT_BYTES;
    for (uint8_t byte : Packed<8>(encoder, SymbolOrder::HIGHEST_FIRST))
        *parity++ = ReverseBits(byte, 8);
}

} // namespace ecc
