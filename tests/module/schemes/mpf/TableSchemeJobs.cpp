/*
 * Prepares what tests of partition schemes start from. Two builders turn short lists of partitions
 * into numbered settings, and a third function lays a partition table over block 0 of an image.
 * The last one belongs between two jobs: it moves table pages that the first has programmed onto
 * new parts, for the second to read.
 */
#include "tests/module/schemes/mpf/TableSchemeJobs.h"

Settings MixedStyleSettings(const std::vector<MixedPartition>& partitions)
{
    Settings settings;
    // These names count from 1, while the MBBS names below count from 0.
    for (int number = 1; const MixedPartition& partition : partitions) {
        const std::string name = "QMP Partition " + std::to_string(number++);
        settings[name + " Start"] = partition.start;
        settings[name + " End"] = partition.end;
        settings[name + " Length"] = partition.length;
        settings[name + " Style"] = partition.style;
    }
    return settings;
}

Settings MbbsSettings(const std::vector<MbbsPartition>& partitions)
{
    Settings settings;
    for (int number = 0; const MbbsPartition& partition : partitions) {
        const std::string name = "ALG_MBBS: Partition " + std::to_string(number++);
        settings[name + " Start"] = partition.start;
        settings[name + " Length"] = partition.length;
        settings[name + " Size"] = partition.size;
    }
    return settings;
}

void PutUbiHeader(TestImage& image, const std::vector<UbiPartition>& partitions)
{
    const auto put = [&](uint32_t offset, uint32_t value) {
        for (uint32_t byte = 0; byte < 4; ++byte)
            image.Put(0, 0, offset + byte, PageBytes{static_cast<uint8_t>(value >> 8 * byte)});
    };
    // Must come first, as it clears the area that the writes below fill only in places: 16-byte
    // records from 512 and flags from 752, which leaves room for 15 records.
    image.Put(0, 0, 0, PageBytes(768, 0));
    put(4, partitions.size());
    for (uint32_t n = 0; const UbiPartition& partition : partitions) {
        put(512 + 16 * n, partition.data_start);
        put(516 + 16 * n, partition.data_blocks);
        put(520 + 16 * n, partition.start);
        put(524 + 16 * n, partition.size);
        image.Put(0, 0, 752 + n, PageBytes{partition.is_ubi});
        image.Put(0, n + 1, 0, PageBytes{static_cast<uint8_t>(0xA0 + n)});
        ++n;
    }
}

void CopyTablesOntoFlawlessParts(SchemeSite& site, uint32_t first, uint32_t last, uint32_t pages)
{
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        // Keeps the old part alive until its pages are copied, since the new one takes over the
        // socket.
        const auto programmed = site.TakeOut(socket);
        site.Insert(socket, site.device.Part());
        for (uint32_t block = first; block <= last; ++block) {
            for (uint32_t page = 0; page < pages; ++page)
                site.Part(socket).LoadPage(block, page, programmed->Page(block, page));
        }
    }
}
