/*
 * Puts a verdict into words, as a string or on a stream; only a failure carries an operation and,
 * where the address gives one, a place.
 */
#include "site/firmware/Verdict.h"

#include <ostream>

using namespace AlgorithmTypes;

namespace site {
namespace {

// The low 12 bits are the page: 0x29001 is block 41, page 1.
constexpr uint32_t PAGES_PER_ADDRESS_BLOCK = 1 << 12;

std::string NameOf(DEV_OP_E op)
{
    switch (op) {
    case IDCHECK:
        return "idcheck";
    case BLANKCHECK:
        return "blankcheck";
    case ERASE:
        return "erase";
    case PROGRAM:
        return "program";
    case VERIFY:
        return "verify";
    case READ:
        return "read";
    case BBSCAN:
        return "bbscan";
    default:
        // Codes without a name here, NONE among them, show as their number.
        return "operation " + std::to_string(op);
    }
}

// The address of a failed identity check counts ID bytes, and a failed scan is of the whole part.
std::string PlaceOf(const Verdict& verdict)
{
    // This tests whether an address is present, not its value: address 0 still gives block 0 page
    // 0.
    if (!verdict.address || verdict.op == IDCHECK || verdict.op == BBSCAN)
        return "";
    return " at block " + std::to_string(*verdict.address / PAGES_PER_ADDRESS_BLOCK) + " page " +
           std::to_string(*verdict.address % PAGES_PER_ADDRESS_BLOCK);
}

} // namespace

std::string ToString(const Verdict& verdict)
{
    switch (verdict.state) {
    case Verdict::Pass:
        return "pass";
    case Verdict::Fail:
        return "fail " + NameOf(verdict.op) + PlaceOf(verdict);
    case Verdict::Incomplete:
        return "incomplete";
    default:
        return "empty";
    }
}

std::ostream& operator<<(std::ostream& out, const Verdict& verdict)
{
    return out << ToString(verdict);
}

} // namespace site
