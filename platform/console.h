// The debug console of the kernel's BIOS.
#pragma once

extern "C" {
[[gnu::format(printf, 1, 2)]] int dbgprintf(const char* format, ...);
int dbgwrite(const char* text, int length);
}
