// Checks on the errors that the module raises through the firmware.
#pragma once

#include "module/include/FlashProgAPI.h"

#include <functional>
#include <optional>
#include <ostream>

#include <gmock/gmock.h>

// The error that the action raises, if any.
std::optional<ProgException> ErrorOf(const std::function<void()>& action);

void PrintTo(const ProgException& error, std::ostream* out);

// EXPECT_THAT(ErrorOf([&] { ... }), IsError(553, "Partition overlap."));
using ErrorMatcher = testing::Matcher<const std::optional<ProgException>&>;
ErrorMatcher IsError(uint32_t code);
ErrorMatcher IsError(uint32_t code, const testing::Matcher<const std::string&>& message);
ErrorMatcher IsRaisedAt(const std::string& file, uint16_t line);
