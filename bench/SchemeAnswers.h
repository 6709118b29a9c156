// Which classes of a scheme object answer the operations that decide where its blocks go, read from
// the program as built: the class chain from the object's type information, and the functions from
// traces of the functions entered (FunctionTrace.h).
#pragma once

#include <string>

class BadBlockMgr;
class FunctionTrace;

// "BBMgr_Qualcomm < BBMgr_Skip < BadBlockMgr".
std::string ClassChainOf(const BadBlockMgr& scheme);

// For NumBlocksProgGet, NumBlocksReadGet and BlockNumTranslate in turn, the functions of those
// three, of the object's own classes, that the operation enters: in a call now (BlockNumTranslate
// for image block 1), and in the calls of the job that `job` traced. The object's own comes first,
// then the others in the order first entered: "BBMgr_Skip::NumBlocksReadGet,
// BBMgr_Skip::NumBlocksProgGet". A function that the program's symbols do not name is "?".
struct Answers {
    std::string programmed;
    std::string verified;
    std::string translated;
};
Answers AnswersOf(BadBlockMgr& scheme, const FunctionTrace& job);
