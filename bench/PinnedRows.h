// The survey's lines as a file keeps them: a leading comment of lines that start with '#', then one
// line for each row. A row's line changes only in a commit that says why. The table of answers is
// kept in a document, between two lines that say so.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What the command line asks of a program that makes such lines: "--check FILE", "--pin FILE" or
// nothing but to print them. Anything else is printed as a mistake, and answered as null.
struct Request {
    enum Kind { PRINT, CHECK, PIN } kind = PRINT;
    const char* file = nullptr;
};
std::optional<Request> RequestOf(int argc, char** argv);

// Each row whose line now is not its pinned line, once: what differs, then both lines.
//
//     row 234: index 3 pass → fail read at block 0 page 2; digest of socket index 3
//       was: 234    <digests> 4016 4016 pass, pass, pass, pass
//       is:  234    <digests> 4016 4016 pass, pass, pass, fail read at block 0 page 2
//
// A line is the row's label, a digest of each part by socket index, the blocks programmed and
// verified, and each socket's verdict, then "; " and what else ended the job, if anything did.
std::vector<std::string> ChangedRows(const std::vector<std::string>& pinned,
                                     const std::vector<std::string>& lines);

// Prints ChangedRows of the file's lines, and how to pin the new lines. True when all are the same.
bool SameAsPinned(const std::vector<std::string>& lines, const std::string& file);

// Writes the lines into the file, under the comment that it has. False if it cannot.
bool Pin(const std::vector<std::string>& lines, const std::string& file);

inline constexpr const char* ANSWERS_BEGIN = "<!-- The table is written by `make pin-rows`. -->";
inline constexpr const char* ANSWERS_END = "<!-- End of the table. -->";

// As SameAsPinned and Pin, for the lines between those two of the document.
bool SameAnswers(const std::vector<std::string>& lines, const std::string& file);
bool PinAnswers(const std::vector<std::string>& lines, const std::string& file);
