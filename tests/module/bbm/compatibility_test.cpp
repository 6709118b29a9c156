// docs/compatibility.md lists what must not change; this holds the list to the sources. Every text
// of its first table is still in each file named beside it, and the frozen lines of each file that
// the firmware sees are exactly the ones listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path SOURCES = SOURCE_DIR;

std::string Contents(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == text.npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The rows of the table whose header row starts with `first_column`, split into cells.
std::vector<std::vector<std::string>> TableRows(const std::string& first_column)
{
    std::istringstream page(Contents(SOURCES / "docs/compatibility.md"));
    std::vector<std::vector<std::string>> rows;
    bool inside = false;
    for (std::string line; std::getline(page, line);) {
        if (!line.starts_with('|')) {
            inside = false;
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');)
            cells.push_back(Trimmed(cell));
        if (cells.front() == first_column)
            inside = true;
        else if (inside && !cells.front().starts_with("---"))
            rows.push_back(cells);
    }
    return rows;
}

// `bbm/Fields.cpp` is under module/, `skip/...` and the other families under module/schemes/.
std::filesystem::path SourceFile(const std::string& named)
{
    static const std::set<std::string> FAMILIES = {"controller", "ffs",     "mpf",
                                                   "mtk_icera",  "samsung", "skip"};
    const std::string top = named.substr(0, named.find('/'));
    return SOURCES / "module" / (FAMILIES.contains(top) ? "schemes" : "") / named;
}

TEST(CompatibilityList, EveryTextIsStillWhereItSays)
{
    static const std::regex text(R"(^`(".*")`$)");
    static const std::regex file("`([a-z_]+/[A-Za-z0-9_]+\\.(?:h|cpp))`");
    const auto rows = TableRows("Text");
    ASSERT_GT(rows.size(), 40u);
    for (const auto& row : rows) {
        std::smatch quoted;
        ASSERT_TRUE(std::regex_match(row[0], quoted, text)) << row[0];
        const std::string& where = row[1];
        int files = 0;
        for (std::sregex_iterator it(where.begin(), where.end(), file), end; it != end;
             ++it, ++files)
            EXPECT_TRUE(Contents(SourceFile((*it)[1])).find(quoted[1]) != std::string::npos)
                << quoted[1] << " is no longer in " << (*it)[1];
        EXPECT_GT(files, 0) << row[0];
    }
}

TEST(CompatibilityList, NamesEveryFrozenLineOfEachFile)
{
    // Where each file that the firmware sees is raised from.
    const std::map<std::string, std::vector<std::string>> raised_from = {
        {"`LM_Phapi`", {"module/frame"}},
        {"`include/FlashAlg`", {"module/include/FlashAlg.h"}},
        {"`include/FlashAlg64`", {"module/include/FlashAlg64.h"}},
        {"`NANDAPI`", {"module/nandapi"}},
        {"`stdnand`", {"module/stdnand"}},
    };
    static const std::regex frozen(R"(FrozenLine\(([^)]*)\))");
    static const std::regex number(R"(\d+)");
    const auto numbers_in = [](const std::string& text) {
        std::set<int> numbers;
        for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
            numbers.insert(std::stoi(it->str()));
        return numbers;
    };

    std::map<std::filesystem::path, std::set<int>> in_sources;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SOURCES / "module")) {
        if (entry.path().filename() == "SourceLine.h" || !entry.is_regular_file())
            continue;
        const std::string code = Contents(entry.path());
        for (std::sregex_iterator it(code.begin(), code.end(), frozen), end; it != end; ++it) {
            for (const int line : numbers_in((*it)[1]))
                in_sources[entry.path()].insert(line);
        }
    }

    std::set<std::filesystem::path> listed_files;
    for (const auto& row : TableRows("File")) {
        ASSERT_TRUE(raised_from.contains(row[0])) << row[0];
        std::set<int> found;
        for (const std::string& place : raised_from.at(row[0])) {
            for (const auto& [file, lines] : in_sources) {
                if (file.string().starts_with((SOURCES / place).string())) {
                    found.insert(lines.begin(), lines.end());
                    listed_files.insert(file);
                }
            }
        }
        EXPECT_EQ(numbers_in(row[1]), found) << row[0];
    }
    for (const auto& [file, lines] : in_sources)
        EXPECT_TRUE(listed_files.contains(file)) << file << " has frozen lines that are not listed";
}

} // namespace
