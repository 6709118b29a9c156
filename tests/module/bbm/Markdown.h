// Just enough of Markdown to read the tables and headings of the documents.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

std::string Contents(const std::filesystem::path& file);
std::string Trimmed(const std::string& text);
bool IsNumber(const std::string& text);

// The cells of a table row, "| a | b |", without their blanks.
std::vector<std::string> Cells(const std::string& row);
