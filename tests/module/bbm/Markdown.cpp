/*
 * Pulls table rows and numbers out of Markdown text for the tests to compare with the code.
 */
#include "tests/module/bbm/Markdown.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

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
    // Without this check an all-blank text would make substr throw, as npos lies past its end.
    return first == text.npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsNumber(const std::string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    size_t at = row.find('|') + 1;
    // Text after the last bar is dropped; a row with no bar gives no cells.
    for (size_t end; (end = row.find('|', at)) != row.npos; at = end + 1)
        cells.push_back(Trimmed(row.substr(at, end - at)));
    return cells;
}
