// Times a job that fills the device, for the first row of every scheme. None may take longer than
// one and a half times the skip scheme's, plus a second.
//
//     scheme_bench [ID...]
#include "tests/module/schemes/SchemeJob.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

using namespace site;

namespace {

constexpr uint32_t SKIP_SCHEME = 1;

// A row's image, with data in each further block of some ranges. Filling half a gigabyte page by
// page would take longer than the job, so those blocks are all the same.
class GrownImage final : public Image {
public:
    GrownImage(std::shared_ptr<const TestImage> own, const SchemeRow& row)
        : m_own(std::move(own)), m_size(m_own->Size()), m_filler(row.device.BlockBytes()),
          m_is_filler(row.device.blocks)
    {
        TestImage(row.device).Fill({0, 0}).Read(0, m_filler);
        for (const BlockRange& range : row.filled) {
            std::fill_n(m_is_filler.begin() + range.first, range.last + 1 - range.first, true);
            m_size = std::max(m_size, m_own->OffsetOf(range.last + 1));
        }
        for (const TestImage::Extent& extent : m_own->Written())
            m_is_filler.at(extent.offset / m_filler.size()) = false;
    }

    uint64_t Size() const override { return m_size; }

    void Read(uint64_t offset, std::span<uint8_t> out) const override
    {
        while (!out.empty()) {
            const uint64_t block = offset / m_filler.size();
            const size_t start = offset % m_filler.size();
            const auto piece = out.first(std::min(out.size(), m_filler.size() - start));
            if (block < m_is_filler.size() && m_is_filler[block])
                std::memcpy(piece.data(), &m_filler[start], piece.size());
            else
                m_own->Read(offset, piece);
            offset += piece.size();
            out = out.subspan(piece.size());
        }
    }

private:
    std::shared_ptr<const TestImage> m_own;
    uint64_t m_size;
    std::vector<uint8_t> m_filler;
    std::vector<bool> m_is_filler;
};

// Fifteen sixteenths of the device leave room for any scheme's reserve.
SchemeRow Grown(SchemeRow row)
{
    const BlockRange most = {0, row.device.blocks / 16 * 15 - 1};
    row.blocks.push_back(most);
    row.filled = {most};
    if (const auto grow = row.grow)
        grow(row);
    return row;
}

struct Timing {
    double seconds = 0;
    uint32_t blocks_written = 0;
    JobResult result;
};

Timing TimeOnce(const SchemeRow& row)
{
    const SchemeRow grown = Grown(row);
    SchemeRow sparse = grown;
    sparse.filled = {{0, 0}};
    SchemeSite site(sparse);
    site.firmware.image = std::make_shared<GrownImage>(site.image, grown);

    const auto start = std::chrono::steady_clock::now();
    const JobResult result = site.RunJob();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    const uint64_t pages = site.Part(0).Records().page_programs;
    return {taken.count(), static_cast<uint32_t>(pages / grown.device.pages_per_block), result};
}

// The best of up to three runs: another is made only while the time is over the limit.
Timing Time(const SchemeRow& row, double limit)
{
    Timing best = TimeOnce(row);
    for (int run = 1; run < 3 && best.seconds > limit; ++run)
        best.seconds = std::min(best.seconds, TimeOnce(row).seconds);
    return best;
}

bool Report(const SchemeRow& row, const Timing& timing, double limit)
{
    const bool passed = timing.result.Passed() == ALL_SOCKETS;
    const bool in_time = timing.seconds <= limit;
    std::printf("%-24s %6u %8.2f  %s\n", LabelOf(row).c_str(), timing.blocks_written,
                timing.seconds,
                !passed   ? "FAILED"
                : in_time ? "ok"
                          : "OVER");
    if (!passed)
        std::cout << timing.result << std::endl;
    return passed && in_time;
}

} // namespace

int main(int argc, char** argv)
{
    std::set<uint32_t> wanted;
    for (int i = 1; i < argc; ++i)
        wanted.insert(std::stoul(argv[i]));

    const double skip = Time(RowOf(SKIP_SCHEME), 0).seconds;
    const double limit = 1.5 * skip + 1;
    std::printf("the skip scheme: %.2f s; limit: %.2f s\n", skip, limit);
    std::printf("row                      blocks  seconds\n");

    bool all_well = true;
    std::set<uint32_t> done;
    for (const SchemeRow& row : AllRows()) {
        if ((wanted.empty() || wanted.contains(row.id)) && done.insert(row.id).second)
            all_well &= Report(row, Time(row, limit), limit);
    }
    return all_well ? 0 : 1;
}
