// A dump is a part's cells, laid out like an image. Erased blocks at the end are left out.
#pragma once

#include "site/nand/NandPart.h"
#include "site/runner/Files.h"

namespace site {

// Both throw JobError. A failed save leaves the old dump as it was.
void LoadDump(const OutputFile& dump, NandPart& part);
void SaveDump(const NandPart& part, OutputFile& dump);

} // namespace site
