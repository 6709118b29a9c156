#include "bench/PinnedRows.h"

#include <algorithm>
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
constexpr size_t DIGESTS = 4;

// A line in its parts: "234  <digests> 4016 4016 pass, pass, pass, fail read at block 0 page 2",
// where an error or a stop that ended the job follows the verdicts after "; ".
struct RowLine {
    std::string text;
    std::string label;
    std::vector<std::string> fields; // as FIELDS names them
    std::vector<std::string> verdicts;
    std::string end; // "" for a job that ran to its end
};

RowLine Parse(const std::string& text)
{
    RowLine line{.text = text};
    std::istringstream in(text);
    in >> line.label;
    for (std::string field; line.fields.size() < std::size(FIELDS) && in >> field;)
        line.fields.push_back(field);
    std::string outcome;
    std::getline(in >> std::ws, outcome);
    if (const size_t end = outcome.find("; "); end != outcome.npos) {
        line.end = outcome.substr(end + 2);
        outcome.erase(end);
    }
    for (size_t start = 0; !outcome.empty();) {
        const size_t comma = outcome.find(", ", start);
        line.verdicts.push_back(outcome.substr(start, comma - start));
        if (comma == outcome.npos)
            break;
        start = comma + 2;
    }
    return line;
}

struct PinnedFile {
    bool read = false;
    std::vector<std::string> comment;
    std::vector<std::string> rows;
};

PinnedFile Read(const std::string& file)
{
    PinnedFile pinned;
    std::ifstream in(file);
    pinned.read = in.is_open();
    for (std::string text; std::getline(in, text);) {
        if (text.starts_with('#') && pinned.rows.empty())
            pinned.comment.push_back(text);
        else
            pinned.rows.push_back(text);
    }
    return pinned;
}

std::string At(const std::vector<std::string>& values, size_t index)
{
    return index < values.size() ? values[index] : "nothing";
}

// What differs between the row's pinned line and its line now, or nothing: "index 3 pass → fail
// read at block 0 page 2; digest of socket index 3". The lines show the digests.
std::string Differences(const RowLine& pinned, const RowLine& now)
{
    std::vector<std::string> differences;
    for (size_t index = 0; index < std::max(pinned.verdicts.size(), now.verdicts.size()); ++index) {
        const std::string before = At(pinned.verdicts, index);
        const std::string after = At(now.verdicts, index);
        if (before != after)
            differences.push_back("index " + std::to_string(index) + " " + before + " → " + after);
    }
    if (pinned.end != now.end) {
        differences.push_back("end " + (pinned.end.empty() ? "none" : pinned.end) + " → " +
                              (now.end.empty() ? "none" : now.end));
    }
    for (size_t field = 0; field < std::size(FIELDS); ++field) {
        const std::string before = At(pinned.fields, field);
        const std::string after = At(now.fields, field);
        if (before == after)
            continue;
        if (field < DIGESTS)
            differences.push_back(FIELDS[field]);
        else
            differences.push_back(std::string(FIELDS[field]) + " " + before + " → " + after);
    }
    std::string text;
    for (const std::string& difference : differences)
        text += (text.empty() ? "" : "; ") + difference;
    return text;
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

std::vector<std::string> ChangedRows(const std::vector<std::string>& pinned_lines,
                                     const std::vector<std::string>& lines)
{
    std::map<std::string, RowLine> pinned; // by label
    for (const std::string& text : pinned_lines) {
        if (RowLine line = Parse(text); !line.label.empty())
            pinned[line.label] = std::move(line);
    }
    std::vector<std::string> changed;
    for (const std::string& text : lines) {
        const RowLine now = Parse(text);
        const auto entry = pinned.find(now.label);
        if (entry == pinned.end()) {
            changed.push_back("row " + now.label + " is new\n  is:  " + now.text);
            continue;
        }
        if (const std::string differences = Differences(entry->second, now); !differences.empty()) {
            changed.push_back("row " + now.label + ": " + differences +
                              "\n  was: " + entry->second.text + "\n  is:  " + now.text);
        }
        pinned.erase(entry);
    }
    for (const auto& [label, line] : pinned)
        changed.push_back("row " + label + " is gone\n  was: " + line.text);
    return changed;
}

bool SameAsPinned(const std::vector<std::string>& lines, const std::string& file)
{
    const PinnedFile pinned = Read(file);
    if (!pinned.read) {
        std::printf("%s cannot be read\n", file.c_str());
        return false;
    }
    const std::vector<std::string> changed = ChangedRows(pinned.rows, lines);
    if (!changed.empty())
        std::printf("\nRows whose lines differ from those of %s:\n", file.c_str());
    for (const std::string& row : changed)
        std::printf("%s\n", row.c_str());
    return NoneChanged(changed.size(), file, ", saying why the rows change");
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
