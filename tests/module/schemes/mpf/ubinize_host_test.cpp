// The erase-counter headers that the IP8855E scheme generates, against those of mtd-utils.
#include "tests/module/schemes/mpf/TableSchemeJobs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr uint32_t MAIN_BYTES = 2048;

// The first page of a UBI image with one empty volume; nothing when ubinize fails.
PageBytes FirstPageByUbinize(uint32_t sequence)
{
    std::string folder = testing::TempDir() + "ubinizeXXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return {};
    std::ofstream(folder + "/ubi.ini")
        << "[data]\nmode=ubi\nvol_id=0\nvol_size=1MiB\nvol_type=dynamic\nvol_name=data\n";
    const std::string command =
        "cd '" + folder +
        "' && PATH=\"$PATH:/usr/sbin\" ubinize -o ubi.img -p 128KiB -m 2048 -e 0 -Q " +
        std::to_string(sequence) + " ubi.ini";
    PageBytes page;
    if (std::system(command.c_str()) == 0) {
        page.resize(MAIN_BYTES);
        std::ifstream(folder + "/ubi.img", std::ios::binary)
            .read(reinterpret_cast<char*>(page.data()), MAIN_BYTES);
    }
    std::filesystem::remove_all(folder);
    return page;
}

TEST(Ip8855eUbi, FormatsSpareBlocksAsUbinizeDoes)
{
    for (const uint32_t sequence : {1u, 0x12345678u, 0xFEDCBA98u}) {
        const PageBytes expected = FirstPageByUbinize(sequence);
        ASSERT_EQ(expected.size(), MAIN_BYTES) << "ubinize (mtd-utils) did not run";

        // Image block 2 opens the UBI partition, which has the spare blocks 10 and 11.
        SchemeSite site(RowOf(253));
        site.image->Put(2, 0, 0, expected);
        site.RunJob(PROGRAM_AND_VERIFY);
        EXPECT_EQ(site.At(0, 11).Bytes(0, MAIN_BYTES), expected);
    }
}

} // namespace
