// A list of allocations and where they were made, for hunting leaks on the controller.
#pragma once

#include <cstdint>

void AddMallocInfo(const void* pointer, uint32_t line, const char* file);

// A pointer that is not listed is ignored.
void RemoveMallocInfo(const void* pointer);

// Prints the list on the debug console.
void DumpMallocInfo();
