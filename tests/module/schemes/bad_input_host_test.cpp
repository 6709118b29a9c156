// Whatever a job is given, it ends with a verdict or with one of the module's errors. Each seed
// spoils one thing of a row: a setting, a table in the image, the bad blocks, or the firmware's
// answer to one request for memory. The sanitizers watch for overruns, and the site for leaks.
//
// BAD_INPUT_SEEDS is the number of seeds for each row ("200"), or a range of them ("17-17").
#include "tests/module/schemes/SchemeJob.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <set>

using namespace site;
using namespace testing;

namespace {

constexpr uint32_t USUAL_SEEDS = 8;

// Of processor time. A spoilt setting may select the whole device, in the slowest build.
constexpr double PROMPT_SECONDS = 60;

const Operations EVERY_PATH = {Operation::Erase, Operation::BlankCheck, Operation::Program,
                               Operation::Verify, Operation::Read};

// What a row's sound job asks of the firmware, and so what there is to spoil.
struct Appetite {
    explicit Appetite(const SchemeRow& row)
    {
        SchemeSite site(row);
        site.firmware.on_setting_asked = [&](std::string_view name) { settings.emplace(name); };
        site.RunJob(EVERY_PATH);
        buffers = site.firmware.buffer_requests;
        settings.erase(SCHEME_SETTING);

        TestImage tables_alone(row.device);
        if (row.image)
            row.image(tables_alone);
        tables = tables_alone.Written();
    }

    std::set<std::string> settings;
    uint32_t buffers = 0;
    std::vector<TestImage::Extent> tables;
};

// Each step spoils the site, and answers what it has done.
class Spoiler {
public:
    Spoiler(const SchemeRow& row, const Appetite& appetite, const Appetite& common, uint32_t seed)
        : m_row(row), m_appetite(appetite), m_common(common), m_seed(seed),
          m_random(row.id << 16 ^ seed)
    {}

    Engine PickEngine()
    {
        return Pick<Engine>({Engine::Sequencer, Engine::Sequencer, Engine::Sequencer,
                             Engine::Sequencer, Engine::Stream, Engine::Cpu});
    }

    std::string Spoil(SchemeSite& site)
    {
        switch (m_seed % 8) {
        case 0:
            return RefuseBuffer(site);
        case 1:
        case 2:
            return ChangeBadBlocks(site);
        case 3:
        case 4:
            return m_appetite.tables.empty() ? ChangeSetting(site) : ChangeTable(site);
        default:
            return ChangeSetting(site);
        }
    }

private:
    uint32_t Below(size_t limit) { return static_cast<uint32_t>(m_random() % limit); }

    template <typename T>
    T Pick(const std::vector<T>& choices)
    {
        return choices[Below(choices.size())];
    }

    uint32_t HostileNumber()
    {
        const uint32_t blocks = m_row.device.blocks;
        return Pick<uint32_t>({0, 1, 2, blocks - 1, blocks, blocks + 1, 0x7FFFFFFF, 0xFFFFFFFF});
    }

    std::string RefuseBuffer(SchemeSite& site)
    {
        site.firmware.faults.refused_buffer = 1 + Below(m_appetite.buffers);
        return "buffer " + std::to_string(site.firmware.faults.refused_buffer) + " refused";
    }

    // Most of the settings asked for are the algorithm's, or belong to unused partitions. So the
    // ones that shape this job get half of the chances, and the scheme's own a quarter.
    std::string PickSetting()
    {
        std::vector<std::string> shaping = {"BB: max allowed"};
        for (const auto& [name, setting] : m_row.settings) {
            if (setting.value != Setting(UINT32_MAX).value && setting.value != Setting(0).value)
                shaping.push_back(name);
        }
        std::vector<std::string> own = {"BB: mark position"};
        std::ranges::set_difference(m_appetite.settings, m_common.settings,
                                    std::back_inserter(own));
        const std::vector<std::string> all(m_appetite.settings.begin(), m_appetite.settings.end());
        return Pick(Pick<std::vector<std::string>>({shaping, shaping, own, all}));
    }

    std::string ChangeSetting(SchemeSite& site)
    {
        const std::string name = PickSetting();
        if (Below(8) == 0 && site.firmware.settings.erase(name) != 0)
            return '"' + name + "\" absent";
        const uint32_t value = HostileNumber();
        site.firmware.settings[name] = value;
        return '"' + name + "\" = " + std::to_string(value);
    }

    // A table that was put as a whole page has its fields near the start.
    std::string ChangeTable(SchemeSite& site)
    {
        const TestImage::Extent table = Pick(m_appetite.tables);
        const uint32_t width = Pick<uint32_t>({1, 2, 4, 4});
        const size_t reach = std::min(table.bytes, Pick<size_t>({32, 256, table.bytes}));
        const uint64_t offset = table.offset + Below(reach) / width * width;

        const uint32_t value = HostileNumber();
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < width; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
        if (Below(4) == 0)
            std::ranges::reverse(bytes);

        const uint32_t block_bytes = m_row.device.BlockBytes();
        site.image->Put(offset / block_bytes, 0, offset % block_bytes, bytes);
        return "image bytes at " + std::to_string(offset) + " = " + PrintToString(bytes);
    }

    BlockList HostileBadBlocks()
    {
        const uint32_t blocks = m_row.device.blocks;
        const uint32_t limit = m_row.device.max_bad;
        const uint32_t count =
            std::clamp(Pick<uint32_t>({1, 2, 3, 8, limit - 1, limit, limit + 1}), 1u, blocks - 1);
        const uint32_t highest = blocks - count;

        const BlockRange selected = Pick(m_row.blocks);
        const uint32_t in_the_way = selected.first + Below(selected.last + 1 - selected.first);
        const uint32_t near_the_top = highest - Below(std::min(highest, 2 * limit + 2));
        const uint32_t first =
            Pick<uint32_t>({0, 1, highest, near_the_top, in_the_way, Below(highest)});
        return BlockRun(std::min(first, highest), count);
    }

    std::string ChangeBadBlocks(SchemeSite& site)
    {
        BadBlockPatterns patterns = m_row.bad_blocks;
        const BlockList hostile = HostileBadBlocks();
        const bool everywhere = Below(4) == 0;
        if (everywhere)
            std::ranges::fill(patterns, hostile);
        else
            patterns[Below(patterns.size())] = hostile;
        site.InsertParts(patterns);
        return "blocks " + std::to_string(hostile.front()) + '-' + std::to_string(hostile.back()) +
               (everywhere ? " bad in all parts" : " bad in one part");
    }

    const SchemeRow& m_row;
    const Appetite& m_appetite;
    const Appetite& m_common; // to all schemes
    uint32_t m_seed;
    std::mt19937 m_random;
};

std::pair<uint32_t, uint32_t> FirstAndLastSeed()
{
    uint32_t first = USUAL_SEEDS;
    uint32_t last = 0;
    const char* const given = std::getenv("BAD_INPUT_SEEDS");
    if (given != nullptr && std::sscanf(given, "%u-%u", &first, &last) == 2)
        return {first, last};
    return {0, first - 1};
}

void ExpectSoundEnd(const SchemeSite& site)
{
    const JobResult result = site.Result();
    if (result.error) {
        EXPECT_THAT(result.error->code, AnyOf(32, 40, 41, 545, 552, 553)) << result;
    }
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        EXPECT_TRUE(result.error || result.verdicts[socket].state != Verdict::Incomplete);
        EXPECT_THAT(site.Part(socket).Records().rows_out_of_range, IsEmpty());
    }
}

using BadInput = TestWithParam<SchemeRow>;

TEST_P(BadInput, EndsWithAVerdictOrAnError)
{
    const SchemeRow& row = GetParam();
    const Appetite appetite(row);
    const Appetite common(RowOf(1));
    const auto [first, last] = FirstAndLastSeed();
    for (uint32_t seed = first; seed <= last; ++seed) {
        Spoiler spoiler(row, appetite, common, seed);
        SchemeSite site(row, spoiler.PickEngine());

        // Printed first, so that a crash or a hang shows what it was given.
        std::printf("seed %u: %s: ", seed, spoiler.Spoil(site).c_str());
        std::fflush(stdout);
        const std::clock_t start = std::clock();
        const JobResult result = site.RunJob(EVERY_PATH);
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        std::printf("%s (%.1f s)\n",
                    result.error                     ? ToString(*result.error).c_str()
                    : result.Passed() == ALL_SOCKETS ? "all pass"
                                                     : "some fail",
                    seconds);

        ExpectSoundEnd(site);
        EXPECT_LT(seconds, PROMPT_SECONDS);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ValuesIn(AllRows()), PrintToStringParamName());

} // namespace
