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

// For each id, in the order first seen, whether any of its rows entered the function asked for.
struct RowEntries {
    uint32_t id = 0;
    std::vector<std::string> entered;
};
std::vector<uint32_t> IdsEntering(const std::vector<RowEntries>& rows, std::string_view asked);
