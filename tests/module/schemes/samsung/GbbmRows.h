// Jobs for the GBBM2 schemes, on any page size.
#pragma once

#include "tests/module/schemes/SchemeRow.h"

constexpr uint32_t GBBM2 = 33;
constexpr uint32_t GBBM2_UPCB = 28;
constexpr uint32_t GBBM22_SMD = 95;
constexpr uint32_t GBBM22_PIA = 77;
constexpr uint32_t GBBM2_XSR = 262;

struct PageSize {
    uint32_t main_bytes;
    uint32_t bus_width;
};
constexpr PageSize SMALL_X8 = {512, 8};
constexpr PageSize SMALL_X16 = {1024, 16};
constexpr PageSize LARGE_X8 = {2048, 8};
constexpr PageSize LARGE_X16 = {2048, 16};

// The last `rba_blocks` of `blocks` are the RBA; the UBA starts at 0 and its unlocked area at 2.
Settings GbbmAreas(uint32_t blocks, uint32_t rba_blocks);

// Partition n has the ID n, the attribute 0x20 + n and the length 10 * n.
Settings GbbmPartitionsAt(const std::vector<uint32_t>& starts);

// Flawless parts of 256 blocks of 16 pages, with the RBA from 244 on. The settings suit all five
// schemes, and have partitions at 0 and 100. Image blocks 0 to 3 and 244 to 246 hold data.
SchemeRow GbbmRow(uint32_t id, PageSize size);
