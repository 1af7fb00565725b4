#include "script/LuaCall.h"

#include "qlib/TextEncoding.h"
#include "script/LuaScript.h"
#include "script/ScriptLimits.h"

#include <lua.hpp>

#include <cstring>
#include <typeinfo>

namespace quillon::lua {

call_result_t::call_result_t(call_result_t&& other) noexcept
    : L(other.L), base(other.base), count(other.count), success(other.success) {
    other.base = -1;
}

call_result_t::~call_result_t() {
    if (L && base >= 0)
        lua_settop(L, base);
}

call_t::~call_t() {
    if (base != -1)
        lua_settop(L, base);
}

call_result_t call_t::call(bool allow_missing) {
    if (base != -1 && allow_missing && lua_gettop(L) > base && lua_isnil(L, base + 1)) {
        lua_settop(L, base);
        int b = base;
        base = -1;
        return call_result_t(L, b, 0, true);
    }
    return pcall();
}

call_result_t call_t::pcall() {
    int b = base;
    if (lua_gettop(L) <= b)
        lua_pushnil(L);
    int nargs = lua_gettop(L) - b - 1;
    int handler = 0;
    Script* core = Script::Get();
    if (core && core->message_handler) {
        lua_pushcfunction(L, core->message_handler);
        lua_insert(L, b + 1);
        handler = b + 1;
    }
    ScriptLimits::CallScope scope(L, "calling a script function");
    ++Script::CallDepth;
    int status = lua_pcall(L, nargs, LUA_MULTRET, handler);
    --Script::CallDepth;
    if (handler)
        lua_remove(L, handler);
    base = -1;
    return call_result_t(L, b, lua_gettop(L) - b, status == 0);
}

void full_userdata_t::push(lua_State* L) {
    std::shared_ptr<full_userdata_t> self = shared_from_this(); // throws std::bad_weak_ptr when expired
    void* block = lua_newuserdata(L, sizeof(std::shared_ptr<full_userdata_t>));
    if (!block) {
        lua_pushnil(L);
        return;
    }
    new (block) std::shared_ptr<full_userdata_t>(std::move(self));
    const char* type = typeid(*this).name();
    if (luaL_newmetatable(L, type)) {
        // The methods live in a table of their own and getmetatable answers false: no script reaches the
        // metatable, so none can put a finalizer of its own there (finalizers run with no count looking, and
        // one that loops would hang the game) or call the program's finalizer early.
        int metatable = lua_gettop(L);
        lua_pushcfunction(L, &full_userdata_t::gc);
        lua_setfield(L, metatable, "__gc");
        lua_pushboolean(L, 0);
        lua_setfield(L, metatable, "__metatable");
        lua_newtable(L);
        const int index = lua_gettop(L);
        register_methods(L, metatable, index);
        lua_settop(L, index);
        lua_setfield(L, metatable, "__index");
        lua_settop(L, metatable);
    }
    lua_setmetatable(L, -2);
}

int full_userdata_t::gc(lua_State* L) {
    if (lua_gettop(L) >= 1 && lua_isuserdata(L, 1) && !lua_islightuserdata(L, 1)) {
        if (auto* held = static_cast<std::shared_ptr<full_userdata_t>*>(lua_touserdata(L, 1))) {
            held->~shared_ptr();
            std::memset(static_cast<void*>(held), 0, sizeof *held);
        }
    }
    lua_settop(L, 0);
    return 0;
}

abs_index_t::abs_index_t(lua_State* state, int i) : L(state), index(i) {
    if (i < 0 && i >= -9999)
        index = lua_gettop(L) + i + 1;
}

void abs_index_t::restore() const {
    lua_settop(L, index);
}

void run_once_per_state(lua_State* L, const char* key, const std::function<void(lua_State*)>& binder) {
    if (!L)
        return;
    int top = lua_gettop(L);
    void* marker = reinterpret_cast<void*>(&run_once_per_state);
    lua_getglobal(L, key);
    bool bound = lua_islightuserdata(L, -1) && lua_touserdata(L, -1) == marker;
    lua_settop(L, top);
    if (bound)
        return;
    lua_pushlightuserdata(L, marker);
    lua_setglobal(L, key);
    binder(L); // an empty binder throws std::bad_function_call
    lua_settop(L, top);
}

} // namespace quillon::lua

const char16_t* ToWideChar(const char* text) {
    return TRANS_CODE::to_wide_work(CP_THREAD_ACP, text ? text : "");
}

std::string ToMultiByteString(const std::u16string& text) {
    return TRANS_CODE::to_std_multibyte(CP_THREAD_ACP, text.c_str(), (int32_t)text.size());
}

int ToMultiByteBuffer(char* buffer, const char16_t* text, int32_t length) {
    TRANS_CODE::result_t r =
        TRANS_CODE::wide_to_multibyte(CP_THREAD_ACP, text, length, buffer, kMultiByteBufferSize);
    if (SUCCEEDED(r.hr) || !text)
        return r.count;
    // The text does not fit: keep the longest run of whole characters that does.
    int32_t all = length < 0 ? (int32_t)std::char_traits<char16_t>::length(text) : length;
    auto fits = [&](int32_t n) {
        TRANS_CODE::result_t m = TRANS_CODE::wide_to_multibyte(CP_THREAD_ACP, text, n, nullptr, 0);
        return SUCCEEDED(m.hr) && m.count < kMultiByteBufferSize;
    };
    int32_t lo = 0, hi = all;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && text[lo - 1] >= 0xD800 && text[lo - 1] < 0xDC00)
        --lo;
    r = TRANS_CODE::wide_to_multibyte(CP_THREAD_ACP, text, lo, buffer, kMultiByteBufferSize);
    if (FAILED(r.hr))
        buffer[0] = 0;
    return SUCCEEDED(r.hr) ? r.count : 0;
}

std::string ToNarrowString(const char16_t* text) {
    return TRANS_CODE::to_std_multibyte(CP_THREAD_ACP, text ? text : u"");
}

const char* ToMultiByteWork(const std::u16string& text) {
    return TRANS_CODE::to_multibyte_work(CP_THREAD_ACP, text.c_str(), (int32_t)text.size()).text;
}

void Script::PushWideString(lua_State* L, const char16_t* text, int32_t length) {
    if (!text || length == 0 || !*text) {
        lua_pushstring(L, "");
        return;
    }
    std::unique_ptr<char[]> buffer(new char[kMultiByteBufferSize]);
    int n = ToMultiByteBuffer(buffer.get(), text, length);
    lua_pushlstring(L, n > 0 ? buffer.get() : "", n > 0 ? (size_t)n : 0);
}
