#include "script/BitLibrary.h"

#include "qlib/IntegerConversion.h"

#include <lua.hpp>

namespace {

uint32_t Arg(lua_State* L, int i) {
    return ScriptNumberBits(lua_tonumber(L, i));
}

void PushSigned(lua_State* L, uint32_t bits) {
    lua_settop(L, 0);
    lua_pushnumber(L, (lua_Number)(int32_t)bits);
}

void PushUnsigned(lua_State* L, uint32_t bits) {
    lua_settop(L, 0);
    lua_pushnumber(L, (lua_Number)bits);
}

void PushBoolean(lua_State* L, bool value) {
    lua_settop(L, 0);
    lua_pushboolean(L, value);
}

[[noreturn]] void Fail(lua_State* L, const char* format, const char* name = nullptr) {
    lua_settop(L, 0);
    luaL_error(L, format, name);
    throw 0; // not reached: luaL_error does not return
}

bool AllNumbers(lua_State* L, int from, int to) {
    for (int i = from; i <= to; ++i)
        if (lua_type(L, i) != LUA_TNUMBER)
            return false;
    return true;
}

uint32_t Mask(uint32_t width) {
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

int bnot(lua_State* L) {
    if (lua_gettop(L) != 1 || !AllNumbers(L, 1, 1))
        Fail(L, "bit32.bnot: invalid arguments.");
    PushSigned(L, ~Arg(L, 1));
    return 1;
}

template <int Op> int BitLibraryFold(lua_State* L) {
    static const char* const kNames[] = {"band", "bor", "bxor", "btest"};
    int n = lua_gettop(L);
    if (n < 1 || !AllNumbers(L, 1, n)) {
        if (Op == 3)
            Fail(L, "bit32.btest: invalid arguments.");
        Fail(L, "bit32.%s: invalid arguments.", kNames[Op]);
    }
    uint32_t r = Arg(L, 1);
    for (int i = 2; i <= n; ++i) {
        uint32_t v = Arg(L, i);
        r = Op == 1 ? r | v : Op == 2 ? r ^ v : r & v;
    }
    if (Op == 3)
        PushBoolean(L, r != 0);
    else
        PushUnsigned(L, r);
    return 1;
}

// Left shift by n, a negative n shifting right; 32 or more in magnitude gives 0.
uint32_t ShiftLeft(uint32_t x, int32_t n) {
    if (n >= 32 || n <= -32)
        return 0;
    return n >= 0 ? x << n : x >> -n;
}

template <int Op> int Shift(lua_State* L) {
    static const char* const kNames[] = {"lrotate", "rrotate", "lshift", "rshift", "arshift"};
    if (lua_gettop(L) != 2 || !AllNumbers(L, 1, 2))
        Fail(L, "bit32.%s: invalid arguments.", kNames[Op]);
    uint32_t x = Arg(L, 1);
    int32_t n = quillon::truncate_to_int32(lua_tonumber(L, 2));
    uint32_t r = 0;
    switch (Op) {
    case 0:
    case 1: {
        uint32_t k = (uint32_t)n & 31u;
        if (Op == 1)
            k = (32u - k) & 31u;
        r = k ? (x << k) | (x >> (32u - k)) : x;
        break;
    }
    case 2:
        r = ShiftLeft(x, n);
        break;
    case 3:
        r = n == INT32_MIN ? 0 : ShiftLeft(x, -n);
        break;
    default:
        if (n >= 32)
            r = (x & 0x80000000u) ? 0xFFFFFFFFu : 0;
        else if (n <= -32)
            r = 0;
        else if (n < 0)
            r = x << -n;
        else
            r = (uint32_t)((int32_t)x >> n);
        break;
    }
    PushUnsigned(L, r);
    return 1;
}

// The field and width checks shared by extract and replace, in 32-bit unsigned arithmetic.
void CheckField(lua_State* L, const char* name, uint32_t field, uint32_t width) {
    if (field >= 32) {
        lua_settop(L, 0);
        luaL_error(L, "bit32.%s: out of range. field >= 32", name);
    }
    if (field + width - 1u >= 32) {
        lua_settop(L, 0);
        luaL_error(L, "bit32.%s: out of range. (field + width) >= 32", name);
    }
}

int extract(lua_State* L) {
    int n = lua_gettop(L);
    if (n < 2 || n > 3 || !AllNumbers(L, 1, n))
        Fail(L, "bit32.extract: invalid arguments.");
    uint32_t x = Arg(L, 1), field = Arg(L, 2), width = n == 3 ? Arg(L, 3) : 1;
    CheckField(L, "extract", field, width);
    PushSigned(L, (x >> field) & Mask(width));
    return 1;
}

int replace(lua_State* L) {
    int n = lua_gettop(L);
    if (n < 3 || n > 4 || !AllNumbers(L, 1, n))
        Fail(L, "bit32.replace: invalid arguments.");
    uint32_t x = Arg(L, 1), v = Arg(L, 2), field = Arg(L, 3), width = n == 4 ? Arg(L, 4) : 1;
    CheckField(L, "replace", field, width);
    uint32_t m = Mask(width) << field;
    PushSigned(L, ((v << field) & m) | (x & ~m));
    return 1;
}

// flag32: Op 0 up, 1 down, 2 set, 3 test.
template <int Op> int Flag(lua_State* L) {
    static const char* const kNames[] = {"up", "down", "set", "test"};
    int n = lua_gettop(L);
    int first = Op == 2 ? 3 : 2; // the flag argument converted without a check
    if (n < first || lua_type(L, 1) != LUA_TNUMBER || !AllNumbers(L, first + 1, n))
        Fail(L, "flag32.%s: invalid arguments.", kNames[Op]);
    uint32_t value = Arg(L, 1);
    uint32_t flags = 0;
    for (int i = first; i <= n; ++i)
        flags |= Arg(L, i);
    bool on = Op == 2 && lua_toboolean(L, 2);
    switch (Op) {
    case 0:
        PushSigned(L, value | flags);
        break;
    case 1:
        PushSigned(L, value & ~flags);
        break;
    case 2:
        PushSigned(L, on ? value | flags : value & ~flags);
        break;
    default:
        PushBoolean(L, (value & flags) != 0);
        break;
    }
    return 1;
}

const luaL_Reg kBit32[] = {
    {"bnot", bnot},
    {"band", BitLibraryFold<0>},
    {"bor", BitLibraryFold<1>},
    {"bxor", BitLibraryFold<2>},
    {"lrotate", Shift<0>},
    {"rrotate", Shift<1>},
    {"lshift", Shift<2>},
    {"rshift", Shift<3>},
    {"arshift", Shift<4>},
    {"extract", extract},
    {"replace", replace},
    {"btest", BitLibraryFold<3>},
    {nullptr, nullptr},
};

const luaL_Reg kFlag32[] = {
    {"up", Flag<0>}, {"down", Flag<1>}, {"set", Flag<2>}, {"test", Flag<3>}, {nullptr, nullptr},
};

} // namespace

uint32_t ScriptNumberBits(double value) {
    if (value < 0)
        return (uint32_t)quillon::truncate_to_int32(value);
    return quillon::truncate_to_uint32(value);
}

void RegisterBitLibraries(lua_State* L) {
    luaL_register(L, "bit32", kBit32);
    luaL_register(L, "flag32", kFlag32);
    lua_pop(L, 2);
}
