/*
 * Turns a raised ProgException into a value and builds matchers for it, so that a test can check
 * code, message and origin in one expectation. ErrorOf feeds the matchers, and PrintTo words the
 * failure text.
 */
#include "tests/support/Errors.h"

using namespace testing;

std::optional<ProgException> ErrorOf(const std::function<void()>& action)
{
    // Exceptions of other types pass through to the test.
    try {
        action();
    } catch (const ProgException& error) {
        return error;
    }
    return std::nullopt;
}

void PrintTo(const ProgException& error, std::ostream* out)
{
    *out << "error " << error.code << " at " << error.file << ':' << error.line << ": "
         << error.message;
}

ErrorMatcher IsError(uint32_t code)
{
    // Optional fails on an empty value, so an action that raised nothing never matches.
    return Optional(Field("code", &ProgException::code, code));
}

ErrorMatcher IsError(uint32_t code, const Matcher<const std::string&>& message)
{
    const auto text = [](const ProgException& error) { return std::string(error.message); };
    return AllOf(IsError(code), Optional(ResultOf("message", text, message)));
}

ErrorMatcher IsRaisedAt(const std::string& file, uint16_t line)
{
    const auto name = [](const ProgException& error) { return std::string(error.file); };
    return Optional(AllOf(ResultOf("file", name, file), Field("line", &ProgException::line, line)));
}
