// The codes that the firmware and the module exchange.
#pragma once

#include <cstdint>

// Socket index s is bit s of every socket mask. The firmware, and most messages, call it 4 - s.
constexpr uint32_t MAX_SOCKET_NUM = 4;
constexpr uint8_t ALL_SOCKETS = 0x0F;

namespace AlgorithmTypes {

// The operation that a socket failure belongs to.
enum DEV_OP_E : uint32_t {
    IDCHECK = 0,
    BLANKCHECK = 1,
    ERASE = 2,
    PROGRAM = 3,
    VERIFY = 5,
    READ = 6,   // also a ready wait, and bad blocks that break a scheme's rules
    BBSCAN = 7, // a scheme could not tell the bad blocks
    NONE = 23,
};

// Tells which interfaces an algorithm object has, and how it is destroyed.
enum ALGO_TYPE_E : uint32_t {
    ALGO_TYPE_ALGORITHM = 1,
    ALGO_TYPE_FLASH = 2,
    ALGO_TYPE_OWN_DTOR_A = 3,
    ALGO_TYPE_OWN_DTOR_B = 4,
    ALGO_TYPE_FLASH64 = 5,
    ALGO_TYPE_PAGING_HEAP = 6,
    ALGO_TYPE_PAGING_B = 8,
    ALGO_TYPE_PAGING_C = 9,
};

// The stored type word: the type, and a marker for an object that lives in the pool.
constexpr uint32_t ALGO_TYPE_MASK = 0x0000FFFF;
constexpr uint32_t ALGO_TYPE_IN_POOL = 0x80000000;

enum ALG_SUPPORT_QUERY_E : uint32_t {
    ALG_SUPPORT_PAGING = 0,
    ALG_SUPPORT_TW = 2, // Turbo-Weave streaming
};

// The oscillator's frequency codes are the FPGA's; the module passes them on.
enum OSC_FREQ_E : uint8_t {};

} // namespace AlgorithmTypes

enum PROG_API_TYPE_E : uint32_t {
    PROG_API_GENERIC = 1,
    PROG_API_FLASH = 2,
};

// What an operation answers.
enum ALG_RESULT_E : int {
    ALG_RESULT_OK = 0,
    ALG_RESULT_ABORTED = 1,
    ALG_RESULT_NOT_SUPPORTED = 2,
    ALG_RESULT_BLANK_FAIL = 3,
    ALG_RESULT_PROGRAM_FAIL = 6,
    ALG_RESULT_ERASE_FAIL = 10,
    ALG_RESULT_VERIFY_FAIL = 11,
    ALG_RESULT_DEVICE_TIMEOUT = 12,
};

// The code of an error that ends an operation.
enum ALG_ERROR_E : uint32_t {
    ALG_ERROR_POOL = 31,
    ALG_ERROR_ASSERT = 32,
    ALG_ERROR_NOT_SUPPORTED = 33,
    ALG_ERROR_BOARD = 37,
    ALG_ERROR_ARG_RANGE = 39,
    ALG_ERROR_RANGE = 40, // block, page or image window
    ALG_ERROR_IMAGE_SIZE = 41,
    ALG_ERROR_DATABASE = 545, // a scheme's configuration is missing or too small
    ALG_ERROR_INCOMPATIBLE = 552,
    ALG_ERROR_SETUP = 553,
    ALG_ERROR_TW_SEEK = 689,
};
