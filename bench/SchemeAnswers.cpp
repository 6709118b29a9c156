#include "bench/SchemeAnswers.h"

#include "module/bbm/BadBlockMgr.h"

#include <algorithm>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <link.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

// GCC hands out the function that a bound pointer to a virtual member calls.
#pragma GCC diagnostic ignored "-Wpmf-conversions"

namespace {

using Programmed = uint32_t (*)(BadBlockMgr*);
using Translated = void (*)(BadBlockMgr*, uint32_t, uint32_t*);

const char* const OPERATIONS[] = {"NumBlocksProgGet", "NumBlocksReadGet", "BlockNumTranslate"};

std::string Demangled(const char* name)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    std::string text = status == 0 ? plain.get() : name;
    for (const std::string anonymous = "(anonymous namespace)::";;) {
        const size_t at = text.find(anonymous);
        if (at == text.npos)
            return text;
        text.erase(at, anonymous.size());
    }
}

// "SkipScheme::NumBlocksProgGet" for a function of one of the three operations; else empty.
std::string OperationIn(const std::string& function)
{
    const size_t arguments = function.find('(');
    const size_t scope = function.rfind("::", arguments);
    if (arguments == function.npos || scope == function.npos)
        return "";
    const std::string member = function.substr(scope + 2, arguments - scope - 2);
    if (std::ranges::find(OPERATIONS, member) == std::end(OPERATIONS))
        return "";
    return function.substr(0, arguments);
}

struct Symbol {
    std::string name; // demangled
    size_t size = 0;
};

// The program's own symbols, from its file, at the addresses where it is loaded.
class Symbols {
public:
    Symbols()
    {
        std::ifstream in("/proc/self/exe", std::ios::binary);
        const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
        const auto& header = *reinterpret_cast<const ElfW(Ehdr)*>(file.data());
        const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(file.data() + header.e_shoff);
        const uintptr_t bias = LoadBias();
        for (int index = 0; index < header.e_shnum; ++index) {
            if (sections[index].sh_type != SHT_SYMTAB)
                continue;
            const char* names = file.data() + sections[sections[index].sh_link].sh_offset;
            const auto* symbols =
                reinterpret_cast<const ElfW(Sym)*>(file.data() + sections[index].sh_offset);
            const size_t count = sections[index].sh_size / sizeof(ElfW(Sym));
            for (size_t symbol = 0; symbol < count; ++symbol) {
                const int type = ELF64_ST_TYPE(symbols[symbol].st_info);
                if ((type != STT_FUNC && type != STT_OBJECT) || symbols[symbol].st_size == 0)
                    continue;
                m_by_address[bias + symbols[symbol].st_value].push_back(
                    {Demangled(names + symbols[symbol].st_name), symbols[symbol].st_size});
            }
        }
    }

    // All names that start at the address.
    const std::vector<Symbol>* At(uintptr_t address) const
    {
        const auto entry = m_by_address.find(address);
        return entry == m_by_address.end() ? nullptr : &entry->second;
    }

    // The start of the symbol that holds the address, or 0.
    uintptr_t StartOf(uintptr_t address) const
    {
        auto entry = m_by_address.upper_bound(address);
        if (entry == m_by_address.begin())
            return 0;
        --entry;
        return address < entry->first + entry->second.front().size ? entry->first : 0;
    }

private:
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

    std::map<uintptr_t, std::vector<Symbol>> m_by_address;
};

const Symbols& TheSymbols()
{
    static const Symbols symbols;
    return symbols;
}

// "Class::Operation" of a function of the three operations that starts at the address.
std::string OperationAt(uintptr_t address)
{
    const std::vector<Symbol>* names = TheSymbols().At(address);
    if (names == nullptr)
        return "";
    std::string found;
    for (const Symbol& symbol : *names) {
        const std::string operation = OperationIn(symbol.name);
        if (operation.empty() || operation == found)
            continue;
        found = found.empty() ? operation : found + " = " + operation; // code folded into one
    }
    return found;
}

// The functions of the three operations that the code at the address calls or jumps to directly,
// and theirs in turn. An x86-64 call or jump names its target 5 bytes on, relative to the next
// instruction; a stray byte that looks like one would have to hit a function's first byte too.
void AddDirectCallsFrom(uintptr_t function, std::vector<uintptr_t>& functions)
{
#if defined(__x86_64__)
    const std::vector<Symbol>* names = TheSymbols().At(function);
    if (names == nullptr)
        return;
    const auto* code = reinterpret_cast<const uint8_t*>(function);
    for (size_t at = 0; at + 5 <= names->front().size; ++at) {
        if (code[at] != 0xE8 && code[at] != 0xE9)
            continue;
        int32_t displacement = 0;
        std::memcpy(&displacement, code + at + 1, sizeof displacement);
        const uintptr_t target = function + at + 5 + displacement;
        if (target == function || OperationAt(target).empty() ||
            std::ranges::find(functions, target) != functions.end())
            continue;
        functions.push_back(target);
        AddDirectCallsFrom(target, functions);
    }
#else
    static_cast<void>(function);
    static_cast<void>(functions);
#endif
}

// While it lives, the object's virtual calls of the three operations are noted in `called`.
class NotedVirtualCalls {
public:
    NotedVirtualCalls(BadBlockMgr& scheme, const uintptr_t (&functions)[3])
        : m_scheme(scheme), m_own_table(*reinterpret_cast<uintptr_t**>(&scheme))
    {
        const auto table = reinterpret_cast<uintptr_t>(m_own_table);
        const uintptr_t start = TheSymbols().StartOf(table);
        const std::vector<Symbol>* names = TheSymbols().At(start);
        if (start == 0 || names == nullptr)
            throw std::runtime_error("no symbol holds the table of virtual functions at " +
                                     std::to_string(table));
        const auto* first = reinterpret_cast<const uintptr_t*>(start);
        m_copy.assign(first, first + names->front().size / sizeof(uintptr_t));
        const size_t offset = (table - start) / sizeof(uintptr_t);
        for (size_t slot = offset; slot < m_copy.size(); ++slot) {
            for (int operation = 0; operation < 3; ++operation) {
                if (m_copy[slot] == functions[operation])
                    m_copy[slot] = STUBS[operation];
            }
        }
        std::ranges::copy(functions, real);
        *reinterpret_cast<uintptr_t**>(&scheme) = m_copy.data() + offset;
        noted = this;
    }
    ~NotedVirtualCalls()
    {
        *reinterpret_cast<uintptr_t**>(&m_scheme) = m_own_table;
        noted = nullptr;
    }
    NotedVirtualCalls(const NotedVirtualCalls&) = delete;
    NotedVirtualCalls& operator=(const NotedVirtualCalls&) = delete;

    std::vector<int> called; // by index into OPERATIONS

private:
    static uint32_t Programmed(BadBlockMgr* scheme)
    {
        noted->called.push_back(0);
        return reinterpret_cast<::Programmed>(noted->real[0])(scheme);
    }
    static uint32_t Verified(BadBlockMgr* scheme)
    {
        noted->called.push_back(1);
        return reinterpret_cast<::Programmed>(noted->real[1])(scheme);
    }
    static void Translated(BadBlockMgr* scheme, uint32_t block, uint32_t* phys)
    {
        noted->called.push_back(2);
        reinterpret_cast<::Translated>(noted->real[2])(scheme, block, phys);
    }
    static inline const uintptr_t STUBS[] = {reinterpret_cast<uintptr_t>(&Programmed),
                                             reinterpret_cast<uintptr_t>(&Verified),
                                             reinterpret_cast<uintptr_t>(&Translated)};
    static inline NotedVirtualCalls* noted = nullptr;

    BadBlockMgr& m_scheme;
    uintptr_t* const m_own_table;
    std::vector<uintptr_t> m_copy;
    uintptr_t real[3] = {};
};

} // namespace

std::string ClassChainOf(const BadBlockMgr& scheme)
{
    std::string chain;
    for (const std::type_info* type = &typeid(scheme); type != nullptr;) {
        chain += (chain.empty() ? "" : " < ") + Demangled(type->name());
        const auto* single = dynamic_cast<const abi::__si_class_type_info*>(type);
        type = single == nullptr ? nullptr : single->__base_type;
    }
    return chain;
}

Answers AnswersOf(BadBlockMgr& scheme)
{
    const uintptr_t functions[3] = {
        reinterpret_cast<uintptr_t>((::Programmed)(scheme.*(&BadBlockMgr::NumBlocksProgGet))),
        reinterpret_cast<uintptr_t>((::Programmed)(scheme.*(&BadBlockMgr::NumBlocksReadGet))),
        reinterpret_cast<uintptr_t>((::Translated)(scheme.*(&BadBlockMgr::BlockNumTranslate))),
    };
    std::string answers[3];
    for (int operation = 0; operation < 3; ++operation) {
        std::vector<int> virtual_calls;
        {
            NotedVirtualCalls noted(scheme, functions);
            if (operation == 2) {
                uint32_t phys[MAX_SOCKET_NUM] = {};
                reinterpret_cast<::Translated>(functions[2])(&scheme, 1, phys);
            } else {
                reinterpret_cast<::Programmed>(functions[operation])(&scheme);
            }
            virtual_calls = noted.called;
        }
        std::vector<uintptr_t> computing = {functions[operation]};
        AddDirectCallsFrom(functions[operation], computing);
        for (const int called : virtual_calls) {
            if (std::ranges::find(computing, functions[called]) != computing.end())
                continue;
            computing.push_back(functions[called]);
            AddDirectCallsFrom(functions[called], computing);
        }
        for (const uintptr_t function : computing) {
            const std::string name = OperationAt(function);
            answers[operation] +=
                (answers[operation].empty() ? "" : ", ") + (name.empty() ? std::string("?") : name);
        }
    }
    return {answers[0], answers[1], answers[2]};
}
