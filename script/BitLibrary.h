// The global tables "bit32" (the bitwise functions of later Lua versions) and "flag32" (raising, lowering,
// setting and testing flags) over 32-bit patterns, for the scripts of a Lua 5.1 state.
#pragma once

#include <cstdint>

struct lua_State;

void RegisterBitLibraries(lua_State* L);

// The 32-bit pattern of a script number: negative numbers as signed, others as unsigned integers, both
// truncated toward zero.
uint32_t ScriptNumberBits(double value);
