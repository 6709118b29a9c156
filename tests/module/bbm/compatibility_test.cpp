// docs/compatibility.md lists what must not change; this holds the list to the sources. Every text
// of its first table is still in each file named beside it, and the frozen lines of each file that
// the firmware sees are exactly the ones listed, each used once.
#include "tests/module/bbm/Markdown.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path SOURCES = SOURCE_DIR;

// The rows of the table whose header row starts with `first_column`.
std::vector<std::vector<std::string>> TableRows(const std::string& first_column)
{
    std::istringstream page(Contents(SOURCES / "docs/compatibility.md"));
    std::vector<std::vector<std::string>> rows;
    bool inside = false;
    for (std::string line; std::getline(page, line);) {
        const auto cells = line.starts_with('|') ? Cells(line) : std::vector<std::string>{};
        if (cells.empty())
            inside = false;
        else if (cells.front() == first_column)
            inside = true;
        else if (inside && !cells.front().starts_with("---"))
            rows.push_back(cells);
    }
    return rows;
}

// The names in `code` that are files of the module: `bbm/Fields.cpp` is under module/, and
// `skip/...` and the other families under module/schemes/.
std::vector<std::filesystem::path> SourceFiles(const std::string& cell)
{
    static const std::set<std::string> FAMILIES = {"controller", "ffs",     "mpf",
                                                   "mtk_icera",  "samsung", "skip"};
    std::vector<std::filesystem::path> files;
    std::istringstream pieces(cell);
    for (std::string piece; std::getline(pieces, piece, '`') && std::getline(pieces, piece, '`');) {
        if (piece.find('/') == piece.npos || !(piece.ends_with(".h") || piece.ends_with(".cpp")))
            continue;
        const bool in_family = FAMILIES.contains(piece.substr(0, piece.find('/')));
        files.push_back(SOURCES / "module" / (in_family ? "schemes" : "") / piece);
    }
    return files;
}

// Each number in `text`, as many times as it is written.
std::multiset<int> NumbersIn(const std::string& text)
{
    std::multiset<int> numbers;
    for (size_t at = 0; (at = text.find_first_of("0123456789", at)) != text.npos;) {
        const size_t end = text.find_first_not_of("0123456789", at);
        numbers.insert(std::stoi(text.substr(at, end - at)));
        at = end;
    }
    return numbers;
}

TEST(CompatibilityList, EveryTextIsStillWhereItSays)
{
    const auto rows = TableRows("Text");
    ASSERT_GT(rows.size(), 40u);
    for (const auto& row : rows) {
        const std::string& cell = row[0];
        ASSERT_TRUE(cell.starts_with("`\"") && cell.ends_with("\"`")) << cell;
        const std::string text = cell.substr(1, cell.size() - 2);
        const auto files = SourceFiles(row[1]);
        EXPECT_FALSE(files.empty()) << text;
        for (const auto& file : files) {
            EXPECT_TRUE(Contents(file).find(text) != std::string::npos)
                << text << " is no longer in " << file;
        }
    }
}

TEST(CompatibilityList, NamesEveryFrozenLineOfEachFile)
{
    // Where each file that the firmware sees is raised from.
    const std::map<std::string, std::filesystem::path> raised_from = {
        {"`LM_Phapi`", "module/frame"},
        {"`include/FlashAlg`", "module/include/FlashAlg.h"},
        {"`include/FlashAlg64`", "module/include/FlashAlg64.h"},
        {"`NANDAPI`", "module/nandapi"},
        {"`stdnand`", "module/stdnand"},
    };

    // A frozen line is one error's: a second use of it is a new error that took it.
    std::map<std::filesystem::path, std::multiset<int>> in_sources;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SOURCES / "module")) {
        if (entry.path().filename() == "SourceLine.h" || !entry.is_regular_file())
            continue;
        const std::string code = Contents(entry.path());
        for (size_t at = 0; (at = code.find("FrozenLine(", at)) != code.npos; ++at) {
            const std::multiset<int> lines = NumbersIn(code.substr(at, code.find(')', at) - at));
            in_sources[entry.path()].insert(lines.begin(), lines.end());
        }
    }

    std::set<std::filesystem::path> listed;
    for (const auto& row : TableRows("File")) {
        ASSERT_TRUE(raised_from.contains(row[0])) << row[0];
        const std::string place = (SOURCES / raised_from.at(row[0])).string();
        std::multiset<int> found;
        for (const auto& [file, lines] : in_sources) {
            if (file.string().starts_with(place)) {
                found.insert(lines.begin(), lines.end());
                listed.insert(file);
            }
        }
        EXPECT_EQ(NumbersIn(row[1]), found) << row[0];
    }
    for (const auto& [file, lines] : in_sources)
        EXPECT_TRUE(listed.contains(file)) << file << " has frozen lines that are not listed";
}

} // namespace
