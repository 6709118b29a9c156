// The texts that schemes of several families have in common.
#pragma once

// For a job that is refused.
constexpr const char* PAGE_SIZE_NOT_SUPPORTED = "Page Size is not supported";
constexpr const char* GEOMETRY_NOT_SUPPORTED = "Not supported NAND GEOMETRY ";
constexpr const char* LARGE_PAGES_ONLY = "Only Large page devices supportted by this BBM now";
constexpr const char* IMAGE_EXCEEDS_DEVICE = "Image blks exceed device blks";
constexpr const char* UBA_EXCEEDS_DEVICE = "UBA area exceeds device size.";
constexpr const char* RBA_EXCEEDS_DEVICE = "RBA area exceeds device size.";
constexpr const char* UBA_STARTS_IN_RBA = "UBA start block is in RBA area.";

// For a socket that fails. "Skt" and "DUT" take the number that the scheme shows it by.
constexpr const char* NO_GOOD_BLOCK_LINE = "No good block for image block %d on Skt%d";
constexpr const char* RESERVE_TOO_SMALL_LINE =
    "Reserved block array too small, need:%d blocks on DUT%d \n";
constexpr const char* MAP_TOO_SMALL_LINE = "Map table is too small for %d blocks on DUT%d \n";
constexpr const char* TOO_MANY_BAD_BLOCKS_LINE =
    "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n";
