#include "script/LuaScript.h"

#include "app/Process.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/Grapheme.h"
#include "qlib/SystemServices.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"
#include "script/BitLibrary.h"
#include "script/GlobalHelpers.h"
#include "script/LuaCall.h"
#include "script/ScriptLimits.h"
#include "script/scenario/ScriptProcess.h"
#include "script/SystemFlags.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>

int32_t Script::ErrorCount = 0;
int32_t Script::CallDepth = 0;
std::vector<std::string> Script::GlobalVarNames;

namespace {

Script* g_core = nullptr;
bool g_firstStartDone = false;
Script::StateHook g_packageOpener = nullptr;
Script::StateHook g_battleDataBinder = nullptr;

// Longest script name (file name without folder and extension) the core accepts.
constexpr size_t kMaxScriptName = 255;
// Deepest script stack: a label that keeps calling labels without returning stops here.
constexpr size_t kMaxScriptStack = 256;
// Hand-overs one RunScript may make: a label that keeps jumping without ever waiting for a frame stops here.
constexpr int kMaxHandOvers = 10000;
// The text before the marker of a localised path, kept out of chunk names.
constexpr char16_t kLocalisedMarker[] = u"@LOCALIZAE_POINT@|\\";

// The name a chunk carries in Lua's messages: its path inside the program's folder, without the localisation
// marker, so that the script's own name stays in view (Lua keeps only the start of a long name, and a leading
// "@" would mark the name a file's).
std::string ChunkName(const char16_t* path) {
    std::u16string name = path;
    const std::u16string marker = kLocalisedMarker;
    if (size_t at = name.find(marker); at != std::u16string::npos)
        name.erase(at, marker.size());
    std::u16string folder = GetProgramFolder();
    if (!folder.empty() && folder.back() != u'\\')
        folder += u'\\';
    if (!folder.empty() && name.size() > folder.size() &&
        StrToUpperW(name.substr(0, folder.size()).c_str()) == StrToUpperW(folder.c_str()))
        name.erase(0, folder.size());
    return ToMultiByteWork(name);
}

std::string Narrow(const std::u16string& text) {
    return ToMultiByteWork(text);
}

std::string FormatName(const char* pattern, const std::u16string& luaName) {
    std::string name = Narrow(luaName);
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += name;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool IsWordCharacter(char16_t c) {
    return c == u'_' || GRAPHEME::is_class(GRAPHEME::CLASS_ALNUM, &c, 1);
}

void Notify(Script* core, Script::Command command, int32_t result) {
    if (core->callback)
        core->callback(core, command, result, core->user_data);
}

// The global "print": what a script writes to the log is charged to its call's budget, so that printing long
// texts in a loop ends as any runaway loop does.
int ChargedPrint(lua_State* L) {
    uint64_t bytes = 0;
    for (int i = 1; i <= lua_gettop(L); ++i)
        if (lua_type(L, i) == LUA_TSTRING)
            bytes += lua_objlen(L, i);
    ScriptLimits::Charge(L, 1 + bytes / ScriptLimits::kBytesPerInstruction);
    return Script::Print(L);
}

// Takes the top entry off the stack and lets its process go.
void PopTopEntry(Script* core) {
    core->stack.pop_back();
    Notify(core, Script::PopProcess, 0);
}

} // namespace

// ---- ScriptValues -------------------------------------------------------------------------------------

void ScriptValues::AddNumber(double value) {
    ScriptValue v;
    v.type = LUA_TNUMBER;
    v.number = value;
    values.push_back(std::move(v));
}

void ScriptValues::AddString(const char* text) {
    ScriptValue v;
    v.type = LUA_TSTRING;
    v.text = text ? text : "";
    values.push_back(std::move(v));
}

void ScriptValues::AddBoolean(bool value) {
    ScriptValue v;
    v.type = LUA_TBOOLEAN;
    v.boolean = value;
    values.push_back(std::move(v));
}

const char* ScriptValues::GetString(size_t i) const {
    if (i >= values.size() || values[i].type != LUA_TSTRING)
        return nullptr;
    return values[i].text.c_str();
}

int ScriptValues::Push(lua_State* L) const {
    for (const ScriptValue& v : values) {
        switch (v.type) {
        case LUA_TBOOLEAN:
            lua_pushboolean(L, v.boolean);
            break;
        case LUA_TNUMBER:
            lua_pushnumber(L, v.number);
            break;
        case LUA_TSTRING:
            lua_pushlstring(L, v.text.data(), v.text.size());
            break;
        default:
            lua_pushnil(L);
            break;
        }
    }
    return (int)values.size();
}

void ScriptValues::Collect(lua_State* L, int n) {
    for (int i = -n; i < 0; ++i) {
        switch (lua_type(L, i)) {
        case LUA_TBOOLEAN:
            AddBoolean(lua_toboolean(L, i) != 0);
            break;
        case LUA_TNUMBER:
            AddNumber(lua_tonumber(L, i));
            break;
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L, i, &len);
            ScriptValue v;
            v.type = LUA_TSTRING;
            v.text.assign(s, len);
            values.push_back(std::move(v));
            break;
        }
        default: {
            // Kept without a value, so that callers can tell a table or function from nil.
            ScriptValue v;
            v.type = lua_type(L, i);
            values.push_back(std::move(v));
            break;
        }
        }
    }
}

// ---- names ---------------------------------------------------------------------------------------------

std::u16string ScriptNameFromPath(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.resize(dot);
    return name;
}

std::u16string ScriptLuaName(const std::u16string& name) {
    std::u16string out = name;
    for (char16_t& c : out)
        if (!IsWordCharacter(c))
            c = u'_';
    return out;
}

std::u16string ScriptFileName(const char16_t* name) {
    std::u16string compiled = CreateFileName(6, name ? name : u"");
    if (!compiled.empty() && FileExists(compiled.c_str()))
        return compiled;
    return CreateFileName(7, name ? name : u"");
}

std::u16string ScriptFileNameA(const char* name) {
    WCHAR wide[514];
    TRANS_CODE::ansi_to_wide_path(name ? name : "", wide);
    return ScriptFileName(wide);
}

const char* Script::SourcePath() {
    return __FILE__;
}

// ---- the core ------------------------------------------------------------------------------------------

Script* Script::Get() {
    return g_core;
}

void Script::SetPackageOpener(StateHook hook) {
    g_packageOpener = hook;
}

void Script::SetBattleDataBinder(StateHook hook) {
    g_battleDataBinder = hook;
}

Script::StateHook Script::BattleDataBinder() {
    return g_battleDataBinder;
}

bool Script::Init() {
    if (g_core)
        return true;
    g_core = new Script();
    NewState();
    g_core->callback = &Script::ProcessFactory;
    g_core->user_data = 0;
    LoadScript(ScriptFileName(u"_global").c_str());
    bind_to_global_for_lua();
    CallFunction("reload");
    if (!g_firstStartDone) {
        CallFunction("init");
        g_firstStartDone = true;
    }
    RegisterSystemFlags();
    return true;
}

void Script::Shutdown() {
    if (g_core) {
        Clear();
        delete g_core;
        g_core = nullptr;
    }
    ScriptVariables.clear();
}

bool Script::NewState() {
    Script* core = g_core;
    if (!core)
        return false;
    Clear();
    ErrorCount = 0;
    lua_State* L = ScriptLimits::NewState();
    core->L = L;
    if (L) {
        luaL_openlibs(L);
        core->message_handler = &Script::MessageHandler;
        lua_pushcfunction(L, &ChargedPrint);
        lua_setglobal(L, "print");
        lua_atpanic(L, &Script::Print);
        RestrictLibraries(L);
        ScriptLimits::BoundLibraries(L);
        RegisterBitLibraries(L);
        lua_pushcfunction(L, &Script::CoroutineResume);
        lua_setglobal(L, "coroutine_resume");
        if (g_packageOpener)
            g_packageOpener(L);
        lua_settop(L, 0);
    }
    core->callback = nullptr;
    core->user_data = 0;
    core->outermost = true;
    return true;
}

void Script::Clear() {
    Script* core = g_core;
    if (!core)
        return;
    if (core->L) {
        lua_State* L = core->L;
        core->L = nullptr;
        core->message_handler = nullptr;
        ScriptLimits::Close(L);
    }
    core->message_handler = nullptr;
    core->stack.clear();
    core->loaded.clear();
}

bool LoadScript(const char16_t* path) {
    Script* core = Script::Get();
    if (!core || !path)
        return false;
    std::u16string key = path;
    if (core->loaded.count(key))
        return true;
    DWORD size = 0;
    BYTE* block = LoadFile(path, &size);
    if (!block || size == 0) {
        if (block)
            LocalFree(block);
        quillon::log_print_w(u"error: LoadScript: script is not found. %s", path);
        return false;
    }
    // Precompiled chunks are trusted only from the program's own archives: Lua does not verify bytecode.
    int where = 0;
    bool trusted = FileExists(path, nullptr, &where) && where == 1;
    bool ok = Script::LoadBuffer(block, size, path, trusted);
    LocalFree(block);
    if (ok)
        core->loaded.insert(key);
    return ok;
}

bool Script::LoadBuffer(const BYTE* bytes, size_t size, const char16_t* path, bool trusted) {
    Script* core = g_core;
    if (!core || !core->L)
        return false;
    lua_State* L = core->L;
    std::string chunkName = path ? ChunkName(path) : std::string();
    ErrorCount = 0;
    if (size > 0 && bytes[0] == 0x1B && !trusted) {
        quillon::log_print("%s : %s : %s", SourcePath(), "loading buffer",
                           "a precompiled chunk is accepted only from the program's archives.");
        ++ErrorCount;
        return false;
    }
    int top = lua_gettop(L);
    const std::string what = "running " + (path ? chunkName : std::string("a chunk"));
    ScriptLimits::CallScope scope(L, what.c_str());
    lua_pushcfunction(L, core->message_handler);
    const char* context = "loading buffer";
    int status = luaL_loadbuffer(L, (const char*)bytes, size, path ? chunkName.c_str() : nullptr);
    if (status == 0) {
        context = "executing buffer";
        ++CallDepth;
        status = lua_pcall(L, 0, 0, top + 1);
        --CallDepth;
    }
    if (status != 0) {
        ReportError(L, status, context);
        lua_settop(L, top);
        return false;
    }
    lua_settop(L, top);
    return ErrorCount == 0;
}

bool Script::CallFunction(const char* name, ScriptValues* results, int count, const ScriptValues* arguments) {
    Script* core = g_core;
    if (!core || !core->L || !name)
        return false;
    lua_State* L = core->L;
    ErrorCount = 0;
    int top = lua_gettop(L);
    std::string context = std::string("calling function<") + name + ">";
    lua_pushcfunction(L, core->message_handler);
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        quillon::log_print("%s : %s : %s", SourcePath(), context.c_str(), "the function not found.");
        ++ErrorCount;
        lua_settop(L, top);
        return false;
    }
    ScriptLimits::CallScope scope(L, context.c_str());
    int nargs = arguments ? arguments->Push(L) : 0;
    ++CallDepth;
    int status = lua_pcall(L, nargs, count, top + 1);
    --CallDepth;
    if (status != 0) {
        ReportError(L, status, context.c_str());
        lua_settop(L, top);
        return false;
    }
    if (results)
        results->Collect(L, count);
    lua_settop(L, top);
    return ErrorCount == 0;
}

namespace {

// False only when the script answers for its labels and denies this one: a label that does not exist would
// otherwise run nothing, frame after frame.
bool LabelAnswered(const std::u16string& luaName, const std::string& label) {
    Script* core = Script::Get();
    const std::string exist = FormatName("_%s_exist_", luaName);
    lua_getglobal(core->L, exist.c_str());
    const bool answers = lua_isfunction(core->L, -1);
    lua_pop(core->L, 1);
    if (!answers)
        return true;
    ScriptValues args, results;
    args.AddString(label.c_str());
    if (!Script::CallFunction(exist.c_str(), &results, 1, &args))
        return false;
    return results.size() >= 1 && results[0].type == LUA_TBOOLEAN && results[0].boolean;
}

} // namespace

bool LabelMayExist(const char16_t* path, const char* label) {
    Script* core = Script::Get();
    if (!core || !core->L)
        return true;
    if (!path || !LoadScript(path))
        return false;
    return LabelAnswered(ScriptLuaName(ScriptNameFromPath(path)), label ? label : "");
}

bool CallScript(const char16_t* path, const char* label, const char* tag) {
    Script* core = Script::Get();
    if (!core)
        return false;
    if (!path || !LoadScript(path)) {
        quillon::log_print_w(u"error%S script is not found. %s[%S]", tag ? tag : "", path ? path : u"",
                             label ? label : "");
        WriteScriptCallStack();
        return false;
    }
    ScriptStackEntry entry;
    entry.path = path;
    entry.name = ScriptNameFromPath(entry.path);
    if (entry.name.size() > kMaxScriptName) {
        quillon::log_print_w(u"error%S script name is too long. %s", tag ? tag : "", path);
        return false;
    }
    entry.label = label ? label : "";
    entry.lua_name = ScriptLuaName(entry.name);
    if (core->stack.size() >= kMaxScriptStack) {
        quillon::log_print_w(u"error%S the script stack is full (%d labels called without a return). %s[%S]",
                             tag ? tag : "", (int)kMaxScriptStack, path, entry.label.c_str());
        WriteScriptCallStack();
        return false;
    }
    if (!LabelAnswered(entry.lua_name, entry.label)) {
        quillon::log_print_w(u"error%S label is not found. %s[%S]", tag ? tag : "", path,
                             entry.label.c_str());
        WriteScriptCallStack();
        return false;
    }
    core->stack.push_back(entry);
    ScriptValues args;
    args.AddString(entry.label.c_str());
    bool r = Script::CallFunction(FormatName("_%s_jump_", entry.lua_name).c_str(), nullptr, 0, &args);
    Notify(core, Script::PushProcess, r);
    if (core->outermost)
        Notify(core, Script::AfterCall, r);
    return r;
}

bool ExecScript(const char16_t* path, const char* label) {
    Script* core = Script::Get();
    if (!core)
        return false;
    if (!core->stack.empty())
        PopTopEntry(core);
    bool r;
    if (core->outermost) {
        core->outermost = false;
        r = CallScript(path, label, ": ExecScript:");
        core->outermost = true;
        Notify(core, Script::AfterExec, r);
    } else {
        r = CallScript(path, label, ": ExecScript:");
    }
    return r;
}

bool JumpScript(const char* label) {
    Script* core = Script::Get();
    if (!core)
        return false;
    if (core->stack.empty()) {
        quillon::log_print("error: JumpScript: script is not found. [%s]", label ? label : "");
        return false;
    }
    std::u16string path = core->stack.back().path;
    bool r;
    if (core->outermost) {
        core->outermost = false;
        r = ExecScript(path.c_str(), label);
        core->outermost = true;
        Notify(core, Script::AfterJump, r);
    } else {
        r = ExecScript(path.c_str(), label);
    }
    return r;
}

namespace {

// One hand-over of RunScript. Returns 1 to go on, 0 to leave with true, -1 for a counted failure.
int RunTransition(Script* core, const ScriptValues& results) {
    const ScriptStackEntry& top = core->stack.back();
    const char* codeText = results.GetString(0);
    char code = codeText ? codeText[0] : 0;

    std::u16string script;
    bool haveScript = false;
    if (const char* s = results.GetString(1)) {
        haveScript = true;
        script = *s ? std::u16string(ToWideChar(s)) : top.name;
    }
    std::string label;
    bool haveLabel = false;
    if (const char* s = results.GetString(2)) {
        haveLabel = true;
        label = *s ? std::string(s) : top.label;
    }

    if (code != 'j' && code != 'e' && code != 'c' && code != 'r') {
        quillon::log_print("error: RunScript: result code error. %c", code ? code : '?');
        quillon::log_print("%s", codeText ? codeText : "(not a string)");
        WriteScriptCallStack();
        return -1;
    }
    if (code == 'r') {
        PopTopEntry(core);
        if (core->callback && core->callback(core, Script::IsTopScript, 0, core->user_data) == 0)
            return 0;
        if (core->stack.empty())
            return 0;
        std::string callerLabel = core->stack.back().label;
        core->outermost = false;
        bool ok = JumpScript(callerLabel.c_str());
        core->outermost = true;
        return ok ? 1 : -1;
    }
    if (!haveLabel) {
        quillon::log_print("error: RunScript: no label for the code %c.", code);
        WriteScriptCallStack();
        return -1;
    }
    bool ok = false;
    if (code == 'j') {
        ok = JumpScript(label.c_str());
    } else if (!haveScript) {
        quillon::log_print("error: RunScript: script is not found. [%s]", label.c_str());
        WriteScriptCallStack();
    } else if (code == 'e') {
        ok = ExecScript(ScriptFileName(script.c_str()).c_str(), label.c_str());
    } else {
        ok = CallScript(ScriptFileName(script.c_str()).c_str(), label.c_str(), ": CallScript:");
    }
    return ok ? 1 : -1;
}

} // namespace

bool RunScript() {
    Script* core = Script::Get();
    if (!core || !core->L)
        return false;
    if (Script::ErrorCount != 0)
        return false;
    // One budget for the whole frame's run, however many labels hand over in it.
    ScriptLimits::CallScope scope(core->L, "RunScript");
    for (int handOvers = 0;; ++handOvers) {
        if (core->stack.empty())
            return true;
        if (handOvers == kMaxHandOvers) {
            quillon::log_print_w(u"error: RunScript: %d hand-overs in one frame without a pause. %s[%S]",
                                 kMaxHandOvers, core->stack.back().path.c_str(),
                                 core->stack.back().label.c_str());
            WriteScriptCallStack();
            ++Script::ErrorCount;
            return false;
        }
        ScriptValues results;
        std::string label = core->stack.back().label;
        ScriptValues args;
        args.AddString(label.c_str());
        if (!Script::CallFunction(FormatName("_%s_loop_", core->stack.back().lua_name).c_str(), &results, 3,
                                  &args)) {
            ++Script::ErrorCount;
            return false;
        }
        if (results.size() < 3) {
            quillon::log_print("error: RunScript: result size error. %d", (int)results.size());
            ++Script::ErrorCount;
            return false;
        }
        if (results[0].type == LUA_TNIL)
            return true;
        int step = RunTransition(core, results);
        if (step < 0) {
            ++Script::ErrorCount;
            return false;
        }
        if (step == 0)
            return true;
    }
}

void WriteScriptCallStack() {
    Script* core = Script::Get();
    if (!core || !quillon::log_active())
        return;
    quillon::log_print("-- Script call stack");
    for (auto it = core->stack.rbegin(); it != core->stack.rend(); ++it) {
        ResolvedFileName resolved = ResolveFileName(ScriptFileName(it->name.c_str()));
        quillon::log_print_w(u"%s[%S]:", resolved.path() ? resolved.path() : u"", it->label.c_str());
    }
    quillon::log_print("--");
}

bool Script::LabelExists(const char16_t* path, const char* label) {
    Script* core = g_core;
    if (!core || core->stack.empty())
        return false;
    std::u16string name;
    if (path) {
        std::u16string wanted = StrToUpperW(path);
        bool found = false;
        for (const ScriptStackEntry& e : core->stack)
            if (StrToUpperW(e.path.c_str()) == wanted) {
                name = e.lua_name;
                found = true;
                break;
            }
        if (!found) {
            if (!LoadScript(path))
                return false;
            name = ScriptNameFromPath(path);
        }
    } else {
        name = core->stack.back().lua_name;
    }
    ScriptValues args, results;
    args.AddString(label ? label : "");
    if (!CallFunction(FormatName("_%s_exist_", name).c_str(), &results, 1, &args))
        return false;
    return results.size() >= 1 && results[0].type == LUA_TBOOLEAN && results[0].boolean;
}

const char16_t* Script::GetStackName(size_t i) {
    Script* core = g_core;
    if (!core || i >= core->stack.size())
        return nullptr;
    return core->stack[core->stack.size() - 1 - i].name.c_str();
}

const char* Script::GetStackLabel(size_t i) {
    Script* core = g_core;
    if (!core || i >= core->stack.size())
        return nullptr;
    return core->stack[core->stack.size() - 1 - i].label.c_str();
}

int32_t Script::ProcessFactory(Script*, int32_t command, int32_t, int32_t) {
    switch (command) {
    case IsTopScript:
        return IsTopProcess("Script") ? 1 : 0;
    case PushProcess:
        CreateScriptProcess();
        return 1;
    case PopProcess:
        if (CProcess* top = GetTopProcess())
            top->Release();
        return 1;
    default:
        return 1;
    }
}

void Script::AddGlobalVarName(const char* name) {
    if (!name)
        return;
    if (std::find(GlobalVarNames.begin(), GlobalVarNames.end(), name) == GlobalVarNames.end())
        GlobalVarNames.emplace_back(name);
}

void Script::RegisterSystemFlags() {
    for (const char* name : {"SystemFlag", "CompleteFlag", "MazeClear", "MazeID"})
        AddGlobalVarName(name);
}

int Script::Print(lua_State* L) {
    int n = lua_gettop(L);
    std::string line;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            line += '\t';
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t len = 0;
        if (const char* s = lua_tolstring(L, -1, &len))
            line.append(s, len);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    line += "\r\n";
    if (quillon::log_active())
        WriteLogLineMB(CP_THREAD_ACP, line.c_str(), false);
    return 0;
}

int Script::CoroutineResume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    static const char* const kStatus[] = {"running", "suspended", "normal", "dead"};
    int status;
    if (L == co) {
        status = 0;
    } else {
        switch (lua_status(co)) {
        case LUA_YIELD:
            status = 1;
            break;
        case 0: {
            lua_Debug ar;
            if (lua_getstack(co, 0, &ar) > 0)
                status = 2;
            else if (lua_gettop(co) == 0)
                status = 3;
            else
                status = 1;
            break;
        }
        default:
            status = 3;
            break;
        }
    }
    int narg = lua_gettop(L) - 1;
    if (!lua_checkstack(co, narg))
        luaL_error(L, "too many arguments to resume");
    if (status != 1) {
        lua_pushboolean(L, 0);
        lua_pushfstring(L, "cannot resume %s coroutine", kStatus[status]);
        return 2;
    }
    lua_xmove(L, co, narg);
    lua_setlevel(L, co);
    int r = lua_resume(co, narg);
    if (r == 0 || r == LUA_YIELD) {
        int nres = lua_gettop(co);
        if (!lua_checkstack(L, nres + 1))
            luaL_error(L, "too many results to resume");
        lua_pushboolean(L, 1);
        lua_xmove(co, L, nres);
        return nres + 1;
    }
    std::string text = ComposeErrorText(co, co);
    lua_pushboolean(L, 0);
    lua_pushlstring(L, text.data(), text.size());
    return 2;
}
