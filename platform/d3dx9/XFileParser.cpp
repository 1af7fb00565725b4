#include "platform/d3dx9/XFileParser.h"

#include "platform/d3dx9/d3dx9xof.h"
#include "platform/win32/byteorder.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace xfile {

// ---- templates ----

const Template* Templates::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : list_[it->second].get();
}

const Template* Templates::Find(const GUID& id) const {
    for (const auto& entry : list_)
        if (entry->id == id)
            return entry.get();
    return nullptr;
}

void Templates::Add(std::shared_ptr<const Template> entry) {
    auto it = byName_.find(entry->name);
    if (it != byName_.end()) {
        // Objects read under the earlier definition point at it: it stays alive with the set.
        replaced_.push_back(std::move(list_[it->second]));
        list_[it->second] = std::move(entry);
        return;
    }
    byName_.emplace(entry->name, list_.size());
    list_.push_back(std::move(entry));
}

namespace {

// ---- tokens ----

enum class Tok : uint8_t {
    End,
    Name,
    String,
    Integer,
    Float,
    Guid,
    OBrace,
    CBrace,
    OParen,
    CParen,
    OBracket,
    CBracket,
    OAngle,
    CAngle,
    Dot,
    Comma,
    Semicolon,
    Template,
    Array,
    Word,
    Dword,
    FloatType,
    Double,
    Char,
    UChar,
    Sword,
    Sdword,
    Void,
    Lpstr,
    Unicode,
    Cstring,
};

struct XFileParserToken {
    Tok kind = Tok::End;
    std::string text;
    double real = 0;
    uint64_t integer = 0;
    bool negative = false;
    GUID guid{};
};

struct Failure {
    HRESULT code;
    std::string reason;
};

[[noreturn]] void XFileParserFail(HRESULT code, std::string reason) {
    throw Failure{code, std::move(reason)};
}

// The keywords of the text encoding (case-insensitive) and their tokens.
bool Keyword(std::string_view word, Tok& kind) {
    static const struct {
        const char* text;
        Tok kind;
    } table[] = {
        {"template", Tok::Template}, {"array", Tok::Array},     {"word", Tok::Word},
        {"dword", Tok::Dword},       {"float", Tok::FloatType}, {"double", Tok::Double},
        {"char", Tok::Char},         {"uchar", Tok::UChar},     {"byte", Tok::UChar},
        {"sword", Tok::Sword},       {"sdword", Tok::Sdword},   {"void", Tok::Void},
        {"string", Tok::Lpstr},      {"lpstr", Tok::Lpstr},     {"unicode", Tok::Unicode},
        {"cstring", Tok::Cstring},
    };
    for (const auto& entry : table) {
        size_t n = std::strlen(entry.text);
        if (word.size() != n)
            continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = char(word[i] | 0x20) == entry.text[i];
        if (same) {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

class Lexer {
  public:
    virtual ~Lexer() = default;
    virtual void Next(XFileParserToken& token) = 0;
    // Bytes not read yet: no array can hold more values than that.
    virtual size_t Remaining() const = 0;
};

bool IsNameByte(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c >= 0x80;
}

int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" at p (36 characters).
bool ParseGuidText(const uint8_t* p, GUID& guid) {
    static const int groups[] = {8, 4, 4, 4, 12};
    uint8_t bytes[16];
    int byte = 0;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < groups[g]; i += 2) {
            int hi = HexDigit(*p++), lo = HexDigit(*p++);
            if (hi < 0 || lo < 0)
                return false;
            bytes[byte++] = uint8_t(hi * 16 + lo);
        }
        if (g < 4 && *p++ != '-')
            return false;
    }
    guid.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    guid.Data2 = WORD((bytes[4] << 8) | bytes[5]);
    guid.Data3 = WORD((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return true;
}

class TextLexer final : public Lexer {
  public:
    TextLexer(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}
    size_t Remaining() const override { return size_t(end_ - p_); }

    void Next(XFileParserToken& token) override {
        SkipBlank();
        token.text.clear();
        token.negative = false;
        if (p_ >= end_) {
            token.kind = Tok::End;
            return;
        }
        uint8_t c = *p_;
        switch (c) {
        case '{':
            return Single(token, Tok::OBrace);
        case '}':
            return Single(token, Tok::CBrace);
        case '(':
            return Single(token, Tok::OParen);
        case ')':
            return Single(token, Tok::CParen);
        case '[':
            return Single(token, Tok::OBracket);
        case ']':
            return Single(token, Tok::CBracket);
        case '>':
            return Single(token, Tok::CAngle);
        case ',':
            return Single(token, Tok::Comma);
        case ';':
            return Single(token, Tok::Semicolon);
        case '<':
            if (end_ - p_ >= 38 && p_[37] == '>' && ParseGuidText(p_ + 1, token.guid)) {
                p_ += 38;
                token.kind = Tok::Guid;
                return;
            }
            return Single(token, Tok::OAngle);
        case '"': {
            const uint8_t* q = p_ + 1;
            while (q < end_ && *q != '"')
                ++q;
            if (q >= end_)
                XFileParserFail(D3DXFERR_PARSEERROR, "a string runs to the end of the file");
            token.kind = Tok::String;
            token.text.assign(reinterpret_cast<const char*>(p_ + 1), size_t(q - p_ - 1));
            p_ = q + 1;
            return;
        }
        default:
            break;
        }
        if (Number(token))
            return;
        if (c == '.')
            return Single(token, Tok::Dot);
        if (!IsNameByte(c))
            XFileParserFail(D3DXFERR_PARSEERROR, "unexpected character " + std::to_string(int(c)));
        const uint8_t* q = p_;
        while (q < end_ && IsNameByte(*q))
            ++q;
        std::string_view word(reinterpret_cast<const char*>(p_), size_t(q - p_));
        p_ = q;
        if (Keyword(word, token.kind))
            return;
        token.kind = Tok::Name;
        token.text.assign(word);
    }

  private:
    void Single(XFileParserToken& token, Tok kind) {
        token.kind = kind;
        ++p_;
    }

    void SkipBlank() {
        while (p_ < end_) {
            uint8_t c = *p_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0) {
                ++p_;
            } else if (c == '#' || (c == '/' && end_ - p_ >= 2 && p_[1] == '/')) {
                while (p_ < end_ && *p_ != '\n')
                    ++p_;
            } else {
                break;
            }
        }
    }

    // A number at p_: digits with an optional sign, fraction and exponent, not followed by a name byte.
    bool Number(XFileParserToken& token) {
        const uint8_t* q = p_;
        bool negative = false;
        if (q < end_ && (*q == '-' || *q == '+')) {
            negative = *q == '-';
            ++q;
        }
        const uint8_t* digits = q;
        uint64_t integer = 0;
        bool overflow = false;
        while (q < end_ && *q >= '0' && *q <= '9') {
            if (integer > (std::numeric_limits<uint64_t>::max() - 9) / 10)
                overflow = true;
            integer = integer * 10 + uint64_t(*q - '0');
            ++q;
        }
        bool real = false;
        size_t whole = size_t(q - digits);
        size_t fraction = 0;
        if (q < end_ && *q == '.') {
            const uint8_t* f = q + 1;
            while (f < end_ && *f >= '0' && *f <= '9')
                ++f;
            fraction = size_t(f - q - 1);
            if (whole + fraction > 0) {
                q = f;
                real = true;
            }
        }
        if (whole + fraction == 0)
            return false;
        if (q < end_ && (*q == 'e' || *q == 'E')) {
            const uint8_t* e = q + 1;
            if (e < end_ && (*e == '-' || *e == '+'))
                ++e;
            if (e < end_ && *e >= '0' && *e <= '9') {
                while (e < end_ && *e >= '0' && *e <= '9')
                    ++e;
                q = e;
                real = true;
            }
        }
        if (q < end_ && IsNameByte(*q) && *q != '-')
            return false; // a name that begins with digits
        token.real = Real(p_, q);
        p_ = q;
        if (real || overflow) {
            token.kind = Tok::Float;
        } else {
            token.kind = Tok::Integer;
            token.integer = integer;
            token.negative = negative;
        }
        return true;
    }

    // The number's text as a double, rounded as strtod rounds it, in any locale. from_chars takes no '+' and
    // leaves the value alone when it is out of range, where strtod gives the infinity or the zero it rounds to.
    static double Real(const uint8_t* first, const uint8_t* last) {
        const char* b = reinterpret_cast<const char*>(first);
        const char* e = reinterpret_cast<const char*>(last);
        double value = 0;
        const auto [end, error] = std::from_chars(*b == '+' ? b + 1 : b, e, value);
        if (error == std::errc() && end == e)
            return value;
        return std::strtod(std::string(b, e).c_str(), nullptr);
    }

    const uint8_t* p_;
    const uint8_t* end_;
};

class BinaryLexer final : public Lexer {
  public:
    BinaryLexer(const uint8_t* p, const uint8_t* end, size_t floatBytes)
        : p_(p), end_(end), float_(floatBytes) {}
    size_t Remaining() const override { return size_t(end_ - p_) + listLeft_ * listStep_; }

    void Next(XFileParserToken& token) override {
        token.text.clear();
        token.negative = false;
        while (listLeft_ == 0 && Record(token)) {
        }
        if (listLeft_ > 0) {
            --listLeft_;
            if (listFloat_) {
                token.kind = Tok::Float;
                token.real = float_ == 8 ? le_f64(Take(8)) : le_f32(Take(4));
            } else {
                token.kind = Tok::Integer;
                token.integer = le_u32(Take(4));
                token.real = double(token.integer);
            }
        }
    }

  private:
    // Reads the next record into `token`; true when it opened a number list, whose values come next.
    bool Record(XFileParserToken& token) {
        if (p_ >= end_) {
            token.kind = Tok::End;
            return false;
        }
        WORD code = le_u16(Take(2));
        switch (code) {
        case 1:
        case 2: {
            DWORD count = le_u32(Take(4));
            const uint8_t* text = Take(count);
            token.text.assign(reinterpret_cast<const char*>(text), count);
            if (code == 2) {
                Take(4); // the terminator of the string record
                token.kind = Tok::String;
            } else {
                token.kind = Tok::Name;
            }
            return false;
        }
        case 3:
            token.kind = Tok::Integer;
            token.integer = le_u32(Take(4));
            token.real = double(token.integer);
            return false;
        case 5: {
            const uint8_t* g = Take(16);
            token.kind = Tok::Guid;
            token.guid.Data1 = le_u32(g);
            token.guid.Data2 = le_u16(g + 4);
            token.guid.Data3 = le_u16(g + 6);
            std::memcpy(token.guid.Data4, g + 8, 8);
            return false;
        }
        case 6:
        case 7: {
            DWORD count = le_u32(Take(4));
            listFloat_ = code == 7;
            listStep_ = listFloat_ ? float_ : 4;
            if (count > size_t(end_ - p_) / listStep_)
                XFileParserFail(D3DXFERR_BADARRAYSIZE, "a number list runs past the end of the file");
            listLeft_ = count;
            return true;
        }
        default:
            break;
        }
        static const struct {
            WORD code;
            Tok kind;
        } simple[] = {
            {10, Tok::OBrace},   {11, Tok::CBrace},   {12, Tok::OParen},    {13, Tok::CParen},
            {14, Tok::OBracket}, {15, Tok::CBracket}, {16, Tok::OAngle},    {17, Tok::CAngle},
            {18, Tok::Dot},      {19, Tok::Comma},    {20, Tok::Semicolon}, {31, Tok::Template},
            {40, Tok::Word},     {41, Tok::Dword},    {42, Tok::FloatType}, {43, Tok::Double},
            {44, Tok::Char},     {45, Tok::UChar},    {46, Tok::Sword},     {47, Tok::Sdword},
            {48, Tok::Void},     {49, Tok::Lpstr},    {50, Tok::Unicode},   {51, Tok::Cstring},
            {52, Tok::Array},
        };
        for (const auto& entry : simple) {
            if (entry.code == code) {
                token.kind = entry.kind;
                return false;
            }
        }
        XFileParserFail(D3DXFERR_PARSEERROR, "unknown binary token " + std::to_string(code));
    }

    const uint8_t* Take(size_t n) {
        if (size_t(end_ - p_) < n)
            XFileParserFail(D3DXFERR_PARSEERROR, "a binary record runs past the end of the file");
        const uint8_t* at = p_;
        p_ += n;
        return at;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    size_t float_;
    size_t listLeft_ = 0;
    size_t listStep_ = 4;
    bool listFloat_ = false;
};

// ---- the parser ----

bool IsPrimitive(Tok kind, Primitive& type) {
    switch (kind) {
    case Tok::Word:
        type = Primitive::Word;
        return true;
    case Tok::Dword:
        type = Primitive::Dword;
        return true;
    case Tok::FloatType:
        type = Primitive::Float;
        return true;
    case Tok::Double:
        type = Primitive::Double;
        return true;
    case Tok::Char:
        type = Primitive::Char;
        return true;
    case Tok::UChar:
        type = Primitive::UChar;
        return true;
    case Tok::Sword:
        type = Primitive::Sword;
        return true;
    case Tok::Sdword:
        type = Primitive::Sdword;
        return true;
    case Tok::Lpstr:
    case Tok::Cstring:
    case Tok::Unicode:
        type = Primitive::String;
        return true;
    default:
        return false;
    }
}

class Parser {
  public:
    Parser(Lexer& lexer, Document& document)
        : lexer_(lexer), doc_(document), budget_(lexer.Remaining() * 8 + 1024) {
        Advance();
    }

    void File() {
        while (tok_.kind != Tok::End) {
            if (tok_.kind == Tok::Template) {
                TemplateDefinition();
            } else if (tok_.kind == Tok::Name) {
                if (Object* object = DataObject(0))
                    doc_.top.push_back(object);
            } else if (tok_.kind == Tok::Comma || tok_.kind == Tok::Semicolon) {
                Advance();
            } else {
                XFileParserFail(D3DXFERR_PARSEERROR, "a template or a data object was expected");
            }
        }
        ResolveReferences();
    }

  private:
    void Advance() { lexer_.Next(tok_); }

    void Expect(Tok kind, const char* what) {
        if (tok_.kind != kind)
            XFileParserFail(D3DXFERR_PARSEERROR, std::string(what) + " was expected");
        Advance();
    }

    std::string TakeName(const char* what) {
        if (tok_.kind != Tok::Name)
            XFileParserFail(D3DXFERR_PARSEERROR, std::string(what) + " was expected");
        std::string name = std::move(tok_.text);
        Advance();
        return name;
    }

    void TemplateDefinition() {
        Advance();
        auto entry = std::make_shared<Template>();
        entry->name = TakeName("a template name");
        Expect(Tok::OBrace, "'{' after the template name");
        if (tok_.kind != Tok::Guid)
            XFileParserFail(D3DXFERR_PARSEERROR, "template " + entry->name + " has no identifier");
        entry->id = tok_.guid;
        Advance();
        while (tok_.kind != Tok::CBrace && tok_.kind != Tok::OBracket) {
            if (tok_.kind == Tok::End)
                XFileParserFail(D3DXFERR_PARSEERROR, "template " + entry->name + " is not closed");
            entry->members.push_back(MemberDefinition(*entry));
        }
        if (tok_.kind == Tok::OBracket) {
            Advance();
            if (tok_.kind == Tok::Dot) {
                for (int i = 0; i < 3; ++i)
                    Expect(Tok::Dot, "'...'");
                entry->open = true;
            } else {
                while (tok_.kind != Tok::CBracket) {
                    if (tok_.kind == Tok::Name)
                        entry->children.push_back(TakeName("a template name"));
                    else if (tok_.kind == Tok::Guid || tok_.kind == Tok::Comma)
                        Advance();
                    else
                        XFileParserFail(D3DXFERR_PARSEERROR, "bad restriction in template " + entry->name);
                }
            }
            Expect(Tok::CBracket, "']'");
        }
        Expect(Tok::CBrace, "'}' closing the template");
        doc_.templates.Add(std::move(entry));
    }

    Member MemberDefinition(const Template& owner) {
        Member member;
        bool array = false;
        if (tok_.kind == Tok::Array) {
            array = true;
            Advance();
        }
        if (IsPrimitive(tok_.kind, member.type)) {
            Advance();
        } else if (tok_.kind == Tok::Name) {
            member.type = Primitive::Template;
            member.typeName = TakeName("a member type");
        } else {
            XFileParserFail(D3DXFERR_PARSEERROR, "bad member type in template " + owner.name);
        }
        member.name = TakeName("a member name");
        while (tok_.kind == Tok::OBracket) {
            Advance();
            Dimension dim;
            if (tok_.kind == Tok::Integer) {
                if (tok_.integer > 0xFFFFFFFFu)
                    XFileParserFail(D3DXFERR_BADARRAYSIZE, "an array size is too large");
                dim.constant = uint32_t(tok_.integer);
                Advance();
            } else {
                dim.member = TakeName("an array size");
                bool known = false;
                for (const Member& earlier : owner.members)
                    known = known || earlier.name == dim.member;
                if (!known)
                    XFileParserFail(D3DXFERR_BADARRAYSIZE,
                                    "array size " + dim.member + " is not an earlier member");
            }
            Expect(Tok::CBracket, "']'");
            member.dims.push_back(std::move(dim));
        }
        if (array != !member.dims.empty())
            XFileParserFail(D3DXFERR_PARSEERROR,
                            "member " + member.name + " of " + owner.name + " is a malformed array");
        Expect(Tok::Semicolon, "';' after a member");
        return member;
    }

    // Steps over a data object of a template not known here, braces balanced.
    void SkipObject() {
        while (tok_.kind != Tok::OBrace) {
            if (tok_.kind == Tok::End)
                XFileParserFail(D3DXFERR_PARSEERROR, "a data object is not opened");
            Advance();
        }
        size_t depth = 0;
        do {
            if (tok_.kind == Tok::End)
                XFileParserFail(D3DXFERR_PARSEERROR, "a data object is not closed");
            if (tok_.kind == Tok::OBrace)
                ++depth;
            else if (tok_.kind == Tok::CBrace)
                --depth;
            Advance();
        } while (depth > 0);
    }

    Object* DataObject(size_t depth) {
        if (depth >= kMaxObjectDepth)
            XFileParserFail(D3DXFERR_PARSEERROR, "data objects are nested too deeply");
        const Template* type = doc_.templates.Find(tok_.text);
        if (!type) {
            SkipObject();
            return nullptr;
        }
        Advance();
        auto object = std::make_unique<Object>();
        object->type = type;
        if (tok_.kind == Tok::Name) {
            object->name = std::move(tok_.text);
            Advance();
        }
        Expect(Tok::OBrace, "'{' opening a data object");
        if (tok_.kind == Tok::Guid) {
            object->id = tok_.guid;
            object->hasId = true;
            Advance();
        }
        Instance(*type, object->data, 0);
        for (;;) {
            if (tok_.kind == Tok::CBrace) {
                Advance();
                break;
            }
            if (tok_.kind == Tok::Comma || tok_.kind == Tok::Semicolon) {
                Advance();
            } else if (tok_.kind == Tok::OBrace) {
                Reference(*object);
            } else if (tok_.kind == Tok::Name) {
                if (Object* child = DataObject(depth + 1))
                    object->children.push_back({child, false});
            } else {
                XFileParserFail(D3DXFERR_PARSEERROR, "bad data in a " + type->name + " object");
            }
        }
        Object* raw = object.get();
        doc_.objects.push_back(std::move(object));
        return raw;
    }

    // { name } or { name <guid> } or { <guid> }: resolved once the whole file is read.
    void Reference(Object& owner) {
        Advance();
        Pending pending{&owner, owner.children.size(), {}, {}, false};
        if (tok_.kind == Tok::Name)
            pending.name = TakeName("a name");
        if (tok_.kind == Tok::Guid) {
            pending.id = tok_.guid;
            pending.hasId = true;
            Advance();
        }
        Expect(Tok::CBrace, "'}' closing a reference");
        if (pending.name.empty() && !pending.hasId)
            XFileParserFail(D3DXFERR_BADDATAREFERENCE, "an empty reference");
        owner.children.push_back({nullptr, true});
        pending_.push_back(std::move(pending));
    }

    void ResolveReferences() {
        for (const Pending& pending : pending_) {
            Object* target = nullptr;
            for (const auto& candidate : doc_.objects) {
                if (!pending.name.empty() ? candidate->name == pending.name
                                          : (candidate->hasId && candidate->id == pending.id)) {
                    target = candidate.get();
                    break;
                }
            }
            if (!target)
                XFileParserFail(D3DXFERR_BADDATAREFERENCE,
                                "a reference to the unknown object \"" + pending.name + "\"");
            pending.owner->children[pending.index].object = target;
        }
    }

    // The values of one instance of a template, appended to `out`.
    void Instance(const Template& type, std::vector<uint8_t>& out, size_t depth) {
        Spend();
        if (depth >= kMaxMemberDepth)
            XFileParserFail(D3DXFERR_BADTYPE, "template " + type.name + " nests templates too deeply");
        std::vector<std::pair<const std::string*, uint64_t>> scope;
        for (const Member& member : type.members) {
            uint64_t count = 1;
            for (const Dimension& dim : member.dims) {
                uint64_t n = dim.constant;
                if (!dim.member.empty()) {
                    n = 0;
                    for (const auto& [name, value] : scope)
                        if (*name == dim.member)
                            n = value;
                }
                count *= n;
                if (count > lexer_.Remaining() + 1)
                    XFileParserFail(D3DXFERR_BADARRAYSIZE, "array " + member.name + " of " + type.name +
                                                               " holds more values than the file");
            }
            const Template* nested = nullptr;
            if (member.type == Primitive::Template) {
                nested = doc_.templates.Find(member.typeName);
                if (!nested)
                    XFileParserFail(D3DXFERR_BADTYPE, "template " + member.typeName + " is not known");
            }
            uint64_t last = 0;
            for (uint64_t i = 0; i < count; ++i) {
                if (nested)
                    Instance(*nested, out, depth + 1);
                else
                    last = Value(member.type, out);
            }
            if (member.dims.empty() && member.type != Primitive::Template)
                scope.emplace_back(&member.name, last);
        }
    }

    // One value of a primitive member; integers are returned for array sizes.
    uint64_t Value(Primitive type, std::vector<uint8_t>& out) {
        Spend();
        while (tok_.kind == Tok::Comma || tok_.kind == Tok::Semicolon)
            Advance();
        if (type == Primitive::String) {
            if (tok_.kind != Tok::String)
                XFileParserFail(D3DXFERR_BADVALUE, "a string was expected");
            if (tok_.text.find('\0') != std::string::npos)
                XFileParserFail(D3DXFERR_BADVALUE, "a string holds a zero byte");
            out.insert(out.end(), tok_.text.begin(), tok_.text.end());
            out.push_back(0);
            Advance();
            return 0;
        }
        if (tok_.kind != Tok::Integer && tok_.kind != Tok::Float)
            XFileParserFail(D3DXFERR_BADVALUE, "a number was expected");
        double real = tok_.real;
        uint64_t integer;
        if (tok_.kind == Tok::Integer)
            integer = tok_.negative ? uint64_t(-int64_t(tok_.integer)) : tok_.integer;
        else if (std::isfinite(real) && real > -9.2e18 && real < 9.2e18)
            integer = uint64_t(int64_t(real));
        else
            integer = 0;
        Advance();
        uint8_t bytes[8];
        size_t n = 0;
        switch (type) {
        case Primitive::Word:
        case Primitive::Sword:
            put_le_u16(bytes, uint16_t(integer));
            n = 2;
            break;
        case Primitive::Dword:
        case Primitive::Sdword:
            put_le_u32(bytes, uint32_t(integer));
            n = 4;
            integer = uint32_t(integer);
            break;
        case Primitive::Float:
            put_le_f32(bytes, float(real));
            n = 4;
            break;
        case Primitive::Double:
            put_le_f64(bytes, real);
            n = 8;
            break;
        case Primitive::Char:
        case Primitive::UChar:
            bytes[0] = uint8_t(integer);
            n = 1;
            break;
        default:
            break;
        }
        out.insert(out.end(), bytes, bytes + n);
        return integer;
    }

    // Templates without values could make arrays of nothing cost time without input: the work a file may ask
    // for is bounded by its size.
    void Spend() {
        if (budget_-- == 0)
            XFileParserFail(D3DXFERR_BADARRAYSIZE, "the data asks for more values than the file can hold");
    }

    struct Pending {
        Object* owner;
        size_t index;
        std::string name;
        GUID id;
        bool hasId;
    };

    Lexer& lexer_;
    Document& doc_;
    XFileParserToken tok_;
    size_t budget_;
    std::vector<Pending> pending_;
};

} // namespace

HRESULT Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    if (size < 20) {
        error = "a compressed file without its size";
        return D3DXFERR_BADFILE;
    }
    size_t total = le_u32(data + 16);
    if (total > kMaxInflated || total < 16) {
        error = "a compressed file of unlikely size";
        return D3DXFERR_BADFILE;
    }
    out.assign(data, data + 16);
    // Room for what the chunks present can give (at most 65,535 bytes per chunk of at least six), not for a
    // stated size the file may lie about.
    out.reserve(std::min(total, 16 + (size - 20) / 6 * 65535));
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        error = "the inflater cannot start";
        return E_OUTOFMEMORY;
    }
    const uint8_t* p = data + 20;
    const uint8_t* end = data + size;
    HRESULT result = S_OK;
    size_t previous = 0; // where the previous chunk's output starts
    while (p < end && result == S_OK) {
        if (end - p < 6) {
            error = "a compressed chunk is cut short";
            result = D3DXFERR_BADFILE;
            break;
        }
        size_t plain = le_u16(p), packed = le_u16(p + 2);
        p += 4;
        if (packed < 2 || size_t(end - p) < packed || p[0] != 'C' || p[1] != 'K' || plain == 0 ||
            out.size() + plain > total) {
            error = "a compressed chunk is malformed";
            result = D3DXFERR_BADFILE;
            break;
        }
        inflateReset(&z);
        // Each chunk continues the previous one's history.
        if (out.size() > 16 && previous < out.size())
            inflateSetDictionary(&z, out.data() + previous, uInt(out.size() - previous));
        size_t start = out.size();
        out.resize(start + plain);
        z.next_in = const_cast<Bytef*>(p + 2);
        z.avail_in = uInt(packed - 2);
        z.next_out = out.data() + start;
        z.avail_out = uInt(plain);
        int rc = inflate(&z, Z_FINISH);
        if ((rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) || z.avail_out != 0) {
            error = "a compressed chunk does not inflate";
            result = D3DXFERR_BADFILE;
        }
        previous = start;
        p += packed;
    }
    inflateEnd(&z);
    if (result == S_OK && out.size() != total) {
        error = "a compressed file ends before its stated size";
        result = D3DXFERR_BADFILE;
    }
    if (result != S_OK)
        out.clear();
    return result;
}

HRESULT Read(const void* data, size_t size, Document& document, std::string& error) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size < 16 || std::memcmp(p, "xof ", 4) != 0) {
        error = "not an X file";
        return D3DXFERR_BADFILETYPE;
    }
    if (std::memcmp(p + 4, "03", 2) != 0 || HexDigit(p[6]) < 0 || HexDigit(p[7]) < 0) {
        error = "an X file of an unknown version";
        return D3DXFERR_BADFILEVERSION;
    }
    size_t floatBytes;
    if (std::memcmp(p + 12, "0032", 4) == 0)
        floatBytes = 4;
    else if (std::memcmp(p + 12, "0064", 4) == 0)
        floatBytes = 8;
    else {
        error = "an X file of an unknown float size";
        return D3DXFERR_BADFILEFLOATSIZE;
    }
    std::string_view format(reinterpret_cast<const char*>(p + 8), 4);
    bool binary;
    if (format == "txt " || format == "tzip")
        binary = false;
    else if (format == "bin " || format == "bzip")
        binary = true;
    else {
        error = "an X file of an unknown encoding";
        return D3DXFERR_BADFILETYPE;
    }
    std::vector<uint8_t> inflated;
    if (format == "tzip" || format == "bzip") {
        HRESULT hr = Inflate(p, size, inflated, error);
        if (FAILED(hr))
            return hr;
        p = inflated.data();
        size = inflated.size();
    }
    try {
        TextLexer text(p + 16, p + size);
        BinaryLexer bin(p + 16, p + size, floatBytes);
        Parser parser(binary ? static_cast<Lexer&>(bin) : static_cast<Lexer&>(text), document);
        parser.File();
    } catch (const Failure& failure) {
        error = failure.reason;
        document.objects.clear();
        document.top.clear();
        return failure.code;
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        document.objects.clear();
        document.top.clear();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace xfile
