// Lets a test run the algorithm with a scheme class of its own, on a device small enough to follow.
#pragma once

#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/Registration.h"
#include "tests/support/Errors.h"
#include "tests/support/TestSite.h"

// The skip scheme has 12 image blocks on these.
inline const TestDevice TINY = {.blocks = 16, .pages_per_block = 4};
inline const TestDevice TINY_X16 = {.blocks = 16, .pages_per_block = 4, .bus_width = 16};
inline const TestDevice TINY_TWO_DIES = {.blocks = 16, .pages_per_block = 4, .dies = 2};
inline const TestDevice TINY_SMALL_PAGE = {
    .blocks = 16, .pages_per_block = 4, .main_bytes = 512, .spare_bytes = 16};
inline const TestDevice TINY_SMALL_PAGE_X16 = {
    .blocks = 16, .pages_per_block = 4, .main_bytes = 512, .spare_bytes = 16, .bus_width = 16};

inline TestDevice WithFlags(TestDevice device, uint32_t rsv2, uint32_t rsv3 = 0, uint32_t rsv4 = 0)
{
    device.reserved2 = rsv2;
    device.reserved3 = rsv3;
    device.reserved4 = rsv4;
    return device;
}

void UseOwnScheme(TestSite& site, BadBlockMgr::ConstructFunction construct);

template <typename Scheme>
void UseOwnScheme(TestSite& site)
{
    UseOwnScheme(site, [](BadBlockMgr::BB_SCHEME_PARAMS* params) {
        return ConstructScheme<Scheme>(*params, "OwnScheme");
    });
}

// The error of a step of the site while the module's heap is short, which must have refused one
// request; the power cycle is ended after it.
std::optional<ProgException> ErrorOnAShortHeap(TestSite& site, const std::function<void()>& step);

// Changes one byte of a part's page behind the bus's back.
void Poke(TestSite& site, uint32_t socket, site::PageAddress at, uint32_t byte, uint8_t value = 0);

// Puts data into page 2 of every block, which is no mark page.
void Soil(TestSite& site);

// The commands and address bytes that a part has heard while tracing: "70 00 @00 @00 @C2 30".
std::string Heard(const site::NandPart& part);
