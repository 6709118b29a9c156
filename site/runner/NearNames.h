// Whether a setting of the job is most likely a misspelling of one that the module asked for.
#pragma once

#include <string_view>

namespace site {

// The same but for case, and for at most two letters put in, left out or changed: the edit
// distance of the two names, letters of either case taken as one, is 1 or 2. Names that are equal
// but for case are near; equal names are not.
bool NearlyNamed(std::string_view given, std::string_view asked);

} // namespace site
