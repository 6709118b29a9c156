#include "bench/SchemeAnswers.h"

#include "bench/FunctionTrace.h"
#include "module/bbm/BadBlockMgr.h"

#include <algorithm>
#include <cxxabi.h>
#include <functional>
#include <memory>
#include <typeinfo>

namespace {

const char* const OPERATIONS[] = {"NumBlocksProgGet", "NumBlocksReadGet", "BlockNumTranslate"};

// "BBMgr_Qualcomm", "BBMgr_Skip", "BadBlockMgr": the object's class and its bases, its own first.
std::vector<std::string> ClassesOf(const BadBlockMgr& scheme)
{
    std::vector<std::string> classes;
    for (const std::type_info* type = &typeid(scheme); type != nullptr;) {
        int status = 0;
        const std::unique_ptr<char, decltype(&std::free)> plain(
            abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
        classes.push_back(WithoutAnonymousNamespaces(status == 0 ? plain.get() : type->name()));
        const auto* single = dynamic_cast<const abi::__si_class_type_info*>(type);
        type = single == nullptr ? nullptr : single->__base_type;
    }
    return classes;
}

// "SkipScheme::NumBlocksReadGet, SkipScheme::NumBlocksProgGet": the functions of the three
// operations of the object's own classes, not of another object that it holds, such as a part of a
// composite scheme, that the run of an operation enters, or that the job entered while the same
// function ran.
std::string OperationsEntered(const BadBlockMgr& scheme, const FunctionTrace& job,
                              const std::function<void()>& run)
{
    std::vector<std::string> entered;
    {
        const FunctionTrace trace;
        run();
        entered = trace.Entered();
    }
    if (entered.empty())
        return "?";
    for (const std::string& function : job.EnteredWithin(entered.front())) {
        if (std::ranges::find(entered, function) == entered.end())
            entered.push_back(function);
    }
    std::vector<std::string> own;
    for (const std::string& type : ClassesOf(scheme)) {
        for (const char* operation : OPERATIONS)
            own.push_back(type + "::" + operation);
    }
    std::string answer;
    for (const std::string& function : entered) {
        if (function == "?" || std::ranges::find(own, function) != own.end())
            answer += (answer.empty() ? "" : ", ") + function;
    }
    return answer;
}

} // namespace

std::string ClassChainOf(const BadBlockMgr& scheme)
{
    std::string chain;
    for (const std::string& type : ClassesOf(scheme))
        chain += (chain.empty() ? "" : " < ") + type;
    return chain;
}

Answers AnswersOf(BadBlockMgr& scheme, const FunctionTrace& job)
{
    return {
        OperationsEntered(scheme, job, [&] { scheme.NumBlocksProgGet(); }),
        OperationsEntered(scheme, job, [&] { scheme.NumBlocksReadGet(); }),
        OperationsEntered(scheme, job,
                          [&] {
                              uint32_t phys[MAX_SOCKET_NUM] = {};
                              scheme.BlockNumTranslate(1, phys);
                          }),
    };
}
