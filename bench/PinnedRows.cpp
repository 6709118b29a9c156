#include "bench/PinnedRows.h"

#include <cstdio>
#include <cstring>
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

// The closing lines of a comparison that found `changed` lines of the file not as they are now.
bool NoneChanged(size_t changed, const std::string& file, const char* why)
{
    if (changed == 0)
        return true;
    std::printf("Lines of %s not as they are now: %zu. If that is meant, rewrite it with\n"
                "    make pin-rows\n"
                "and commit it with the change%s.\n",
                file.c_str(), changed, why);
    return false;
}

} // namespace

std::optional<Request> RequestOf(int argc, char** argv)
{
    if (argc == 1)
        return Request{};
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0)
        return Request{Request::CHECK, argv[2]};
    if (argc == 3 && std::strcmp(argv[1], "--pin") == 0)
        return Request{Request::PIN, argv[2]};
    std::fprintf(stderr, "usage: %s [--check FILE | --pin FILE]\n", argv[0]);
    return std::nullopt;
}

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
    return NoneChanged(changed, file, ", saying why the rows change");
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

namespace {

struct Document {
    std::vector<std::string> before; // up to ANSWERS_BEGIN
    std::vector<std::string> table;
    std::vector<std::string> after; // from ANSWERS_END
    bool complete = false;
};

Document ReadDocument(const std::string& file)
{
    Document document;
    std::ifstream in(file);
    std::vector<std::string>* part = &document.before;
    for (std::string line; std::getline(in, line);) {
        if (line == ANSWERS_END && part == &document.table) {
            part = &document.after;
            document.complete = true;
        }
        part->push_back(line);
        if (line == ANSWERS_BEGIN && part == &document.before)
            part = &document.table;
    }
    return document;
}

} // namespace

bool SameAnswers(const std::vector<std::string>& lines, const std::string& file)
{
    const Document document = ReadDocument(file);
    if (!document.complete) {
        std::printf("%s has no table between \"%s\" and \"%s\"\n", file.c_str(), ANSWERS_BEGIN,
                    ANSWERS_END);
        return false;
    }
    std::map<std::string, std::string> pinned; // by id
    for (const std::string& line : document.table)
        pinned[line.substr(0, line.find(" | ", 2))] = line;
    size_t changed = 0;
    for (const std::string& line : lines) {
        const std::string id = line.substr(0, line.find(" | ", 2));
        const auto entry = pinned.find(id);
        if (entry == pinned.end() || entry->second != line) {
            std::printf("was: %s\nis:  %s\n",
                        entry == pinned.end() ? "nothing" : entry->second.c_str(), line.c_str());
            ++changed;
        }
        if (entry != pinned.end())
            pinned.erase(entry);
    }
    for (const auto& [id, line] : pinned) {
        std::printf("was: %s\nis:  nothing\n", line.c_str());
        ++changed;
    }
    return NoneChanged(changed, file, "");
}

bool PinAnswers(const std::vector<std::string>& lines, const std::string& file)
{
    const Document document = ReadDocument(file);
    if (!document.complete) {
        std::fprintf(stderr, "%s has no table between \"%s\" and \"%s\"\n", file.c_str(),
                     ANSWERS_BEGIN, ANSWERS_END);
        return false;
    }
    std::ofstream out(file);
    for (const auto* part : {&document.before, &lines, &document.after}) {
        for (const std::string& line : *part)
            out << line << '\n';
    }
    out.close();
    return static_cast<bool>(out);
}
