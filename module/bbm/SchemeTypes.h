// The codes that the algorithm and the bad-block schemes exchange.
#pragma once

#include <cstdint>

// In place of a device block: the image block has no home on that socket.
constexpr uint32_t NO_BLOCK = 0xFFFFFFFF;

// How the initial scan finds the bad blocks.
enum BBMARK_STYLE_E : int {
    BBMARK_DEFAULT = 0,   // the algorithm reads the factory marks
    BBMARK_PAGECHECK = 1, // the scheme names pages, data and masks to check in every block
    BBMARK_TABLE = 2,     // the scheme names table pages, and evaluates them
};

// A special mark array has one code per spare word. A block is bad when every odd-coded word
// differs from the expected value, or when any even-coded (_ALL) word does.
enum BBMARK_CHECK_E : uint16_t {
    BBMARK_CHK_NONE = 0,
    BBMARK_CHK_WORD = 1,
    BBMARK_CHK_WORD_ALL = 2,
    BBMARK_CHK_LOBYTE = 3,
    BBMARK_CHK_LOBYTE_ALL = 4,
    BBMARK_CHK_HIBYTE = 5,
    BBMARK_CHK_HIBYTE_ALL = 6,
    BBMARK_CHK_END = 15,
};

// QueryExpOnChipECCState
constexpr uint8_t ONCHIP_ECC_OFF = 0;
constexpr uint8_t ONCHIP_ECC_ON = 15;

// GetBlocksToMarkBad
enum NEW_BAD_BLOCKS_E : int {
    NEW_BAD_BLOCKS_MARK = 0,   // treat them as bad, and mark them at the first program pass
    NEW_BAD_BLOCKS_ASSUME = 1, // only treat them as bad
    NEW_BAD_BLOCKS_NONE = 2,
};

// BB_MarkAnalyzePageResult: the low byte says "bad", the high byte is the sockets that end the
// scan.
constexpr uint16_t BBMARK_RESULT_BAD = 0x00FF;
constexpr uint16_t BBMARK_RESULT_STOP = 0xFF00;

// The bit-error questions
constexpr uint32_t NO_ERROR_LIMIT = 0xFFFFFFFF;
