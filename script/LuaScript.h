// The script core: the one Lua state, the script files it has run, the stack of running script labels and
// the calls into Lua that the rest of the program makes. Everything runs on the window thread; Lua calls
// nest.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

// One running label: the script file, its name without folder and extension, the label and the name its
// globals are formatted with ("_%s_jump_", "_%s_loop_", "_%s_exist_").
struct ScriptStackEntry {
    std::u16string path;
    std::u16string name;
    std::string label;
    std::u16string lua_name;
};

// A value crossing between the program and Lua: nil, boolean, number or string (Lua's type numbers).
struct ScriptValue {
    int32_t type = 0; // 0 nil, 1 boolean, 3 number, 4 string (other Lua types carry no value)
    union {
        bool boolean;
        double number = 0;
    };
    std::string text;
};

class ScriptValues {
  public:
    void AddNumber(double value);
    void AddString(const char* text);
    void AddBoolean(bool value);
    // The text of value i when it is a string, else null.
    const char* GetString(size_t i) const;
    // Pushes every value in order (anything but boolean, number and string as nil); returns the count.
    int Push(lua_State* L) const;
    // Appends the top n stack values, deepest first; other types keep their type number but no value.
    void Collect(lua_State* L, int n);

    size_t size() const { return values.size(); }
    const ScriptValue& operator[](size_t i) const { return values[i]; }

    std::vector<ScriptValue> values;
};

// What the value formatter is asked to write.
struct LuaValueRef {
    bool expand_nested = false; // tables and userdata met inside this value are expanded too
    bool expand = false;        // expand this value
    int index = 0;              // stack index; negative ones are relative to the top
    lua_State* L = nullptr;
};

// The 8 bytes of a script variable: two 32-bit integers or one double, with no type tag.
struct ScriptWord {
    int32_t first = 0;
    int32_t second = 0;

    double real() const;
    static ScriptWord FromReal(double value);
    bool operator==(const ScriptWord&) const = default;
};
using ScriptVariableStore = std::map<std::string, ScriptWord>;

// The variables of scripts that travel with every save, and those that live only for the run.
extern ScriptVariableStore ScriptVariables;
extern ScriptVariableStore ScriptGlobalVariables;

class Script {
  public:
    enum Command : int32_t {
        AfterExec = 0,
        AfterCall = 1,
        AfterJump = 2,
        IsTopScript = 3,
        PushProcess = 4,
        PopProcess = 5,
    };
    using Callback = int32_t (*)(Script* core, int32_t command, int32_t result, int32_t user_data);

    std::vector<ScriptStackEntry> stack; // the last element is the top
    std::set<std::u16string> loaded;     // paths run successfully in this state
    lua_State* L = nullptr;
    lua_CFunction message_handler = nullptr;
    Callback callback = nullptr;
    int32_t user_data = 0;
    bool outermost = true;

    // The core, or null while none exists.
    static Script* Get();

    // Makes the core on first use, loads "_global", registers the helpers, calls "reload" and (first start
    // only) "init". Always true; failures are logged and counted.
    static bool Init();
    // Before a game starts or a save is restored: the core, an empty variable store with the global save's
    // values, the game state reset for a new game (unless kept), and the script's "initialized".
    static void SetupState(bool newGame, bool keepState);
    // Destroys the core and empties the script variables.
    static void Shutdown();
    // Replaces the Lua state by a fresh one (libraries, bit32, flag32, the script API package).
    static bool NewState();
    // Closes the state and empties the stack and the set of loaded scripts, without notifications.
    static void Clear();
    // Compiles and runs one chunk; `trusted` allows precompiled chunks (from a mounted archive only).
    static bool LoadBuffer(const BYTE* bytes, size_t size, const char16_t* path, bool trusted = false);
    // Calls a global Lua function; results collected into `results` when given.
    static bool CallFunction(const char* name, ScriptValues* results = nullptr, int count = 0,
                             const ScriptValues* arguments = nullptr);
    static bool LabelExists(const char16_t* path, const char* label);
    // The i-th entry from the top (0 is the top); null beyond the stack.
    static const char16_t* GetStackName(size_t i);
    static const char* GetStackLabel(size_t i);
    static int32_t ProcessFactory(Script* core, int32_t command, int32_t result, int32_t user_data);
    static void AddGlobalVarName(const char* name);
    static void RegisterSystemFlags();

    // Errors since the last reset; RunScript does nothing while it is not 0.
    static int32_t ErrorCount;
    // Protected calls into Lua in progress (chunks and functions); while it is not 0 the state must stay.
    static int32_t CallDepth;
    // Script-variable names restored from the global save.
    static std::vector<std::string> GlobalVarNames;

    // Writes its arguments to the log as one line: the panic handler, and the global "print" behind the
    // charge of what it writes.
    static int Print(lua_State* L);
    // The global "coroutine_resume".
    static int CoroutineResume(lua_State* L);

    // Diagnostics (ScriptDiagnostics.cpp).
    static void ReportError(lua_State* L, int status, const char* context);
    static int MessageHandler(lua_State* L);
    static std::string ComposeErrorText(lua_State* L, lua_State* co);
    static void DumpLuaStack(std::ostream& out, lua_State* L);
    // Writes one value; a table already written in this call, or nested too deep, is written as "{...}".
    static void FormatValue(std::ostream& out, const LuaValueRef& ref);
    static std::string NormalizePathText(const std::string& text);

    // Script variables (ScriptVariables.cpp).
    static int32_t GetWord(const char* name);
    static double GetWordReal(const char* name);
    static ScriptWord GetWordPair(const char* name);
    static void SetWord(const char* name, int32_t value);
    // Empties the store and fills it from an "SCR " chunk of `size` bytes; false (store empty) for a
    // damaged chunk.
    static bool ReadWordChunk(ScriptVariableStore& store, const BYTE* chunk, size_t size);
    // The "SCR " chunk of a store, in the store's order.
    static std::vector<BYTE> WriteWordChunk(const ScriptVariableStore& store);
    // The slot of a variable, inserted when absent.
    static ScriptWord& GetVarSlot(const char* name);

    // Pushes a wide text converted to the thread's ANSI code page (at most 32768 bytes).
    static void PushWideString(lua_State* L, const char16_t* text, int32_t length = -1);

    // The hooks that the script API module installs at start-up: the package opener, run for every new
    // state, and the battle data binder, run once per state.
    using StateHook = void (*)(lua_State* L);
    static void SetPackageOpener(StateHook hook);
    static void SetBattleDataBinder(StateHook hook);
    static StateHook BattleDataBinder();

    // The source file named in the core's log lines.
    static const char* SourcePath();
};

// The script file of a name: the precompiled one when it exists, else the source.
std::u16string ScriptFileName(const char16_t* name);
std::u16string ScriptFileNameA(const char* name);

// Runs a script file once per path.
bool LoadScript(const char16_t* path);
// Whether a label of a script may be started: false when the script does not run, or when it answers for its
// labels ("_%s_exist_") and denies this one. True while no script state exists (nothing to ask).
bool LabelMayExist(const char16_t* path, const char* label);
// Pushes a label of a script; `tag` names the caller in the failure line (": CallScript:").
bool CallScript(const char16_t* path, const char* label, const char* tag);
// Replaces the top entry by a label of another script.
bool ExecScript(const char16_t* path, const char* label);
// Replaces the top entry by another label of the same script.
bool JumpScript(const char* label);
// Runs the top label's loop function, following its hand-overs within the frame.
bool RunScript();
// Writes "-- Script call stack", the entries from the top and "--" while logging is on.
void WriteScriptCallStack();

// The name part of a path (no folder, no extension) and its Lua form.
std::u16string ScriptNameFromPath(const std::u16string& path);
std::u16string ScriptLuaName(const std::u16string& name);
