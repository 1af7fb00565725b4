// The pattern functions of the string library (find, match, gmatch, its older name gfind, and gsub) over a
// matcher of our own: Lua 5.1's pattern language with the same answers, but the matcher's nesting is bounded
// (a pattern of a million optional items is an ordinary Lua error, not a stack overflow) and its work is
// counted into the running call's instruction budget.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace StringPatterns {

// Deepest nesting of pattern items the matcher follows, as in Lua 5.2 and later.
constexpr int kMaxDepth = 200;

// Puts find, match, gmatch, gfind and gsub into the string table at `index`.
void Register(lua_State* L, int index);

} // namespace StringPatterns
