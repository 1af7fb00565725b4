// Small pieces for talking to the Lua state: a scoped call of a global Lua function, the base of program
// objects handed to scripts as full userdata, a run-once-per-state binder, and the text conversions between
// the scripts' narrow strings (the thread's ANSI code page) and the program's wide strings.
#pragma once

#include "app/ProcessBody.h"
#include "platform/windows.h"

#include <functional>
#include <memory>
#include <string>

struct lua_State;

namespace quillon::lua {

// The values a call left above its base; whoever holds the record sets the stack back to the base when done.
struct call_result_t {
    lua_State* L = nullptr;
    int base = -1;
    int count = 0;
    bool success = false;

    call_result_t() = default;
    call_result_t(lua_State* state, int b, int n, bool ok) : L(state), base(b), count(n), success(ok) {}
    call_result_t(call_result_t&& other) noexcept;
    call_result_t& operator=(call_result_t&&) = delete;
    ~call_result_t();
};

// Made with the state and its current height; the caller pushes the function and its arguments, then calls.
class call_t : public quillon::noncopyable {
  public:
    call_t(lua_State* L, int base) : L(L), base(base) {}
    virtual ~call_t();
    // `allow_missing`: a nil function (a global that does not exist) is a success without results.
    virtual call_result_t call(bool allow_missing);
    // Runs the function under the core's message handler.
    virtual call_result_t pcall();

    lua_State* L;
    int base;
};

// A program object handed to scripts: the Lua side is a full userdata holding a shared pointer to it.
class full_userdata_t : public std::enable_shared_from_this<full_userdata_t>, public quillon::noncopyable {
  public:
    virtual ~full_userdata_t() = default;
    // Pushes this object (one metatable per class; the hook fills it once).
    void push(lua_State* L);
    static int gc(lua_State* L);

  protected:
    // Registers the class's methods in a new metatable (at `metatable`) and its "__index" table (`index`).
    virtual void register_methods(lua_State* L, int metatable, int index) = 0;
};

// A stack position made absolute; restore() sets the top back to it.
struct abs_index_t {
    abs_index_t(lua_State* L, int index);
    void restore() const;
    lua_State* L;
    int index;
};

// Calls the binder once per state: a global named `key` marks the state as bound.
void run_once_per_state(lua_State* L, const char* key, const std::function<void(lua_State*)>& binder);

} // namespace quillon::lua

// Narrow text (thread ANSI code page; null reads as empty) to wide, in a rotating scratch buffer.
const char16_t* ToWideChar(const char* text);
std::string ToMultiByteString(const std::u16string& text);
// Into a caller buffer of 32768 bytes; returns the byte count (terminated when it stopped early).
int ToMultiByteBuffer(char* buffer, const char16_t* text, int32_t length);
std::string ToNarrowString(const char16_t* text);
// The whole wide string in the ANSI code page, in a scratch buffer.
const char* ToMultiByteWork(const std::u16string& text);

// Size of the buffer of ToMultiByteBuffer.
constexpr int kMultiByteBufferSize = 32768;
