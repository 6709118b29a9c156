/*
 * Tests how schemes are listed, chosen by id from a setting, and built in the buffer pool. The
 * listing is read from the console, the choice from the event log, and refusals from the raised
 * error. Building must align the object and give its buffer back when the constructor raises.
 */
#include "module/frame/LM_Phapi.h"
#include "tests/support/BareScheme.h"
#include "tests/support/Errors.h"

#include <set>
#include <sstream>

namespace {

using testing::ElementsAre;

TEST(Registry, ListsEverySchemeOnceWithThePlainOnesFirst)
{
    BareScheme bare;
    // Text already on the console is left out, so only the listing is counted.
    const size_t before = bare.Console().size();
    const size_t count = BadBlockMgr::GetAllBBSchemes();

    std::istringstream listing(bare.Console().substr(before));
    std::vector<std::string> lines;
    std::set<std::string> ids;
    for (std::string line; std::getline(listing, line); lines.push_back(line)) {
        // The id is the text between "ID=" and "FileName"; the heading has none and is passed
        // over. A duplicate id makes the set smaller than the count.
        if (const size_t at = line.find("ID="); at != line.npos)
            ids.insert(line.substr(at, line.find("FileName") - at));
    }

    ASSERT_EQ(lines.size(), count + 1);
    EXPECT_EQ(ids.size(), count) << "an id is registered twice";
    // The heading and the first three schemes have a fixed order; for the others only the ids are
    // checked.
    lines.resize(4);
    EXPECT_THAT(
        lines,
        ElementsAre("Registered Bad Blocking schemes are:",
                    "    None                          \tID=0x 0  FileName=BBMgr_None          ",
                    "    Skip Bad Blocks               \tID=0x 1  FileName=BBMgr_Skip          ",
                    "    None_IgnoreBB                 \tID=0x111  FileName=BBMgr_None_IgnoreBB "));
}

TEST(Registry, BuildsTheSchemeThatTheNamedSettingSelects)
{
    BareScheme bare;
    // 278 is 0x116, and the name passed to Construct decides which setting is read.
    bare.firmware.settings["Other name"] = 278;
    bare.scheme = BadBlockMgr::Construct(&bare.params, "Other name");
    EXPECT_THAT(bare.firmware.event_log, ElementsAre("Bad blocking scheme = Skip With 3 ByteECC"));
}

TEST(Registry, RefusesAJobWithoutAKnownScheme)
{
    BareScheme bare;
    // A null name falls back to the usual setting, which the error then names.
    EXPECT_THAT(ErrorOf([&] { BadBlockMgr::Construct(&bare.params, nullptr); }),
                IsError(553, "Missing parameter: Bad block handling type"));
    EXPECT_THAT(ErrorOf([&] { bare.Build(1000); }),
                IsError(553, "Unsupported Bad block handling type ID=0x3E8"));
}

TEST(Registry, AlignsTheSchemeInThePool)
{
    BareScheme bare;
    // Still held while the scheme is built, so that the scheme does not simply get the first place
    // in the pool.
    void* odd_sized = LM_Phapi::AlignedBufGet(4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&bare.Build(1)) % alignof(std::max_align_t), 0u);
    LM_Phapi::AlignedBufFree(odd_sized);
}

TEST(Registry, AConstructorThatRaisesLeavesNothingInThePool)
{
    BareScheme bare({.main_bytes = 512, .spare_bytes = 16});
    bare.firmware.settings["Bad Block Marker Offset"] = 1;
    // 273 is 0x111, the None_IgnoreBB scheme of the listing. No destructor runs for an object
    // whose constructor raises, so its buffer has to be released by the code that builds it.
    const auto error = ErrorOf([&] { bare.Build(273); });
    ASSERT_THAT(error, IsError(553, "Invalid setting for \"BB Marker Offset\""));
    EXPECT_STREQ(error->file, "BBMgr_None_IgnoreBB");
    EXPECT_EQ(LM_Phapi::PoolBuffersInUse(), 0u);
}

} // namespace
