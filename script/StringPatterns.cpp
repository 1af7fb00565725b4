#include "script/StringPatterns.h"

#include "script/ScriptLimits.h"

#include <lua.hpp>

#include <cctype>
#include <cstring>

namespace StringPatterns {

namespace {

// Without one of these, find looks for the text as it is.
constexpr const char* kPatternCharacters = "^$*+?.([%-";
constexpr int kMaxCaptures = LUA_MAXCAPTURES;
// The length of a capture whose ")" has not been met yet, and of a position capture "()".
constexpr ptrdiff_t kOpen = -1;
constexpr ptrdiff_t kPosition = -2;
// A plain search runs through memory far faster than the matcher steps: one step per this many bytes.
constexpr uint64_t kPlainBytesPerStep = 16;

const char* const kOutOfWork = "the script's work ran past its budget";

int Byte(const char* p) {
    return (unsigned char)*p;
}

// The matcher's work in steps, charged to the running call's budget whenever the caller settles.
class Meter {
  public:
    explicit Meter(lua_State* L) : L_(L), allowance_(ScriptLimits::Remaining()) {}
    // False once the steps spent since the last settling pass what the budget had left.
    bool Spend(uint64_t steps) {
        used_ += steps;
        return used_ <= allowance_;
    }
    // Charges the steps spent; raises the budget's error when they were too many.
    void Settle() {
        const uint64_t used = used_;
        used_ = 0;
        ScriptLimits::Charge(L_, used);
        allowance_ = ScriptLimits::Remaining();
    }

  private:
    lua_State* L_;
    uint64_t used_ = 0;
    uint64_t allowance_;
};

struct Capture {
    const char* start;
    ptrdiff_t length;
};

// Whether the character is in the class named by the letter after "%" (an upper-case letter is the
// complement); any other character stands for itself.
bool InClass(int c, int letter) {
    bool in;
    switch (std::tolower(letter)) {
    case 'a':
        in = std::isalpha(c);
        break;
    case 'c':
        in = std::iscntrl(c);
        break;
    case 'd':
        in = std::isdigit(c);
        break;
    case 'l':
        in = std::islower(c);
        break;
    case 'p':
        in = std::ispunct(c);
        break;
    case 's':
        in = std::isspace(c);
        break;
    case 'u':
        in = std::isupper(c);
        break;
    case 'w':
        in = std::isalnum(c);
        break;
    case 'x':
        in = std::isxdigit(c);
        break;
    case 'z':
        in = c == 0;
        break;
    default:
        return letter == c;
    }
    return std::islower(letter) ? in : !in;
}

// Whether the character is in the set "[...]" that starts at `open` and whose "]" is at `close`.
bool InSet(int c, const char* open, const char* close) {
    const char* p = open + 1;
    const bool complement = *p == '^';
    if (complement)
        ++p;
    for (; p < close; ++p) {
        if (*p == '%') {
            ++p;
            if (InClass(c, Byte(p)))
                return !complement;
        } else if (p[1] == '-' && p + 2 < close) {
            if (Byte(p) <= c && c <= Byte(p + 2))
                return !complement;
            p += 2;
        } else if (Byte(p) == c) {
            return !complement;
        }
    }
    return complement;
}

// The matcher. The pattern is read up to its first zero byte, as Lua 5.1 reads it; the subject may hold
// any bytes. Every recursion carries its depth, every step is metered, and a fault (a malformed pattern, one
// nested too deep, the budget spent) unwinds the whole match with null before anything is raised.
class Matcher {
  public:
    Matcher(const char* subject, size_t length, Meter& meter)
        : subject_(subject), end_(subject + length), meter_(meter) {}

    // The end of a match of the pattern from `s`, or null (fault() tells a failure from a fault).
    const char* MatchAt(const char* s, const char* pattern) {
        level_ = 0;
        return Match(s, pattern, 0);
    }
    const char* fault() const { return fault_; }
    int level() const { return level_; }
    const Capture& capture(int i) const { return captures_[i]; }
    const char* subject() const { return subject_; }
    const char* end() const { return end_; }

  private:
    const char* Fault(const char* why) {
        if (!fault_)
            fault_ = why;
        return nullptr;
    }

    bool Step(uint64_t steps = 1) {
        if (fault_)
            return false;
        if (meter_.Spend(steps))
            return true;
        Fault(kOutOfWork);
        return false;
    }

    // Just past the single-character class that starts at p (".", "%x", "[...]" or a character); null for a
    // malformed one.
    const char* ClassEnd(const char* p) {
        if (*p == '%') {
            if (p[1] == '\0')
                return Fault("malformed pattern (ends with '%')");
            return p + 2;
        }
        if (*p == '[') {
            const char* q = p + 1;
            if (*q == '^')
                ++q;
            // The set's first character is its own, even a "]"; "%" takes the character after it along.
            do {
                if (*q == '\0')
                    return Fault("malformed pattern (missing ']')");
                const char c = *q++;
                if (c == '%' && *q != '\0')
                    ++q;
            } while (*q != ']');
            return q + 1;
        }
        return p + 1;
    }

    // Whether the character at s (not past the end) belongs to the class [p, classEnd).
    bool Single(const char* s, const char* p, const char* classEnd) const {
        const int c = Byte(s);
        switch (*p) {
        case '.':
            return true;
        case '%':
            return InClass(c, Byte(p + 1));
        case '[':
            return InSet(c, p, classEnd - 1);
        default:
            return Byte(p) == c;
        }
    }

    bool SingleAt(const char* s, const char* p, const char* classEnd) const {
        return s < end_ && Single(s, p, classEnd);
    }

    const char* Match(const char* s, const char* p, int depth) {
        if (depth > kMaxDepth)
            return Fault("pattern too complex");
        for (;;) {
            if (!Step())
                return nullptr;
            switch (*p) {
            case '\0':
                return s;
            case '(':
                if (p[1] == ')')
                    return OpenCapture(s, p + 2, kPosition, depth);
                return OpenCapture(s, p + 1, kOpen, depth);
            case ')':
                return CloseCapture(s, p + 1, depth);
            case '$':
                if (p[1] == '\0')
                    return s == end_ ? s : nullptr;
                break;
            case '%':
                if (p[1] == 'b') {
                    s = Balanced(s, p + 2);
                    if (!s)
                        return nullptr;
                    p += 4;
                    continue;
                }
                if (p[1] == 'f') {
                    p += 2;
                    if (*p != '[')
                        return Fault("missing '[' after '%f' in pattern");
                    const char* after = ClassEnd(p);
                    if (!after)
                        return nullptr;
                    const int before = s == subject_ ? 0 : Byte(s - 1);
                    const int here = s < end_ ? Byte(s) : 0;
                    if (InSet(before, p, after - 1) || !InSet(here, p, after - 1))
                        return nullptr;
                    p = after;
                    continue;
                }
                if (std::isdigit(Byte(p + 1))) {
                    s = BackReference(s, Byte(p + 1));
                    if (!s)
                        return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default:
                break;
            }
            // A single-character class with its repetition mark, if any.
            const char* classEnd = ClassEnd(p);
            if (!classEnd)
                return nullptr;
            const bool here = SingleAt(s, p, classEnd);
            switch (*classEnd) {
            case '?':
                if (here) {
                    if (const char* r = Match(s + 1, classEnd + 1, depth + 1))
                        return r;
                    if (fault_)
                        return nullptr;
                }
                p = classEnd + 1;
                continue;
            case '*':
                return Longest(s, p, classEnd, depth);
            case '+':
                return here ? Longest(s + 1, p, classEnd, depth) : nullptr;
            case '-':
                return Shortest(s, p, classEnd, depth);
            default:
                if (!here)
                    return nullptr;
                ++s;
                p = classEnd;
                continue;
            }
        }
    }

    // As many characters of the class as there are, then fewer until the rest of the pattern matches.
    const char* Longest(const char* s, const char* p, const char* classEnd, int depth) {
        size_t count = 0;
        while (SingleAt(s + count, p, classEnd)) {
            if (!Step())
                return nullptr;
            ++count;
        }
        for (;;) {
            if (const char* r = Match(s + count, classEnd + 1, depth + 1))
                return r;
            if (fault_ || count == 0)
                return nullptr;
            --count;
        }
    }

    // As few characters of the class as let the rest of the pattern match.
    const char* Shortest(const char* s, const char* p, const char* classEnd, int depth) {
        for (;;) {
            if (const char* r = Match(s, classEnd + 1, depth + 1))
                return r;
            if (fault_ || !SingleAt(s, p, classEnd))
                return nullptr;
            ++s;
        }
    }

    // "%bxy": from an x at s to its matching y.
    const char* Balanced(const char* s, const char* p) {
        if (p[0] == '\0' || p[1] == '\0')
            return Fault("unbalanced pattern");
        if (s >= end_ || *s != p[0])
            return nullptr;
        const char open = p[0], close = p[1];
        int nesting = 1;
        while (++s < end_) {
            if (!Step())
                return nullptr;
            if (*s == close) {
                if (--nesting == 0)
                    return s + 1;
            } else if (*s == open) {
                ++nesting;
            }
        }
        return nullptr;
    }

    // "%1" to "%9": the text of a closed capture again.
    const char* BackReference(const char* s, int digit) {
        const int i = digit - '1';
        if (i < 0 || i >= level_ || captures_[i].length == kOpen)
            return Fault("invalid capture index");
        const ptrdiff_t length = captures_[i].length;
        // A position capture has no text, so nothing matches it again.
        if (length == kPosition || end_ - s < length)
            return nullptr;
        if (!Step(1 + (uint64_t)length / kPlainBytesPerStep))
            return nullptr;
        return std::memcmp(captures_[i].start, s, (size_t)length) == 0 ? s + length : nullptr;
    }

    const char* OpenCapture(const char* s, const char* p, ptrdiff_t kind, int depth) {
        if (level_ >= kMaxCaptures)
            return Fault("too many captures");
        captures_[level_] = Capture{s, kind};
        ++level_;
        const char* r = Match(s, p, depth + 1);
        if (!r)
            --level_;
        return r;
    }

    const char* CloseCapture(const char* s, const char* p, int depth) {
        int open = level_ - 1;
        while (open >= 0 && captures_[open].length != kOpen)
            --open;
        if (open < 0)
            return Fault("invalid pattern capture");
        captures_[open].length = s - captures_[open].start;
        const char* r = Match(s, p, depth + 1);
        if (!r)
            captures_[open].length = kOpen;
        return r;
    }

    const char* subject_;
    const char* end_;
    Meter& meter_;
    const char* fault_ = nullptr;
    int level_ = 0;
    Capture captures_[kMaxCaptures];
};

// Raises the matcher's fault: the budget's own error when the work ran out, else the pattern's error.
int RaiseFault(lua_State* L, Meter& meter, const Matcher& m) {
    if (m.fault() == kOutOfWork)
        meter.Settle();
    return luaL_error(L, "%s", m.fault());
}

// Pushes capture i of a match [s, e); without captures, capture 0 is the whole match.
void PushCapture(lua_State* L, const Matcher& m, int i, const char* s, const char* e) {
    if (i >= m.level()) {
        if (i != 0)
            luaL_error(L, "invalid capture index");
        lua_pushlstring(L, s, (size_t)(e - s));
        return;
    }
    const Capture& c = m.capture(i);
    if (c.length == kOpen)
        luaL_error(L, "unfinished capture");
    if (c.length == kPosition)
        lua_pushinteger(L, c.start - m.subject() + 1);
    else
        lua_pushlstring(L, c.start, (size_t)c.length);
}

// Pushes every capture (the whole match when there is none and `s` is given); returns how many.
int PushCaptures(lua_State* L, const Matcher& m, const char* s, const char* e) {
    const int count = m.level() == 0 && s ? 1 : m.level();
    luaL_checkstack(L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushCapture(L, m, i, s, e);
    return count;
}

// The byte offset a start argument names: counted from 1, negative from the end, kept within the text.
size_t StartOffset(lua_State* L, int arg, size_t length) {
    lua_Integer position = luaL_optinteger(L, arg, 1);
    if (position < 0)
        position += (lua_Integer)length + 1;
    if (position <= 1)
        return 0;
    return (size_t)position - 1 > length ? length : (size_t)position - 1;
}

int FindOrMatch(lua_State* L, bool find) {
    size_t length = 0, patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const size_t init = StartOffset(L, 3, length);
    Meter meter(L);
    if (find && (lua_toboolean(L, 4) || std::strpbrk(pattern, kPatternCharacters) == nullptr)) {
        // memmem keeps to linear time, whatever the two texts hold.
        meter.Spend(1 + (length - init + patternLength) / kPlainBytesPerStep);
        meter.Settle();
        const void* at = patternLength == 0 ? subject + init
                                            : memmem(subject + init, length - init, pattern, patternLength);
        if (!at) {
            lua_pushnil(L);
            return 1;
        }
        const size_t start = (size_t)((const char*)at - subject);
        lua_pushinteger(L, (lua_Integer)start + 1);
        lua_pushinteger(L, (lua_Integer)(start + patternLength));
        return 2;
    }
    const bool anchored = *pattern == '^';
    if (anchored)
        ++pattern;
    Matcher m(subject, length, meter);
    const char* s = subject + init;
    for (;;) {
        if (const char* e = m.MatchAt(s, pattern)) {
            meter.Settle();
            if (!find)
                return PushCaptures(L, m, s, e);
            lua_pushinteger(L, s - subject + 1);
            lua_pushinteger(L, e - subject);
            return PushCaptures(L, m, nullptr, nullptr) + 2;
        }
        if (m.fault())
            return RaiseFault(L, meter, m);
        if (anchored || s >= m.end())
            break;
        ++s;
    }
    meter.Settle();
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) {
    return FindOrMatch(L, true);
}

int MatchFunction(lua_State* L) {
    return FindOrMatch(L, false);
}

// The iterator of gmatch; its upvalues are the subject, the pattern and where the next search starts. A
// "^" is an ordinary character here.
int GmatchStep(lua_State* L) {
    size_t length = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* pattern = lua_tostring(L, lua_upvalueindex(2));
    const lua_Integer next = lua_tointeger(L, lua_upvalueindex(3));
    if (next < 0 || (size_t)next > length)
        return 0;
    Meter meter(L);
    Matcher m(subject, length, meter);
    for (const char* s = subject + next; s <= m.end(); ++s) {
        if (const char* e = m.MatchAt(s, pattern)) {
            meter.Settle();
            // After an empty match the next search starts one character on.
            lua_pushinteger(L, (e - subject) + (e == s ? 1 : 0));
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(L, m, s, e);
        }
        if (m.fault())
            return RaiseFault(L, meter, m);
    }
    meter.Settle();
    return 0;
}

int Gmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &GmatchStep, 3);
    return 1;
}

// The replacement text of a string or number: "%0" is the whole match, "%1" to "%9" the captures, "%"
// before any other character that character (at the very end, the text's terminating zero byte).
void AddReplacementText(lua_State* L, luaL_Buffer* b, const Matcher& m, const char* s, const char* e) {
    size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '%') {
            luaL_addchar(b, text[i]);
            continue;
        }
        ++i;
        const char c = text[i];
        if (!std::isdigit((unsigned char)c)) {
            luaL_addchar(b, c);
        } else if (c == '0') {
            luaL_addlstring(b, s, (size_t)(e - s));
        } else {
            PushCapture(L, m, c - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

// Adds what replaces the match [s, e): the text, the function's answer or the table's value for the first
// capture; nil or false keeps the match as it was.
void AddReplacement(lua_State* L, luaL_Buffer* b, const Matcher& m, const char* s, const char* e) {
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddReplacementText(L, b, m, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = PushCaptures(L, m, s, e);
        lua_call(L, n, 1);
        break;
    }
    default: // a table
        PushCapture(L, m, 0, s, e);
        lua_gettable(L, 3);
        break;
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, (size_t)(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int Gsub(lua_State* L) {
    size_t length = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checkstring(L, 2);
    const int kind = lua_type(L, 3);
    const int most = luaL_optint(L, 4, (int)length + 1);
    luaL_argcheck(L,
                  kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE,
                  3, "string/function/table expected");
    const bool anchored = *pattern == '^';
    if (anchored)
        ++pattern;
    Meter meter(L);
    Matcher m(subject, length, meter);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    const char* s = subject;
    int count = 0;
    while (count < most) {
        const char* e = m.MatchAt(s, pattern);
        if (m.fault())
            return RaiseFault(L, meter, m);
        if (e) {
            ++count;
            // The replacement may run script code, which spends the budget itself.
            meter.Settle();
            AddReplacement(L, &b, m, s, e);
        }
        if (e && e > s)
            s = e;
        else if (s < m.end())
            luaL_addchar(&b, *s++);
        else
            break;
        if (anchored)
            break;
    }
    meter.Settle();
    luaL_addlstring(&b, s, (size_t)(m.end() - s));
    luaL_pushresult(&b);
    lua_pushinteger(L, count);
    return 2;
}

} // namespace

void Register(lua_State* L, int index) {
    static const luaL_Reg kFunctions[] = {
        {"find", &Find}, {"match", &MatchFunction}, {"gmatch", &Gmatch}, {"gfind", &Gmatch}, {"gsub", &Gsub},
    };
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    for (const luaL_Reg& r : kFunctions) {
        lua_pushcfunction(L, r.func);
        lua_setfield(L, index, r.name);
    }
}

} // namespace StringPatterns
