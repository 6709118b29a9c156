// The survey's lines as a file keeps them: a leading comment of lines that start with '#', then one
// line for each row. A row's line changes only in a commit that says why.
#pragma once

#include <string>
#include <vector>

// Prints each row whose line is not the pinned one, and how to pin the new lines. True when all
// are the same.
bool SameAsPinned(const std::vector<std::string>& lines, const std::string& file);

// Writes the lines into the file, under the comment that it has. False if it cannot.
bool Pin(const std::vector<std::string>& lines, const std::string& file);
