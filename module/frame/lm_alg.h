// The life of the module's process.
#pragma once

#include "module/include/KQAlgorithm.h"

// Builds the algorithm object of the device that the module is built for; null on failure.
KQAlgorithm* AlgoCreate();

// Builds the algorithm object, hands it to the firmware, and destroys it on request.
[[noreturn]] void LmAlgInit(KQAlgorithm* (*create)() = AlgoCreate);
