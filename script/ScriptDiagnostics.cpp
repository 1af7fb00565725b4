#include "script/ScriptDiagnostics.h"

#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

// Deeper tables than this are written as "{...}", so a long chain cannot exhaust the stack.
constexpr int kScriptDiagnosticsMaxDepth = 32;
// One error text writes at most this many values and this many bytes of each text: a script that fails
// while it holds a hoard (a table of a million entries, texts of megabytes) still gets a short report.
constexpr int kMaxValues = 2000;
constexpr size_t kMaxTextShown = 256;
// And at most this many bytes of texts in all; later texts show only their size.
constexpr size_t kMaxTextsShown = 32 << 10;

void WritePointer(std::ostream& out, const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08llX", (unsigned long long)(uintptr_t)p);
    out << buf;
}

class Formatter {
  public:
    explicit Formatter(std::ostream& out) : out_(out) {}

    void Write(const LuaValueRef& ref, int depth) {
        if (valuesLeft_ <= 0) {
            out_ << "...";
            return;
        }
        --valuesLeft_;
        lua_State* L = ref.L;
        int index = ref.index;
        if (index < 0 && index > LUA_REGISTRYINDEX)
            index = lua_gettop(L) + index + 1;
        if (!lua_checkstack(L, 4)) {
            out_ << "unknown";
            return;
        }
        switch (lua_type(L, index)) {
        case LUA_TNONE:
            out_ << "none";
            break;
        case LUA_TNIL:
            out_ << "nil";
            break;
        case LUA_TBOOLEAN:
            out_ << (lua_toboolean(L, index) ? "true" : "false");
            break;
        case LUA_TLIGHTUSERDATA:
            out_ << "<";
            WritePointer(out_, lua_touserdata(L, index));
            out_ << ">";
            break;
        case LUA_TNUMBER:
            out_ << lua_tonumber(L, index);
            break;
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L, index, &len);
            if (s) {
                const size_t shown = std::min({len, kMaxTextShown, textLeft_});
                textLeft_ -= shown;
                out_ << "\"" << std::string(s, shown) << "\"";
                if (shown < len)
                    out_ << "...(" << len << " bytes)";
            } else {
                out_ << "(NULL)";
            }
            break;
        }
        case LUA_TTABLE:
            WriteTable(ref, index, depth);
            break;
        case LUA_TFUNCTION:
            out_ << "fun(";
            WritePointer(out_, lua_topointer(L, index));
            out_ << ")";
            break;
        case LUA_TUSERDATA:
            WriteUserdata(ref, index, depth);
            break;
        case LUA_TTHREAD:
            out_ << "co(";
            WritePointer(out_, lua_topointer(L, index));
            out_ << ")";
            break;
        default:
            out_ << "unknown";
            break;
        }
    }

  private:
    void WriteTable(const LuaValueRef& ref, int index, int depth) {
        lua_State* L = ref.L;
        const void* p = lua_topointer(L, index);
        if (!ref.expand) {
            out_ << "{";
            WritePointer(out_, p);
            out_ << "}";
            return;
        }
        if (depth >= kScriptDiagnosticsMaxDepth || !written_.insert(p).second) {
            out_ << "{...}";
            return;
        }
        LuaValueRef inner{ref.expand_nested, ref.expand_nested, -1, L};
        out_ << "{";
        const char* separator = "";
        size_t n = lua_objlen(L, index);
        int top = lua_gettop(L);
        for (size_t i = 1; i <= n; ++i) {
            if (valuesLeft_ <= 0)
                break;
            out_ << separator;
            lua_rawgeti(L, index, (int)i);
            Write(inner, depth + 1);
            lua_settop(L, top);
            separator = ",";
        }
        if (n > 0)
            separator = ", ";
        lua_pushnil(L);
        while (valuesLeft_ > 0 && lua_next(L, index)) {
            int pair = lua_gettop(L);
            bool inArray = false;
            if (lua_type(L, pair - 1) == LUA_TNUMBER) {
                lua_Number k = lua_tonumber(L, pair - 1);
                inArray = k >= 1 && k <= (lua_Number)n && k == (lua_Number)(size_t)k;
            }
            if (!inArray) {
                out_ << separator;
                Write(LuaValueRef{ref.expand_nested, ref.expand_nested, pair - 1, L}, depth + 1);
                out_ << "=";
                Write(LuaValueRef{ref.expand_nested, ref.expand_nested, pair, L}, depth + 1);
                separator = ",";
            }
            lua_settop(L, pair - 1); // keep the key for lua_next
        }
        if (valuesLeft_ <= 0)
            out_ << separator << "...";
        lua_settop(L, top);
        out_ << "}";
    }

    void WriteUserdata(const LuaValueRef& ref, int index, int depth) {
        lua_State* L = ref.L;
        out_ << "<";
        WritePointer(out_, lua_touserdata(L, index));
        out_ << "," << lua_objlen(L, index);
        int top = lua_gettop(L);
        if (ref.expand && lua_getmetatable(L, index)) {
            lua_getfield(L, -1, "__tostring");
            if (lua_isfunction(L, -1)) {
                lua_pushvalue(L, index);
                if (lua_pcall(L, 1, 1, 0) == 0) {
                    out_ << ",";
                    if (lua_type(L, -1) == LUA_TSTRING)
                        out_ << lua_tostring(L, -1);
                    else
                        Write(LuaValueRef{ref.expand_nested, ref.expand_nested, -1, L}, depth + 1);
                }
            }
        }
        lua_settop(L, top);
        out_ << ">";
    }

    std::ostream& out_;
    std::set<const void*> written_;
    int valuesLeft_ = kMaxValues;
    size_t textLeft_ = kMaxTextsShown;
};

bool Hidden(const char* name) {
    return !name || !*name || name[0] == '(' || name[0] == '_';
}

void WriteSource(std::ostream& out, const lua_Debug& ar) {
    if (ar.source && ar.source[0] == '@') {
        std::string text = Script::NormalizePathText(ar.short_src);
        std::u16string wide = ToWideChar(text.c_str());
        if (PathIsRelativeW(wide.c_str())) {
            ResolvedFileName resolved = ResolveFileName(std::u16string(CreateFileName(6, wide.c_str())));
            text = ToNarrowString(resolved.path());
        }
        out << text;
    } else {
        out << "\"" << ar.short_src << "\"";
    }
}

} // namespace

void Script::FormatValue(std::ostream& out, const LuaValueRef& ref) {
    Formatter(out).Write(ref, 0);
}

std::string Script::NormalizePathText(const std::string& text) {
    // Only "/" and the "\" right behind it are touched; neither can be the second byte of a double-byte
    // character, so the narrow text is edited in place of a round trip through wide text.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/') {
            out += '\\';
            if (i + 1 < text.size() && text[i + 1] == '\\')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void Script::DumpLuaStack(std::ostream& out, lua_State* L) {
    // One formatter for every frame: the bound on values holds for the whole dump, and a table shown in one
    // frame is not written out again in the next.
    Formatter values(out);
    int top = lua_gettop(L);
    bool started = false;
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!lua_checkstack(L, 4))
            break;
        lua_getinfo(L, "Slunf", &ar);
        int function = lua_gettop(L);
        bool skip = std::string(ar.what ? ar.what : "") == "tail" ||
                    (!started && std::string(ar.what ? ar.what : "") == "C");
        if (skip) {
            lua_settop(L, top);
            continue;
        }
        if (started)
            out << "\r\n";
        started = true;
        WriteSource(out, ar);
        if (ar.currentline > 0)
            out << "(" << ar.currentline << ")";
        out << ":";
        if (ar.name)
            out << " " << ar.name << "()";
        for (int i = 1; i <= ar.nups; ++i) {
            const char* name = lua_getupvalue(L, function, i);
            if (!name)
                break;
            if (!Hidden(name)) {
                out << " " << name << "=";
                values.Write(LuaValueRef{true, true, -1, L}, 0);
            }
            lua_settop(L, function);
        }
        for (int i = 1;; ++i) {
            const char* name = lua_getlocal(L, &ar, i);
            if (!name)
                break;
            if (!Hidden(name)) {
                out << " " << name << "=";
                values.Write(LuaValueRef{true, true, -1, L}, 0);
            }
            lua_settop(L, function);
        }
        lua_settop(L, top);
    }
    lua_settop(L, top);
}

std::string Script::ComposeErrorText(lua_State* L, lua_State* co) {
    std::ostringstream out;
    int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        out << NormalizePathText(std::string(s, len)) << "\r\n";
    } else {
        out << "unknown error\r\n";
    }
    out << "-- Lua call stack\r\n";
    DumpLuaStack(out, co ? co : L);
    out << "--\r\n";
    return out.str();
}

int Script::MessageHandler(lua_State* L) {
    std::string text = ComposeErrorText(L, nullptr);
    lua_settop(L, 0);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

void Script::ReportError(lua_State* L, int status, const char* context) {
    const char* kind;
    switch (status) {
    case LUA_ERRRUN:
        kind = "SCRIPT RUNTIME ERROR";
        break;
    case LUA_ERRSYNTAX:
        kind = "SCRIPT SYNTAX ERROR";
        break;
    case LUA_ERRMEM:
        kind = "SCRIPT MEMORY ERROR";
        break;
    case LUA_ERRFILE:
        kind = "SCRIPT FILE ERROR";
        break;
    default:
        kind = "";
        break;
    }
    const char* value = lua_tostring(L, -1);
    std::string text = std::string(kind) + " : " + (value ? value : "(error object is not a string)");
    quillon::log_print("%s : %s : %s", SourcePath(), context ? context : "", text.c_str());
    ++ErrorCount;
}

const char* ToUtf8(const char* text, int32_t length) {
    if (!text || length == 0 || !*text)
        return "";
    return TRANS_CODE::transcode(CP_THREAD_ACP, CP_UTF8, text, length).text;
}
