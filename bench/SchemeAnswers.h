// Which classes of a scheme object answer the operations that decide where its blocks go, read from
// the program as built: the class chain from the object's type information, the functions from its
// table of virtual functions and the program's symbols, and the calls between them from their code
// and from a run of each operation.
#pragma once

#include <string>

class BadBlockMgr;

// "BBMgr_Qualcomm < BBMgr_Skip < BadBlockMgr".
std::string ClassChainOf(const BadBlockMgr& scheme);

// For NumBlocksProgGet, NumBlocksReadGet and BlockNumTranslate in turn, the functions of those
// three that compute the answer, the object's own first: "BBMgr_Skip::NumBlocksReadGet,
// BBMgr_Skip::NumBlocksProgGet". Direct calls are read from x86-64 code only.
struct Answers {
    std::string programmed;
    std::string verified;
    std::string translated;
};
Answers AnswersOf(BadBlockMgr& scheme);
