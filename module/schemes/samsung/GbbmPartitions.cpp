// Reads the partition settings of the GBBM 2.2 and XSR schemes, and writes their table.
#include "module/schemes/samsung/GbbmPartitions.h"

#include "platform/console.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

constexpr size_t VERSION_OFFSET = 8;
constexpr uint32_t TABLE_VERSION = 0x00011000;

} // namespace

// The four settings in this order, the names formatted one at a time, so that only one lies on
// the stack. A missing one raises 553 when the entry is required; otherwise it ends the reading,
// and the entry is not counted.
std::optional<GbbmPartitions::Entry> GbbmPartitions::ReadEntry(uint32_t index, bool required) const
{
    static constexpr const char* NAMES[] = {"Partition %d ID", "Partition %d Attribute",
                                            "Partition %d Start", "Partition %d Length"};
    const uint32_t number = index + 1;
    Entry entry;
    uint32_t* const fields[] = {&entry.id, &entry.attribute, &entry.start, &entry.length};
    for (size_t field = 0; field < std::size(NAMES); ++field) {
        const Text name(NAMES[field], number);
        const std::optional<uint32_t> value =
            required ? m_scheme.RequiredSetting(name) : m_scheme.FindSetting(name);
        if (!value)
            return std::nullopt;
        *fields[field] = *value;
    }
    return entry;
}

void GbbmPartitions::ReadCounted()
{
    const uint32_t count = m_scheme.RequiredSetting("NumOfPartEntry");
    m_scheme.Require(count <= MAX_ENTRIES, "NumOfPartEntry is over range!");
    for (uint32_t index = 0; index < count; ++index)
        m_entries[index] = *ReadEntry(index, /*required*/ true);
    m_partition_num = count;
}

void GbbmPartitions::ReadUntilMissing(bool trace)
{
    uint32_t count = 0;
    for (; count < MAX_ENTRIES; ++count) {
        const std::optional<Entry> entry = ReadEntry(count, /*required*/ false);
        if (!entry) {
            PostEndOfList(count);
            break;
        }
        m_entries[count] = *entry;
        if (trace)
            dbgprintf(
                "m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
                count, entry->id, entry->attribute, entry->start, entry->length);
    }

    // One partition may start at 0. Any other that does is taken for an unused one at the end.
    const auto placed = static_cast<uint32_t>(std::count_if(
        m_entries, m_entries + count, [](const Entry& entry) { return entry.start != 0; }));
    m_partition_num = std::min(1 + placed, count);
    dbgprintf("m_partition_num = %d\n", m_partition_num);
}

void GbbmPartitions::PostEndOfList(uint32_t count) const
{
    const Entry last = count == 0 ? Entry{} : m_entries[count - 1];
    m_scheme.Log("Partition info number is %d \n", count);
    m_scheme.Log(
        "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
        count, last.id, last.attribute, last.start, last.length);
}

void GbbmPartitions::ReadUnit()
{
    const bool in_bytes = m_scheme.RequiredSetting("Partition Table Format start size") != 0;
    m_units_per_block = in_bytes ? m_scheme.BlockMainBytes() : 1;
}

void GbbmPartitions::Write(Bytes sector, std::string_view signature) const
{
    size_t at = VERSION_OFFSET;
    const auto append = [&](std::initializer_list<uint32_t> fields) {
        for (const uint32_t field : fields) {
            PutLe32(sector, at, field);
            at += sizeof field;
        }
    };

    PutText(sector, 0, signature);
    append({TABLE_VERSION, m_partition_num});
    for (const Entry& entry : std::span(m_entries, m_partition_num))
        append({entry.id, entry.attribute, entry.start / m_units_per_block,
                entry.length / m_units_per_block});
}
