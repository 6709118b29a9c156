// Which functions of the traced copy of the module a stretch of a run enters. That copy is compiled
// with the compiler's function-entry instrumentation (-finstrument-functions), so that each entry
// into a function of the rooms of bad-block handling calls __cyg_profile_func_enter with the
// function's address. The names come from the program's symbol table, as `nm -C` printed it when
// the program was linked: the file beside the program, with ".symbols" added to its name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Until it is stopped, the entries into traced functions are recorded. One at a time.
class FunctionTrace {
public:
    FunctionTrace();
    ~FunctionTrace();
    FunctionTrace(const FunctionTrace&) = delete;
    FunctionTrace& operator=(const FunctionTrace&) = delete;

    // Ends the recording; what it recorded stays, and another trace may start.
    void Stop();

    // The functions entered so far, each once, in the order of their first entry, named as
    // FunctionNameOf names them. A function that the symbol table does not name is "?".
    std::vector<std::string> Entered() const;

    // As Entered, of the entries while a function of that qualified name ran, itself included.
    std::vector<std::string> EnteredWithin(std::string_view function) const;

    struct Entries {
        std::vector<uintptr_t> order;
        std::unordered_set<uintptr_t> seen;
        void Add(uintptr_t function);
    };
    struct Recording {
        Entries entered;
        std::unordered_map<uintptr_t, Entries> within; // by a function that ran at the entry
    };

private:
    static std::vector<std::string> NamesOf(const std::vector<uintptr_t>& functions);

    Recording m_recording;
};

// "Foo::Bar" of "(anonymous namespace)::Foo::Bar": a name as the program's own code writes it.
std::string WithoutAnonymousNamespaces(std::string name);

// The qualified name of a function, from its demangled symbol: "BBMgr_Skip::NumBlocksProgGet" of
// "BBMgr_Skip::NumBlocksProgGet() const", with no "(anonymous namespace)::", no " [clone .x]",
// and no return type or template arguments: "FdmScheme::Generate" of
// "void FdmScheme::Generate<F>(F)".
std::string FunctionNameOf(std::string_view symbol);

// Whether the function is the one asked for: the same qualified name, or one that ends in "::" and
// the name asked. "NumBlocksProgGet" is that function of every class,
// "BBMgr_Skip::NumBlocksProgGet" only the skip core's.
bool IsFunctionAsked(std::string_view function, std::string_view asked);

// The functions that report their entries, each once, named as FunctionNameOf names them: those
// that the file beside the program that ends in ".traced" lists, which bench/traced-functions wrote
// from the program's traced objects when it was linked.
const std::vector<std::string>& TracedFunctions();

// Whether any of the functions is the one asked for.
bool AnyFunctionAsked(const std::vector<std::string>& functions, std::string_view asked);

// Where no function is the one asked for, the names nearest to it, each once: of each function, as
// many of the last parts of its name as the name asked has ("GoodBlockBelow" for "GoodBlockBelw",
// "BadBlockMgr::GoodBlockBelow" for "BadBlockMgr::GoodBlockBelw"); the `count` fewest edits away,
// the nearest first, then in the order of the alphabet.
std::vector<std::string> NearestNames(const std::vector<std::string>& functions,
                                      std::string_view asked, size_t count = 5);

// For each id, in the order first seen, the rows that entered the function asked for: "234: 234
// 234_no_table". An id none of whose rows entered it is left out.
struct RowEntries {
    uint32_t id = 0;
    std::string label; // "234", "234_no_table"
    std::vector<std::string> entered;
};
struct IdEntering {
    uint32_t id = 0;
    std::vector<std::string> rows;
};
std::vector<IdEntering> RowsEntering(const std::vector<RowEntries>& rows, std::string_view asked);
std::string LineOf(const IdEntering& entering);
