/*
 * Checks the trace of entered functions and the helpers that work on its names. The first tests
 * run the fixture's small functions while a FunctionTrace is alive and compare the names it
 * recorded; only one trace may record at a time, so each is scoped or stopped before the next
 * starts. Apart from the check of the list of traced functions, the other tests feed written-out
 * symbols, names and rows to the helpers. scheme_cores relies on the same matching, grouping and
 * suggestions to answer its --enters option.
 */
#include "bench/FunctionTrace.h"
#include "bench/TracedFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Called through a pointer, so that the compiler cannot see which class answers.
int CountOf(const crafted::Base& object)
{
    return object.Count();
}

TEST(FunctionTrace, NamesEachFunctionEnteredOnceInTheOrderFirstEntered)
{
    const crafted::Derived derived;
    // Declared outside the block so that the names outlive the trace and are checked once it has
    // ended.
    std::vector<std::string> entered;
    {
        const FunctionTrace trace;
        // Base::Count doubles the member's 3 to 6, and Derived::Count adds 1.
        EXPECT_EQ(CountOf(derived), 7);
        // The second call enters the same four functions again, which must add nothing to the
        // list.
        EXPECT_EQ(CountOf(derived), 7);
        entered = trace.Entered();
    }
    // The override, the base it calls, an inline member and a function of an anonymous namespace.
    EXPECT_THAT(entered, ElementsAre("crafted::Derived::Count", "crafted::Base::Count",
                                     "crafted::Base::Helper", "crafted::Twice"));
}

TEST(FunctionTrace, RecordsOnlyWhileItLives)
{
    const crafted::Base base;
    // Runs before a trace exists, so its name must be missing from the list below.
    EXPECT_EQ(crafted::Unentered(), 0);
    std::vector<std::string> entered;
    {
        const FunctionTrace trace;
        EXPECT_EQ(CountOf(base), 6);
        entered = trace.Entered();
    }
    EXPECT_THAT(entered,
                ElementsAre("crafted::Base::Count", "crafted::Base::Helper", "crafted::Twice"));
    {
        const FunctionTrace trace;
        // The names that the previous trace recorded do not carry over into a new one.
        EXPECT_THAT(trace.Entered(), IsEmpty());
        EXPECT_THROW(FunctionTrace second, std::logic_error);
    }
}

TEST(FunctionTrace, NamesWhatWasEnteredWhileAFunctionRan)
{
    const crafted::Derived derived;
    FunctionTrace trace;
    EXPECT_EQ(CountOf(derived), 7);
    // Fail leaves by an exception and not by a return. Unentered runs right after it, so the trace
    // must count Fail as ended by then, or Unentered would be listed within it below.
    EXPECT_THROW(crafted::Fail(), std::runtime_error);
    EXPECT_EQ(crafted::Unentered(), 0);
    trace.Stop();
    EXPECT_EQ(crafted::Unentered(), 0);
    // Derived::Count is left out although it made the call: only the named function and what ran
    // inside it are listed.
    EXPECT_THAT(trace.EnteredWithin("crafted::Base::Count"),
                ElementsAre("crafted::Base::Count", "crafted::Base::Helper", "crafted::Twice"));
    EXPECT_THAT(trace.EnteredWithin("crafted::Fail"), ElementsAre("crafted::Fail"));
    EXPECT_THAT(trace.EnteredWithin("crafted::Unentered"), ElementsAre("crafted::Unentered"));
    EXPECT_THAT(trace.EnteredWithin("Count"), IsEmpty()); // a qualified name only
    // Stopped, it lets another trace start.
    const FunctionTrace next;
    EXPECT_THAT(next.Entered(), IsEmpty());
}

// A name keeps its namespaces and classes but loses the return type, parameters, template
// arguments, trailing qualifiers and clone suffix. Cutting at the first space or bracket would not
// do: "operator bool" contains a space, "operator()" has brackets of its own, and a lambda's
// operator() keeps the parameters of the function around it.
TEST(FunctionTrace, NameOfASymbol)
{
    const struct {
        const char* symbol;
        const char* name;
    } cases[] = {
        {"BBMgr_Skip::NumBlocksProgGet() const", "BBMgr_Skip::NumBlocksProgGet"},
        {"(anonymous namespace)::Twice(int)", "Twice"},
        {"a::(anonymous namespace)::B::F(unsigned int, unsigned int*)", "a::B::F"},
        {"PartitionScheme::Find(unsigned int) [clone .constprop.0]", "PartitionScheme::Find"},
        {"BlockMap::Each(void (*)(unsigned int), int) const", "BlockMap::Each"},
        {"Table::operator()(int) const", "Table::operator()"},
        {"Table::operator()() &&", "Table::operator()"},
        {"BadBlockMgr* ConstructScheme<BBMgr_Skip>(BadBlockMgr::BB_SCHEME_PARAMS*)",
         "ConstructScheme"},
        {"void FdmScheme::Generate<Wct::Make(Request const&)::{lambda(std::span<unsigned char, "
         "18ul>, unsigned int)#1}>(Request const&, Wct::Make(Request const&)::{lambda(std::span<"
         "unsigned char, 18ul>, unsigned int)#1})",
         "FdmScheme::Generate"},
        {"Table<4u, Entry<2u> >::Find(unsigned int) const", "Table::Find"},
        {"Wct::Make(Request const&)::{lambda(std::span<unsigned char, 18ul>, unsigned int)#1}::"
         "operator()(std::span<unsigned char, 18ul>, unsigned int) const",
         "Wct::Make(Request const&)::{lambda(std::span<unsigned char, 18ul>, unsigned int)#1}::"
         "operator()"},
        {"Flag::operator bool() const", "Flag::operator bool"},
        {"memcpy", "memcpy"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(FunctionNameOf(each.symbol), each.name) << each.symbol;
}

// What is asked must equal the function's last parts, whole from one "::" to the next. So
// "Skip::NumBlocksProgGet" does not match within BBMgr_Skip, a class alone is no function, and a
// name with more parts than the function has fails.
TEST(FunctionTrace, FunctionAskedByQualifiedOrBareName)
{
    const struct {
        const char* function;
        const char* asked;
        bool answer;
    } cases[] = {
        {"BBMgr_Skip::NumBlocksProgGet", "BBMgr_Skip::NumBlocksProgGet", true},
        {"BBMgr_Skip::NumBlocksProgGet", "NumBlocksProgGet", true},
        {"a::BBMgr_Skip::NumBlocksProgGet", "BBMgr_Skip::NumBlocksProgGet", true},
        {"BBMgr_Skip::NumBlocksProgGet", "PartitionScheme::NumBlocksProgGet", false},
        {"BBMgr_Skip::NumBlocksProgGet", "Skip::NumBlocksProgGet", false},
        {"BBMgr_Skip::NumBlocksProgGet", "BlocksProgGet", false},
        {"BBMgr_Skip::NumBlocksProgGet", "BBMgr_Skip", false},
        {"BBMgr_Skip::NumBlocksProgGet", "", false},
        {"Twice", "Twice", true},
        {"Twice", "crafted::Twice", false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(IsFunctionAsked(each.function, each.asked), each.answer)
            << each.function << " asked as " << each.asked;
}

// Each row holds an id, its label and the functions its job entered. "A::G" finds nothing although
// A::F and B::G were both entered, since class and function must match in one and the same name.
TEST(FunctionTrace, RowsThatEnterAFunctionByTheirIds)
{
    const std::vector<RowEntries> rows = {
        {5, "5", {"A::F"}},   {5, "5_b", {"B::F", "B::G"}}, {7, "7", {"B::G"}},
        {9, "9", {"C::H"}},   {9, "9_b", {"B::F"}},         {3, "3", {}},
        {5, "5_c", {"B::G"}},
    };
    const struct {
        const char* asked;
        std::vector<std::string> lines;
    } cases[] = {
        {"F", {"5: 5 5_b", "9: 9_b"}},
        {"B::F", {"5: 5_b", "9: 9_b"}},
        {"A::F", {"5: 5"}},
        {"G", {"5: 5_b 5_c", "7: 7"}}, // an id's rows together, where they lie apart too
        {"H", {"9: 9"}},
        {"A::G", {}},
    };
    for (const auto& each : cases) {
        std::vector<std::string> lines;
        for (const IdEntering& id : RowsEntering(rows, each.asked))
            lines.push_back(LineOf(id));
        EXPECT_EQ(lines, each.lines) << each.asked;
    }
}

TEST(FunctionTrace, TracedFunctionsAreThoseThatReportTheirEntries)
{
    // No trace is started and no fixture function is called here; the names must be listed all the
    // same.
    const std::vector<std::string>& traced = TracedFunctions();
    for (const char* function :
         {"crafted::Base::Count", "crafted::Derived::Count", "crafted::Base::Helper",
          "crafted::Twice", "crafted::Unentered", "crafted::Fail"}) {
        // Exactly one, so a function listed twice fails as well as a missing one.
        EXPECT_EQ(std::ranges::count(traced, function), 1) << function;
    }
    // The fixture's function compiled without the report, and this file's.
    for (const char* asked : {"Untraced", "CountOf", "main"})
        EXPECT_FALSE(AnyFunctionAsked(traced, asked)) << asked;
    EXPECT_TRUE(AnyFunctionAsked(traced, "Count"));
    EXPECT_TRUE(AnyFunctionAsked(traced, "Base::Helper"));
    // Twice lies in the namespace and not in Base, so both parts exist but not together.
    EXPECT_FALSE(AnyFunctionAsked(traced, "Base::Twice"));
}

// Functions are compared by as many trailing parts as were asked for. For "B::Coun", counting
// letters changed or added, B::Count is 1 away, A::Count 2 and C::Counts 3, which is the order
// expected.
TEST(FunctionTrace, NearestNamesToOneThatNoFunctionHas)
{
    const std::vector<std::string> functions = {
        "A::Count",
        "B::Count",
        "C::Counts",
        "A::Twice",
        "BadBlockMgr::GoodBlockBelow",
        "PartitionTable::MapSkipping",
    };
    const struct {
        const char* asked;
        size_t count;
        std::vector<std::string> nearest;
    } cases[] = {
        {"GoodBlockBelw", 1, {"GoodBlockBelow"}},
        {"BadBlockMgr::GoodBlockBelw", 1, {"BadBlockMgr::GoodBlockBelow"}},
        {"PartitionTable::MapSkiping", 1, {"PartitionTable::MapSkipping"}},
        {"Coun", 3, {"Count", "Counts", "Twice"}}, // a bare name once for all its classes
        {"B::Coun", 3, {"B::Count", "A::Count", "C::Counts"}},
        {"X::Count", 2, {"A::Count", "B::Count"}}, // as near: in the order of the alphabet
        {"A::B::Twice", 1, {"A::Twice"}},          // more parts than the function has
    };
    for (const auto& each : cases)
        EXPECT_EQ(NearestNames(functions, each.asked, each.count), each.nearest) << each.asked;
}

} // namespace
