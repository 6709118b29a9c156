/*
 * Checks how ChangedRows words the difference between two lists of result lines. A line holds a
 * row's label, four digests, the blocks programmed and verified, and the verdicts, with an
 * optional ending after a semicolon. Rows are paired by label, not by position.
 */
#include "bench/PinnedRows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const std::string PASS = "pass, pass, pass, pass";

TEST(PinnedRows, EachChangedRowOnceWithWhatChangedAndBothLines)
{
    const std::vector<std::string> pinned = {
        "1             a1 b1 c1 d1 4016 4016 " + PASS,
        "234           a2 b2 c2 d2 4016 4016 " + PASS,
        "234_no_table  a3 b3 c3 d3 4016 4016 " + PASS,
        "26            a4 b4 c4 d4 4096 4096", // as lines were before they had verdicts
        "9             a5 b5 c5 d5  247  244 " + PASS,
        "",
    };
    const std::vector<std::string> now = {
        "1 a1 b1 c1 d1 4016 4016 " + PASS, // spaced otherwise, the same
        "234           a2 b2 c2 e2 4016 4016 pass, pass, pass, fail read at block 0 page 2",
        "234_no_table  a3 b3 c3 d3 4016 4015 " + PASS,
        "26            a4 b4 c4 d4 4096 4096 " + PASS,
        "28            a6 b6 c6 d6 4003 4003 " + PASS,
    };
    // Row 1 is not reported, and neither is the empty pinned line. Changed and new rows follow the
    // order of the new list, and rows that are gone come last. In row 234 only the fourth digest
    // differs, d2 against e2, hence socket index 3.
    EXPECT_THAT(
        ChangedRows(pinned, now),
        ElementsAre("row 234: index 3 pass → fail read at block 0 page 2; digest of socket index 3"
                    "\n  was: " +
                        pinned[1] + "\n  is:  " + now[1],
                    "row 234_no_table: blocks verified 4016 → 4015\n  was: " + pinned[2] +
                        "\n  is:  " + now[2],
                    "row 26: index 0 nothing → pass; index 1 nothing → pass; index 2 nothing → "
                    "pass; index 3 nothing → pass\n  was: " +
                        pinned[3] + "\n  is:  " + now[3],
                    "row 28 is new\n  is:  " + now[4], "row 9 is gone\n  was: " + pinned[4]));
}

TEST(PinnedRows, AnErrorThatEndedTheJobFollowsTheVerdicts)
{
    const std::string ended = "33  a1 b1 c1 d1 0 0 incomplete, incomplete, incomplete, incomplete; "
                              "error 553 at BadBlockMgr:210: Missing parameter: a, b";
    EXPECT_THAT(ChangedRows({ended}, {ended}), IsEmpty());
    // The error text has a comma of its own in "a, b", which must not be split off as a further
    // verdict. Indexes 2 and 3 are incomplete in both lines and go unmentioned.
    EXPECT_THAT(
        ChangedRows({"33  a1 b1 c1 d1 0 0 pass, pass, incomplete, incomplete; stopped"}, {ended}),
        ElementsAre(testing::StartsWith(
            "row 33: index 0 pass → incomplete; index 1 pass → incomplete; end stopped → "
            "error 553 at BadBlockMgr:210: Missing parameter: a, b\n")));
}

} // namespace
