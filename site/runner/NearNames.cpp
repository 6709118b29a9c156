/*
 * Tells a near miss from an equal or unrelated name by counting single-letter edits, once cheap
 * checks have ruled out equal names and lengths too far apart.
 */
#include "site/runner/NearNames.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace site {
namespace {

constexpr size_t MOST_EDITS = 2;

// ASCII alone, whatever the locale: the module's names are.
char Folded(char letter)
{
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

// Levenshtein's, a row of the table at a time.
size_t EditDistance(std::string_view from, std::string_view to)
{
    std::vector<size_t> row(to.size() + 1);
    // From an empty prefix, the first j letters of `to` take j insertions.
    std::iota(row.begin(), row.end(), 0);
    for (const char letter : from) {
        // Holds the previous row's entry at j - 1, which row[j - 1] no longer does.
        size_t diagonal = row[0]++;
        for (size_t j = 1; j < row.size(); ++j) {
            const size_t changed = diagonal + (Folded(letter) != Folded(to[j - 1]));
            diagonal = row[j];
            row[j] = std::min({changed, row[j] + 1, row[j - 1] + 1});
        }
    }
    return row.back();
}

} // namespace

bool NearlyNamed(std::string_view given, std::string_view asked)
{
    const size_t longer = std::max(given.size(), asked.size());
    // An edit changes the length by at most one, so a gap of 3 needs 3 edits.
    if (given == asked || longer - std::min(given.size(), asked.size()) > MOST_EDITS)
        return false;
    return EditDistance(given, asked) <= MOST_EDITS;
}

} // namespace site
