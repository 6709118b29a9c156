#include "module/schemes/mpf/MixedStylePartitions.h"

namespace {

constexpr uint32_t MAX_PARTITIONS = 16;
constexpr uint32_t NOT_SET = 0xFFFFFFFF;

// A field of the attribute is not set when all its bits are.
constexpr uint32_t ATTRIBUTE_STYLE = 0x7F;
constexpr uint32_t ATTRIBUTE_NO_PADDING = 0x80;
constexpr uint32_t ATTRIBUTE_LOW_BYTE = ATTRIBUTE_STYLE | ATTRIBUTE_NO_PADDING;
constexpr uint32_t ATTRIBUTE_BUDGET_SHIFT = 16;
constexpr uint32_t ATTRIBUTE_NO_BUDGET = NOT_SET >> ATTRIBUTE_BUDGET_SHIFT;

// Boot copies need one good block, a map two.
uint32_t UsualBudget(const MixedStylePartition& partition)
{
    if (partition.style == MixedStylePartition::ONE_TO_ONE)
        return partition.Size() - 1;
    if (partition.style == MixedStylePartition::MAP_ONE_TO_ONE)
        return std::max(partition.Size(), 2u) - 2;
    return partition.Reserve();
}

MixedStylePartition ReadPartition(const SchemeKit& scheme, uint32_t number)
{
    const auto setting = [&](const char* name, uint32_t preset = NOT_SET) {
        return scheme.Setting(Text(name, number + 1), preset);
    };
    MixedStylePartition partition;
    partition.number = number;
    partition.start = partition.data_file_start = setting("QMP Partition %d Start");
    partition.end = setting("QMP Partition %d End");
    partition.length = setting("QMP Partition %d Length", 0);

    const uint32_t style = setting("QMP Partition %d Style");
    const uint32_t attribute = setting("QMP Partition %d Attribute");
    if (style != NOT_SET) {
        partition.style = style;
    } else if ((attribute & ATTRIBUTE_LOW_BYTE) != ATTRIBUTE_LOW_BYTE) {
        partition.style = attribute & ATTRIBUTE_STYLE;
        partition.no_padding = (attribute & ATTRIBUTE_NO_PADDING) != 0;
    }

    const uint32_t budget = attribute >> ATTRIBUTE_BUDGET_SHIFT;
    partition.max_bad = setting("QMP Partition %d maxBB");
    if (partition.max_bad == NOT_SET)
        partition.max_bad = budget != ATTRIBUTE_NO_BUDGET ? budget : UsualBudget(partition);
    return partition;
}

bool IsPartitionUsed(const Partition& partition)
{
    return partition.start != NOT_SET && partition.end != NOT_SET && partition.length != 0 &&
           partition.length != NOT_SET;
}

// Too great a Length does no harm where nothing depends on the reserve.
void Check(const SchemeKit& scheme, const MixedStylePartition& partition)
{
    constexpr PartitionRules RULES;
    const bool needs_reserve = !partition.IsOneToOne() || partition.no_padding;
    scheme.Require(partition.end < scheme.DeviceBlocks(), PartitionTable::END_PAST_DEVICE);
    scheme.Require(partition.start <= partition.end, RULES.bad_start);
    scheme.Require(partition.length <= partition.Size() || !needs_reserve, RULES.bad_length);
}

void Post(const SchemeKit& scheme, const MixedStylePartition& partition)
{
    Text line("Partition#%d: ", partition.number);
    line.Append("start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) ", partition.start,
                partition.end, partition.length, partition.data_file_start);
    if (partition.no_padding)
        line.Append("NO PADDING ");
    line.Append("style = 0x%X, maxBB = #%d [IN BLOCK]\n", partition.style, partition.max_bad);
    scheme.Log("%s", line.c_str());
}

} // namespace

MixedStylePartitions::MixedStylePartitions(const SchemeKit& scheme)
    : m_partitions(scheme.Allocate<MixedStylePartition>(MAX_PARTITIONS))
{
    for (uint32_t number = 0; number < MAX_PARTITIONS; ++number) {
        const MixedStylePartition partition = ReadPartition(scheme, number);
        if (!IsPartitionUsed(partition))
            continue;
        Check(scheme, partition);
        m_partitions[m_used++] = partition;
    }
    DropPadding(scheme);

    for (const MixedStylePartition& partition : All())
        Post(scheme, partition);
    scheme.Log(
        "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");
}

void MixedStylePartitions::DropPadding(const SchemeKit& scheme) const
{
    for (const MixedStylePartition& unpadded : All()) {
        for (MixedStylePartition& later : All()) {
            if (!unpadded.no_padding || later.start <= unpadded.start)
                continue;
            scheme.Require(later.data_file_start >= unpadded.Reserve(), PartitionRules().overlap);
            later.data_file_start -= unpadded.Reserve();
        }
    }
}

const MixedStylePartition* MixedStylePartitions::FindPartition(uint32_t block) const
{
    // Before the partition's data the difference wraps.
    for (const MixedStylePartition& partition : All()) {
        if (block - partition.FirstImageBlock() < partition.DataBlocks())
            return &partition;
    }
    return nullptr;
}

const MixedStylePartition* MixedStylePartitions::FirstWithMap() const
{
    const auto found = std::ranges::find_if(All(), &MixedStylePartition::HoldsMap);
    return found != All().end() ? &*found : nullptr;
}
