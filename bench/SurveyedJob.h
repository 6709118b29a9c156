// The job that the survey runs for each row of the table of schemes, and whose outcome the row's
// pinned line records.
#pragma once

#include "tests/module/schemes/SchemeJob.h"

inline const site::Operations SURVEYED_OPERATIONS = {Operation::Erase, Operation::Program,
                                                     Operation::Verify};
