#include "bench/PinnedRows.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// What each field of a line is, after the row's label.
const char* const FIELDS[] = {
    "digest of socket index 0", "digest of socket index 1", "digest of socket index 2",
    "digest of socket index 3", "blocks programmed",        "blocks verified",
};

std::vector<std::string> FieldsOf(const std::string& line)
{
    std::istringstream text(line);
    std::vector<std::string> fields;
    for (std::string field; text >> field;)
        fields.push_back(field);
    return fields;
}

struct PinnedFile {
    bool read = false;
    std::vector<std::string> comment;
    std::map<std::string, std::vector<std::string>> rows; // by label
};

PinnedFile Read(const std::string& file)
{
    PinnedFile pinned;
    std::ifstream in(file);
    pinned.read = in.is_open();
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('#') && pinned.rows.empty()) {
            pinned.comment.push_back(line);
        } else if (std::vector<std::string> fields = FieldsOf(line); !fields.empty()) {
            const std::string label = fields.front();
            fields.erase(fields.begin());
            pinned.rows[label] = fields;
        }
    }
    return pinned;
}

// One line for each field that differs.
bool Compare(const std::string& label, const std::vector<std::string>& pinned,
             const std::vector<std::string>& now)
{
    bool same = true;
    for (size_t field = 0; field < std::size(FIELDS); ++field) {
        const std::string before = field < pinned.size() ? pinned[field] : "nothing";
        const std::string after = field < now.size() ? now[field] : "nothing";
        if (before == after)
            continue;
        std::printf("row %s: %s was %s, is %s\n", label.c_str(), FIELDS[field], before.c_str(),
                    after.c_str());
        same = false;
    }
    return same;
}

} // namespace

bool SameAsPinned(const std::vector<std::string>& lines, const std::string& file)
{
    PinnedFile pinned = Read(file);
    if (!pinned.read) {
        std::printf("%s cannot be read\n", file.c_str());
        return false;
    }
    size_t changed = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> fields = FieldsOf(line);
        const std::string label = fields.front();
        fields.erase(fields.begin());
        const auto entry = pinned.rows.find(label);
        if (entry == pinned.rows.end()) {
            std::printf("row %s is new\n", label.c_str());
            ++changed;
            continue;
        }
        if (!Compare(label, entry->second, fields))
            ++changed;
        pinned.rows.erase(entry);
    }
    for (const auto& [label, fields] : pinned.rows) {
        std::printf("row %s is gone\n", label.c_str());
        ++changed;
    }
    if (changed == 0)
        return true;
    std::printf("%zu rows are not as %s pins them. If that is meant, pin them with\n"
                "    make pin-rows\n"
                "and commit the file with the change, saying why the rows change.\n",
                changed, file.c_str());
    return false;
}

bool Pin(const std::vector<std::string>& lines, const std::string& file)
{
    const PinnedFile pinned = Read(file);
    std::ofstream out(file);
    for (const std::string& line : pinned.comment)
        out << line << '\n';
    for (const std::string& line : lines)
        out << line << '\n';
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s cannot be written\n", file.c_str());
        return false;
    }
    return true;
}
