// Every registered scheme has exactly one entry in the documents of the schemes, under the name
// that the event log shows. An entry is one of:
//
//     ## 60: Skip with Specail Bad Block Mark           a heading that starts with the id
//     ## 66, 120: Skip with Partition style             ids that share the name
//     ## 275: RBALGE25, 280: RBALGE22                   or ", and " between two entries
//     **182: NComputing L300 0.4** takes ...            a bold lead-in
//     | 192 | Skip With Monahans ECC | ... |            a row of a table headed | Id | Name |
//
// A heading that names a group puts the ids after its title ("## Icera: 152, 240").
#include "tests/support/BareScheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    std::string where; // file:line
};
using Entries = std::multimap<uint32_t, Entry>;

std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    size_t at = row.find('|') + 1;
    for (size_t end; (end = row.find('|', at)) != row.npos; at = end + 1) {
        const std::string cell = row.substr(at, end - at);
        const size_t first = cell.find_first_not_of(' ');
        cells.push_back(
            first == cell.npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
    }
    return cells;
}

void AddHeading(const std::string& title, const std::string& where, Entries& entries)
{
    static const std::regex ids_then_name(R"((?:^|,(?: and)? )((?:\d+, )*\d+): )");
    std::vector<std::smatch> heads;
    for (std::sregex_iterator it(title.begin(), title.end(), ids_then_name), end; it != end; ++it)
        heads.push_back(*it);
    if (heads.empty() || heads.front().position() != 0)
        return; // a title of its own, not an entry
    for (size_t k = 0; k < heads.size(); ++k) {
        const size_t name_at = heads[k].position() + heads[k].length();
        const size_t name_end = k + 1 < heads.size() ? heads[k + 1].position() : title.size();
        const std::string name = title.substr(name_at, name_end - name_at);
        std::istringstream ids(heads[k][1].str());
        for (std::string id; std::getline(ids >> std::ws, id, ',');)
            entries.emplace(std::stoul(id), Entry{name, where});
    }
}

void AddFile(const std::filesystem::path& file, Entries& entries)
{
    static const std::regex heading(R"(^#+ (.*)$)");
    static const std::regex bold(R"(\*\*(\d+): ([^*]+)\*\*)");
    static const std::regex id(R"(\d+)");

    std::ifstream in(file);
    bool in_entry_table = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        const std::string where = file.filename().string() + ":" + std::to_string(++number);
        std::smatch match;
        if (std::regex_match(line, match, heading)) {
            AddHeading(match[1], where, entries);
            in_entry_table = false;
            continue;
        }
        if (!line.starts_with('|')) {
            in_entry_table = false;
            for (std::sregex_iterator it(line.begin(), line.end(), bold), end; it != end; ++it)
                entries.emplace(std::stoul((*it)[1]), Entry{(*it)[2], where});
            continue;
        }
        const std::vector<std::string> cells = Cells(line);
        if (cells.size() >= 2 && cells[0] == "Id" && cells[1] == "Name")
            in_entry_table = true;
        else if (in_entry_table && std::regex_match(cells[0], id))
            entries.emplace(std::stoul(cells[0]), Entry{cells[1], where});
    }
}

Entries DocumentedSchemes()
{
    const std::filesystem::path docs = std::filesystem::path(SOURCE_DIR) / "docs";
    std::vector<std::filesystem::path> files = {docs / "schemes.md"};
    for (const auto& file : std::filesystem::directory_iterator(docs / "schemes")) {
        if (file.path().extension() == ".md")
            files.push_back(file.path());
    }
    std::sort(files.begin() + 1, files.end());

    Entries entries;
    for (const auto& file : files) {
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
        AddFile(file, entries);
    }
    return entries;
}

std::map<uint32_t, std::string> RegisteredSchemes()
{
    std::map<uint32_t, std::string> schemes;
    for (int id = 0; id <= UINT16_MAX; ++id) {
        BadBlockMgr::QueryFunction query = nullptr;
        const char* name = nullptr;
        if (BadBlockMgr::GetBBSchemeCallBack(id, &query) &&
            BadBlockMgr::BBSchemeGetName(query, &name))
            schemes.emplace(id, name);
    }
    return schemes;
}

TEST(SchemeDocuments, HaveOneEntryForEachRegisteredSchemeUnderItsName)
{
    BareScheme bare; // for the listing's console
    const std::map<uint32_t, std::string> registered = RegisteredSchemes();
    ASSERT_EQ(registered.size(), static_cast<size_t>(BadBlockMgr::GetAllBBSchemes()));

    const Entries entries = DocumentedSchemes();
    for (const auto& [id, name] : registered) {
        const auto [first, last] = entries.equal_range(id);
        EXPECT_TRUE(first != last) << "scheme " << id << ", \"" << name << "\", has no entry";
        std::string places;
        for (auto entry = first; entry != last; ++entry) {
            EXPECT_EQ(entry->second.name, name) << "the entry in " << entry->second.where;
            places += " " + entry->second.where;
        }
        EXPECT_LE(std::distance(first, last), 1) << "scheme " << id << " has entries in" << places;
    }
    for (const auto& [id, entry] : entries)
        EXPECT_TRUE(registered.contains(id))
            << entry.where << " has an entry for " << id << ", which no scheme has";
}

} // namespace
