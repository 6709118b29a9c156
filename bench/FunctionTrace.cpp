#include "bench/FunctionTrace.h"

#include <algorithm>
#include <fstream>
#include <link.h>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace {

// The file beside the program whose name is the program's and then `suffix`.
std::ifstream OpenBesideProgram(const char* suffix)
{
    char program[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        throw std::runtime_error("the program's own file cannot be found");
    const std::string file = std::string(program, length) + suffix;
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error(file + " cannot be read");
    return in;
}

// The traced functions that a thread has entered and not yet left, the outermost first.
thread_local std::vector<uintptr_t> running;

// The trace that records, if any. The module runs on a thread of its own.
std::mutex recording_lock;
FunctionTrace::Recording* recording = nullptr;

// The names of the program's functions by the address where they are loaded, from the file that
// `nm -C --defined-only` wrote when the program was linked.
class Symbols {
public:
    Symbols()
    {
        std::ifstream in = OpenBesideProgram(".symbols");
        const uintptr_t bias = LoadBias();
        // "0000000000012340 T BBMgr_Skip::NumBlocksProgGet()"
        for (std::string line; std::getline(in, line);) {
            const size_t type = line.find(' ');
            if (type == line.npos || type + 3 > line.size() || line[type + 2] != ' ')
                continue;
            if (line[type + 1] != 'T' && line[type + 1] != 't' && line[type + 1] != 'W' &&
                line[type + 1] != 'w')
                continue;
            const uintptr_t address = std::stoull(line.substr(0, type), nullptr, 16) + bias;
            std::vector<std::string>& names = m_by_address[address];
            std::string name = FunctionNameOf(std::string_view(line).substr(type + 3));
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
        }
    }

    // Every name of the function that starts at the address: more than one where code was shared.
    const std::vector<std::string>* At(uintptr_t address) const
    {
        const auto entry = m_by_address.find(address);
        return entry == m_by_address.end() ? nullptr : &entry->second;
    }

private:
    // Where the program is loaded, against the addresses of its file.
    static uintptr_t LoadBias()
    {
        uintptr_t bias = 0;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                *static_cast<uintptr_t*>(out) = info->dlpi_addr;
                return 1; // the program itself comes first
            },
            &bias);
        return bias;
    }

    std::map<uintptr_t, std::vector<std::string>> m_by_address;
};

const Symbols& TheSymbols()
{
    static const Symbols symbols;
    return symbols;
}

} // namespace

void FunctionTrace::Entries::Add(uintptr_t function)
{
    if (seen.insert(function).second)
        order.push_back(function);
}

// The instrumented code calls these at each entry into a function and at each way out of it, an
// exception that passes through it included.
extern "C" {
__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* function, void*)
{
    const auto address = reinterpret_cast<uintptr_t>(function);
    running.push_back(address);
    const std::lock_guard lock(recording_lock);
    if (recording == nullptr)
        return;
    recording->entered.Add(address);
    for (const uintptr_t outer : running)
        recording->within[outer].Add(address);
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void*, void*)
{
    if (!running.empty())
        running.pop_back();
}
}

FunctionTrace::FunctionTrace()
{
    TheSymbols(); // read before the first entry, which must not wait for it
    const std::lock_guard lock(recording_lock);
    if (recording != nullptr)
        throw std::logic_error("two traces at once");
    recording = &m_recording;
}

FunctionTrace::~FunctionTrace()
{
    Stop();
}

void FunctionTrace::Stop()
{
    const std::lock_guard lock(recording_lock);
    if (recording == &m_recording)
        recording = nullptr;
}

std::vector<std::string> FunctionTrace::Entered() const
{
    const std::lock_guard lock(recording_lock);
    return NamesOf(m_recording.entered.order);
}

std::vector<std::string> FunctionTrace::EnteredWithin(std::string_view function) const
{
    const std::lock_guard lock(recording_lock);
    std::vector<uintptr_t> entered;
    for (const uintptr_t outer : m_recording.entered.order) {
        const std::vector<std::string>* named = TheSymbols().At(outer);
        if (named == nullptr || std::ranges::find(*named, function) == named->end())
            continue;
        for (const uintptr_t inner : m_recording.within.at(outer).order) {
            if (std::ranges::find(entered, inner) == entered.end())
                entered.push_back(inner);
        }
    }
    return NamesOf(entered);
}

std::vector<std::string> FunctionTrace::NamesOf(const std::vector<uintptr_t>& functions)
{
    std::vector<std::string> names;
    for (const uintptr_t address : functions) {
        const std::vector<std::string>* named = TheSymbols().At(address);
        if (named == nullptr)
            names.push_back("?");
        else
            names.insert(names.end(), named->begin(), named->end());
    }
    return names;
}

std::string WithoutAnonymousNamespaces(std::string name)
{
    for (const std::string_view anonymous = "(anonymous namespace)::";;) {
        const size_t at = name.find(anonymous);
        if (at == name.npos)
            return name;
        name.erase(at, anonymous.size());
    }
}

namespace {

// "void A<int>::F<B>" without its return type and template arguments: "A::F". Brackets within
// parentheses or braces, as in the name of a lambda, stay.
std::string WithoutTypes(const std::string& name)
{
    std::string plain;
    int angles = 0;
    int others = 0;
    for (const char each : name) {
        if (others == 0 && each == '<')
            ++angles;
        else if (others == 0 && each == '>')
            --angles;
        else if (angles == 0 && each == ' ' && others == 0)
            plain.clear(); // what came before is the return type
        else if (angles == 0) {
            others += each == '(' || each == '{' ? 1 : each == ')' || each == '}' ? -1 : 0;
            plain += each;
        }
    }
    return plain;
}

} // namespace

std::string FunctionNameOf(std::string_view symbol)
{
    std::string name(symbol);
    if (const size_t clone = name.find(" [clone "); clone != name.npos)
        name.erase(clone);
    name = WithoutAnonymousNamespaces(name);
    // The parameters are the last parenthesis at depth 0, before the qualifiers ("const", "&").
    if (const size_t close = name.rfind(')'); close != name.npos) {
        int depth = 0;
        for (size_t at = close + 1; at-- > 0;) {
            if (name[at] == ')') {
                ++depth;
            } else if (name[at] == '(' && --depth == 0) {
                name.erase(at);
                break;
            }
        }
    }
    // An operator's name may hold a bracket or a space of its own: "operator<", "operator bool".
    return name.find("operator") == name.npos ? WithoutTypes(name) : name;
}

bool IsFunctionAsked(std::string_view function, std::string_view asked)
{
    if (asked.empty() || function.size() < asked.size() || !function.ends_with(asked))
        return false;
    const size_t before = function.size() - asked.size();
    return before == 0 || function.substr(0, before).ends_with("::");
}

const std::vector<std::string>& TracedFunctions()
{
    static const std::vector<std::string> functions = [] {
        std::ifstream in = OpenBesideProgram(".traced");
        std::vector<std::string> names;
        for (std::string line; std::getline(in, line);) {
            std::string name = FunctionNameOf(line);
            if (std::ranges::find(names, name) == names.end())
                names.push_back(std::move(name));
        }
        return names;
    }();
    return functions;
}

bool AnyFunctionAsked(const std::vector<std::string>& functions, std::string_view asked)
{
    return std::ranges::any_of(
        functions, [&](const std::string& function) { return IsFunctionAsked(function, asked); });
}

namespace {

size_t PartsOf(std::string_view name)
{
    size_t parts = 1;
    for (size_t at = name.find("::"); at != name.npos; at = name.find("::", at + 2))
        ++parts;
    return parts;
}

// "B::C" of "A::B::C" for two parts; the whole name where it has no more.
std::string_view LastParts(std::string_view name, size_t parts)
{
    size_t start = name.size();
    for (; parts > 0; --parts) {
        const size_t at = start == 0 ? name.npos : name.rfind("::", start - 1);
        if (at == name.npos)
            return name;
        start = at;
    }
    return name.substr(start + 2);
}

// The fewest insertions, deletions and replacements of characters that make one text the other.
size_t EditsBetween(std::string_view from, std::string_view to)
{
    std::vector<size_t> row(to.size() + 1);
    for (size_t column = 0; column < row.size(); ++column)
        row[column] = column;
    for (size_t line = 1; line <= from.size(); ++line) {
        size_t diagonal = row[0];
        row[0] = line;
        for (size_t column = 1; column <= to.size(); ++column) {
            const size_t above = row[column];
            row[column] = std::min({above + 1, row[column - 1] + 1,
                                    diagonal + (from[line - 1] == to[column - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

std::vector<std::string> NearestNames(const std::vector<std::string>& functions,
                                      std::string_view asked, size_t count)
{
    const size_t parts = PartsOf(asked);
    std::set<std::pair<size_t, std::string>> near; // by edits, then name
    for (const std::string& function : functions) {
        const std::string_view name = LastParts(function, parts);
        near.emplace(EditsBetween(asked, name), name);
    }
    std::vector<std::string> names;
    for (auto each = near.begin(); each != near.end() && names.size() < count; ++each)
        names.push_back(each->second);
    return names;
}

std::vector<IdEntering> RowsEntering(const std::vector<RowEntries>& rows, std::string_view asked)
{
    std::vector<IdEntering> ids;
    for (const RowEntries& row : rows) {
        if (!AnyFunctionAsked(row.entered, asked))
            continue;
        auto entry = std::ranges::find(ids, row.id, &IdEntering::id);
        if (entry == ids.end())
            entry = ids.insert(entry, {row.id, {}});
        entry->rows.push_back(row.label);
    }
    return ids;
}

std::string LineOf(const IdEntering& entering)
{
    std::string line = std::to_string(entering.id) + ":";
    for (const std::string& row : entering.rows)
        line += " " + row;
    return line;
}
