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
#include "tests/module/bbm/Markdown.h"
#include "tests/support/BareScheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    std::string where; // file:line
};
using Entries = std::multimap<uint32_t, Entry>;

// "66, 120: " at `at`: the ids, and where the name begins. Empty when there is none.
std::vector<uint32_t> IdsAt(const std::string& text, size_t at, size_t& name_at)
{
    std::vector<uint32_t> ids;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        const size_t end = text.find_first_not_of("0123456789", at);
        ids.push_back(std::stoul(text.substr(at, end - at)));
        if (text.compare(end, 2, ": ") == 0) {
            name_at = end + 2;
            return ids;
        }
        if (text.compare(end, 2, ", ") != 0)
            break;
        at = end + 2;
    }
    return {};
}

// "275: RBALGE25, 280: RBALGE22" or "127: One, and 169: Other" name two entries.
void AddHeading(const std::string& title, const std::string& where, Entries& entries)
{
    size_t name_at = 0;
    for (std::vector<uint32_t> ids = IdsAt(title, 0, name_at); !ids.empty();) {
        std::vector<uint32_t> next_ids;
        size_t next_name_at = title.size();
        size_t name_end = name_at;
        for (; (name_end = title.find(", ", name_end)) != title.npos; ++name_end) {
            const size_t after =
                title.compare(name_end, 6, ", and ") == 0 ? name_end + 6 : name_end + 2;
            if (!(next_ids = IdsAt(title, after, next_name_at)).empty())
                break;
        }
        const std::string name = title.substr(name_at, name_end - name_at);
        for (const uint32_t id : ids)
            entries.emplace(id, Entry{name, where});
        ids = next_ids;
        name_at = next_name_at;
    }
}

void AddBoldEntries(const std::string& line, const std::string& where, Entries& entries)
{
    for (size_t at = 0; (at = line.find("**", at)) != line.npos;) {
        const size_t end = line.find("**", at + 2);
        if (end == line.npos)
            return;
        size_t name_at = 0;
        const std::vector<uint32_t> ids = IdsAt(line, at + 2, name_at);
        if (ids.size() == 1 && name_at < end)
            entries.emplace(ids.front(), Entry{line.substr(name_at, end - name_at), where});
        at = end + 2;
    }
}

void AddFile(const std::filesystem::path& file, Entries& entries)
{
    std::ifstream in(file);
    bool in_entry_table = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        const std::string where = file.filename().string() + ":" + std::to_string(++number);
        if (line.starts_with('#')) {
            const size_t title = line.find_first_not_of('#');
            if (title != line.npos && line[title] == ' ')
                AddHeading(line.substr(title + 1), where, entries);
            in_entry_table = false;
        } else if (!line.starts_with('|')) {
            AddBoldEntries(line, where, entries);
            in_entry_table = false;
        } else if (const auto cells = Cells(line); cells.size() >= 2) {
            if (cells[0] == "Id" && cells[1] == "Name")
                in_entry_table = true;
            else if (in_entry_table && IsNumber(cells[0]))
                entries.emplace(std::stoul(cells[0]), Entry{cells[1], where});
        }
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
