// The global helper functions every Lua state gets besides the script API (file listing, text input from the
// player, variable-argument handling, text cleaning, floating-point classes), and the removal of the
// standard functions that would let a script reach files, programs or the process on its own.
#pragma once

#include <memory>
#include <string>

struct lua_State;
struct INPUTTEXTINFO;

// Registers the helpers in the core's state and runs the battle data binder once per state; false when no
// core exists.
bool bind_to_global_for_lua();

// Confines scripts to the game: the io and debug libraries, every os function but the clock and calendar
// ones, string.dump, dofile, loadfile, newproxy, package.loadlib and the file and native module searchers
// are replaced by refusals that log the calling script and fail; load and loadstring compile text only (a
// precompiled chunk is refused with a log line); collectgarbage refuses "stop", "setpause" and
// "setstepmul", and a collection is charged to the running call's budget.
void RestrictLibraries(lua_State* L);

// The text box that shows a text-input request to the player; the request's `accepted` and `second` hold the
// answer once the box has closed.
class ITextInputBox {
  public:
    virtual ~ITextInputBox() = default;
    virtual void Open(std::shared_ptr<INPUTTEXTINFO> request) = 0;
};
// The box of the running program (null: requests are kept but never shown).
void SetTextInputBox(ITextInputBox* box);

// The text without unprintable graphemes, optionally without its leading marker run ("*", "@", "+", "!", or
// "&" with an optional sign and one more character), and without colour and icon tags.
std::u16string RemoveNoPrintChar(const std::u16string& text, bool stripPrefix);
