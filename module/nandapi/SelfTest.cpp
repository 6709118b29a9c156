// The tests of the registers and the block RAM. Page data and expected data pass through the same
// cells, so a verify would not notice a bad one.
#include "module/nandapi/NANDAPI.h"

#include "module/frame/FirmwareBuffer.h"
#include "module/frame/LM_Phapi.h"
#include "module/frame/Text.h"
#include "module/nandapi/Registers.h"
#include "platform/console.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

using namespace nandapi;
using namespace platform;

namespace {

// Each pass calls TryPatterns once per window, so a full test makes 4000 write-and-read rounds
// over the register list.
constexpr uint32_t REGISTER_PASSES = 1000;
// A window is a run of consecutive patterns, one per register, and each starts an entry later than
// the one before. With seven registers the last window reads entries 3 to 9 of m_TestPatterns. Its
// twelve entries have room for nine registers; a tenth would read past the end.
constexpr uint32_t PATTERN_WINDOWS = 4;

struct TestedRegister {
    Address address;
    // Bits that are clear here are written with the pattern but ignored on the way back: with
    // 0x00FF the upper byte may read as anything.
    uint16_t bits = 0xFFFF;
    uint16_t saved = 0;
};

// Answers the number, from 1, of the last register that lost its pattern; else 0.
int TryPatterns(std::span<const TestedRegister> registers, const uint16_t* patterns)
{
    // All registers are written before the first is read, so a write that disturbs an earlier
    // register shows.
    for (size_t k = 0; k < registers.size(); ++k)
        Write16(registers[k].address, patterns[k]);

    int code = 0;
    for (size_t k = 0; k < registers.size(); ++k) {
        if (((Read16(registers[k].address) ^ patterns[k]) & registers[k].bits) != 0)
            code = static_cast<int>(k) + 1;
    }
    return code;
}

constexpr uint32_t BRAM_WORDS = 2048;
constexpr uint32_t SM_ADDRESS_RAM_WORDS = 16;
constexpr uint32_t PAGE_RAM_WORDS = TW_PAGE_RAM_SIZE / WORD_BYTES;
constexpr uint32_t ADDRESS_PASSES = 1000;
constexpr uint32_t DATA_PASSES = 100;
// The smaller buffer has exactly this many words, so TestData can vary them on either kind of
// engine. The last 512 of the page RAM's 4608 words keep their fixed patterns in every pass.
constexpr uint32_t VARIED_WORDS = 2 * BRAM_WORDS;
constexpr uint32_t DATA_PATTERNS[] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                      0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};

// A block RAM, the words that it is tested with, and the code that names its failure.
struct Region {
    Address address;
    // A view into the caller's buffer, not a copy: a change to the buffer alters both what Store
    // writes and what HoldsItsWords expects.
    std::span<uint32_t> words; // in the bus's byte order; none if the engine lacks this RAM
    int code;
};
using Regions = std::initializer_list<Region>;

// Between a number and its big-endian image, either way.
constexpr uint32_t BusOrder(uint32_t word)
{
    return std::endian::native == std::endian::big ? word : __builtin_bswap32(word);
}

void Store(Regions regions)
{
    for (const Region& region : regions) {
        if (!region.words.empty())
            WriteWords(region.address, reinterpret_cast<const uint8_t*>(region.words.data()),
                       region.words.size());
    }
}

// A region without words passes, since the loop never runs.
bool HoldsItsWords(const Region& region)
{
    constexpr size_t CHUNK_WORDS = 64;
    uint8_t chunk[CHUNK_WORDS * WORD_BYTES];
    for (size_t at = 0; at < region.words.size(); at += CHUNK_WORDS) {
        // The 16-word address RAM is read as one short chunk, the page RAM as 72 full ones.
        const size_t words = std::min(CHUNK_WORDS, region.words.size() - at);
        ReadWords(static_cast<Address>(region.address + at * WORD_BYTES), chunk, words);
        if (std::memcmp(chunk, &region.words[at], words * WORD_BYTES) != 0)
            return false;
    }
    return true;
}

// All are written before any is read, so that RAMs which overlap show.
int StoreAndCheck(Regions regions)
{
    Store(regions);
    for (const Region& region : regions) {
        if (!HoldsItsWords(region))
            return region.code;
    }
    return 0;
}

// Word i gets i * step: a step of 3 gives 0, 3, 6. With any step but 0 the words all differ, so a
// cell reached through a wrong address holds another word's value.
void FillWithMultiples(std::span<uint32_t> words, uint32_t step)
{
    uint32_t value = 0;
    for (uint32_t& word : words) {
        word = BusOrder(value);
        value += step;
    }
}

int TestAddressing(Regions regions)
{
    for (uint32_t pass = 0; pass < ADDRESS_PASSES; ++pass) {
        // Each region gets the next step, so on pass 3 word 5 holds 15 in the first RAM and 20 in
        // the second. The largest product, 4607 * 999, stays below 2^23; the bits above are left
        // to TestData.
        uint32_t step = pass;
        for (const Region& region : regions)
            FillWithMultiples(region.words, step++);
        if (const int code = StoreAndCheck(regions))
            return code;
    }
    return 0;
}

// The regions' words lie in `buffer`.
int TestData(Regions regions, std::span<uint32_t> buffer)
{
    for (size_t at = 0; at < buffer.size(); ++at)
        buffer[at] = BusOrder(DATA_PATTERNS[at % std::size(DATA_PATTERNS)]);

    for (uint32_t pass = 0; pass < DATA_PASSES; ++pass) {
        if (const int code = StoreAndCheck(regions))
            return code;
        // The change comes after the check, so the first pass tests the plain patterns. It is
        // added to the number, not to its bus image, hence the swap there and back, and wraps at
        // 32 bits: adding 1 turns 0xFFFFFFFF into 0.
        const auto change = static_cast<uint32_t>(std::rand());
        for (uint32_t& word : buffer.first(VARIED_WORDS))
            word = BusOrder(BusOrder(word) + change);
    }
    return 0;
}

} // namespace

void NANDHardwareAPI::FPGARegisterTest()
{
    dbgprintf("FPGARegisterTest\n");
    TestedRegister registers[] = {
        {m_COMPARE_REG},     {m_DUT_DATA_REG[0]}, {m_DUT_DATA_REG[1]},      {m_DUT_DATA_REG[2]},
        {m_DUT_DATA_REG[3]}, {m_DUT_DATA_EN_REG}, {m_AUX_CTRL_REG, 0x00FF},
    };
    for (TestedRegister& tested : registers)
        tested.saved = Read16(tested.address);

    int code = 0;
    // A failure does not end the passes, and code keeps the latest one. Code 6, for example, is
    // m_DUT_DATA_EN_REG, the sixth in the list.
    for (uint32_t pass = 0; pass < REGISTER_PASSES; ++pass) {
        for (uint32_t start = 0; start < PATTERN_WINDOWS; ++start) {
            if (const int failed = TryPatterns(registers, m_TestPatterns + start))
                code = failed;
        }
        // The last entry stays as it is. The others wrap at 16 bits; after a whole test 0x1234 has
        // become 0x161C.
        for (uint16_t& pattern : std::span(m_TestPatterns, std::size(m_TestPatterns) - 1))
            ++pattern;
    }

    // The old values go back before the error is raised, so a failed test leaves the settings in
    // place too.
    for (const TestedRegister& tested : registers)
        Write16(tested.address, tested.saved);
    if (code != 0)
        ExcErrorMsg(ALG_ERROR_ASSERT, FrozenLine(2251), SOURCE,
                    Text("FPGARegisterTest failed - code %d\n", code));
    FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM()
{
    dbgprintf("FPGATest_BRAM\n");
    const bool page_ram = m_TwRevision != 0;
    const FirmwareBuffer<uint32_t> buffer(*m_FlashAPI_p,
                                          page_ram ? PAGE_RAM_WORDS : 2 * BRAM_WORDS);
    if (!buffer)
        ExcErrorMsg(ALG_ERROR_SETUP, FrozenLine(2270), SOURCE, "FPGATest_BRAM: not enough memory");

    const std::span<uint32_t> all = buffer.span();
    const auto first = page_ram ? all : all.first(BRAM_WORDS);
    // The address RAM shares the first 16 words of the buffer with the first block RAM, so it
    // needs no space of its own.
    const auto addresses = all.first(SM_ADDRESS_RAM_WORDS);
    const auto second = all.subspan(BRAM_WORDS, HasSecondBlockRam() ? BRAM_WORDS : 0);
    const Regions every_ram = {
        {m_FPGA_BRAM_p, first, 50}, {m_SM_ADDR_p, addresses, 51}, {m_FPGA_BRAM3_p, second, 52}};

    // Code 2 has two meanings: the page RAM on a Turbo-Weave engine, the second block RAM on the
    // others.
    int code = page_ram ? TestAddressing({{m_FPGA_BRAM_p, first, 2}})
                        : TestAddressing({{m_FPGA_BRAM_p, first, 1}, {m_FPGA_BRAM3_p, second, 2}});
    if (code == 0)
        code = page_ram ? TestData({{m_FPGA_BRAM_p, first, 3}}, all) : TestData(every_ram, all);

    // Every region views this buffer, so one fill is enough for Store to clear the RAMs, and it
    // does so before a failure is raised.
    buffer.Fill(0);
    Store(every_ram);
    if (code != 0)
        ExcErrorMsg(ALG_ERROR_ASSERT, FrozenLine(2430), SOURCE,
                    Text("Reset to solve: BRAM failed - code %d", code));
}
