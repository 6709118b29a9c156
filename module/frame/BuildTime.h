#pragma once

// When the module was built, for every message that shows it.
extern const char BUILD_DATE[]; // "Mmm dd yyyy"
extern const char BUILD_TIME[]; // "hh:mm:ss"
