// The scheme that the module's algorithm built last, in a program that links the module as
// CMakeLists.txt here describes. It lives until the module destroys its algorithm.
#pragma once

class BadBlockMgr;

BadBlockMgr* LastBuiltScheme();
