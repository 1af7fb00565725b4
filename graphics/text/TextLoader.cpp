#include "graphics/text/TextLoader.h"

#include "platform/win32/codepage.h"
#include "qlib/File.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Room for a formatted message and its terminator, and for a whole error line.
constexpr size_t kMessageBytes = 4096;
constexpr size_t kLineUnits = 36864;

const char* const kKeywords[kTextKeywordCount] = {
    "@texture",
    "@material",
    "@blend",
    "none",
    "copy",
    "alpha",
    "add",
    "sub",
    "anti",
    "alpha2",
    "alpha3",
    "mask",
    "copym",
    "copya",
    "multi",
    "step",
    "alpha0",
    "add0",
    "@layer",
    "@zenable",
    "true",
    "false",
    "usew",
    "@zwrite",
    "only",
    "@cull",
    "cw",
    "ccw",
    "cw_ccw",
    "ccw_cw",
    "@poket",
    "@clip",
    "@trans",
    "@water",
    "@reflect",
    "@reflect_caster",
    "@bump",
    "@bumpmap",
    "@cubemap",
    "@normalmap",
    "@multi",
    "@scroll",
    "@anime",
    "@caster",
    "@receiver",
    "@zbias",
    "@trace",
    "@effect_only",
    "@normal_light",
    "@fog_disable",
    "@light_disable",
    "@title",
    "@bg_image",
    "@bg_color",
    "@bg_form",
    "flat",
    "pipe",
    "sphere",
    "landscape",
    "@sky",
    "@camera",
    "@camera_pos",
    "@camera_axis",
    "@camera_angle",
    "@camera_zoom",
    "@camera_speed",
    "@camera_offset",
    "@perspective",
    "@light",
    "@light_diffuse",
    "@light_specular",
    "@light_ambient",
    "@light_dir",
    "@ambient",
    "@specular",
    "@fog",
    "@shadow",
    "@shadowmap",
    "@glare",
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The keywords are ASCII: a plain ASCII token is compared by folding ASCII letters (what the code-page
// comparison gives for it, without converting); other tokens go through the code-page comparison.
bool IsAscii(const char* token) {
    for (; *token; ++token)
        if ((unsigned char)*token >= 0x80)
            return false;
    return true;
}

bool AsciiEqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return *a == *b;
}

} // namespace

int32_t FindTextKeyword(const char* token) {
    if (!token)
        return -1;
    const bool ascii = IsAscii(token);
    for (int32_t i = 0; i < kTextKeywordCount; ++i)
        if (ascii ? AsciiEqualNoCase(token, kKeywords[i]) : lstrcmpiA(token, kKeywords[i]) == 0)
            return i;
    return -1;
}

const char* TextKeywordName(int32_t index) {
    return index >= 0 && index < kTextKeywordCount ? kKeywords[index] : "";
}

CTextLoader::CTextLoader(const char* loaderName) : loaderName_(loaderName ? loaderName : "") {}

CTextLoader::~CTextLoader() = default;

void CTextLoader::ReportLine(const WCHAR* line) {
    WriteLogLine(line && *line ? line : nullptr, true);
}

bool CTextLoader::IsComment(const char* token) const {
    return token && token[0] == '/' && token[1] == '/';
}

bool CTextLoader::IsKeyword(const char* token) const {
    return token && token[0] == '@';
}

bool CTextLoader::IsInteger(const char* token) const {
    return token && (IsDigit(token[0]) || token[0] == '+' || token[0] == '-');
}

bool CTextLoader::IsNumber(const char* token) const {
    return IsInteger(token) || (token && token[0] == '.');
}

int32_t CTextLoader::ToInteger(const char* token) {
    if (!token)
        return 0;
    bool negative = false;
    if (*token == '+' || *token == '-')
        negative = *token++ == '-';
    int64_t value = 0;
    for (; IsDigit(*token); ++token) {
        value = value * 10 + (*token - '0');
        if (value > int64_t{1} << 32)
            break;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return (int32_t)value;
}

float CTextLoader::ToNumber(const char* token) {
    if (!token)
        return 0.0f;
    bool negative = false;
    if (*token == '+' || *token == '-')
        negative = *token++ == '-';
    // Only a plain decimal number counts: no hexadecimal, infinity or NaN words.
    const char* p = token;
    size_t digits = 0;
    while (IsDigit(*p))
        ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p))
            ++p, ++digits;
    }
    if (digits == 0)
        return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (IsDigit(*e)) {
            while (IsDigit(*e))
                ++e;
            p = e;
        }
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(token, p, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too small gives 0, too large infinity, as the C library's conversion does.
        const char* e = token;
        while (e < p && *e != 'e' && *e != 'E')
            ++e;
        const bool tiny = e < p && e[1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    (void)end;
    return (float)(negative ? -value : value);
}

bool CTextLoader::Load(LPCWSTR path) {
    DWORD size = 0;
    BYTE* block = LoadFile(path, &size, 0);
    if (!block)
        return false;
    bool ok = false;
    if (size != 0) {
        SetFileName(path);
        ok = Parse(block, size);
    }
    LocalFree(block);
    return ok;
}

void CTextLoader::SetFileName(LPCWSTR path) {
    fileName_ = path ? std::u16string(path) : std::u16string();
}

bool CTextLoader::Parse(const void* bytes, size_t size) {
    const char* text = static_cast<const char*>(bytes);
    working_.assign(size + 2, 0);
    if (size)
        std::memcpy(working_.data(), text, size);
    reference_ = working_;
    pushedBack_ = 0;
    token_ = SkipComments(Tokenize(working_.data()));
    const bool ok = ParseBody(token_);
    working_.clear();
    working_.shrink_to_fit();
    token_ = nullptr;
    cursor_ = nullptr;
    return ok;
}

char* CTextLoader::NextToken() {
    if (pushedBack_) {
        pushedBack_ = 0;
        return token_;
    }
    token_ = cursor_ ? SkipComments(Tokenize(cursor_)) : nullptr;
    return token_;
}

char* CTextLoader::Tokenize(char* start) {
    cursor_ = start;
    if (!cursor_)
        return nullptr;
    const char* delimiters = GetDelimiters();
    while (*cursor_ && std::strchr(delimiters, *cursor_))
        cursor_ = CharNextExA(CP_THREAD_ACP, cursor_, 0);
    if (!*cursor_) {
        cursor_ = nullptr;
        return nullptr;
    }
    char* token;
    char* end;
    if (*cursor_ == '"') {
        token = cursor_ + 1;
        end = std::strchr(token, '"');
        if (!end)
            end = token + std::strlen(token);
    } else {
        token = cursor_;
        end = token + std::strcspn(token, delimiters);
    }
    // The end of the text is followed by two zero bytes, so the cursor stays inside the buffer.
    *end = 0;
    cursor_ = end + 1;
    return token;
}

size_t CTextLoader::LineBreakAfter(size_t offset, size_t* next) const {
    const size_t size = reference_.size() >= 2 ? reference_.size() - 2 : 0;
    for (size_t i = offset; i < size; ++i) {
        if (reference_[i] == '\n') {
            *next = i + 1;
            return i;
        }
        if (reference_[i] == '\r') {
            *next = (i + 1 < size && reference_[i + 1] == '\n') ? i + 2 : i + 1;
            return i;
        }
    }
    return std::string::npos;
}

char* CTextLoader::SkipComments(char* token) {
    while (token && IsComment(token)) {
        const size_t offset = (size_t)(token - working_.data());
        size_t next = 0;
        if (LineBreakAfter(offset, &next) == std::string::npos) {
            cursor_ = nullptr;
            return nullptr;
        }
        token = Tokenize(working_.data() + next);
    }
    return token;
}

int32_t CTextLoader::CurrentLine() const {
    // Without a current token every line break counts.
    size_t limit = reference_.size();
    if (token_ && !working_.empty())
        limit = (size_t)(token_ - working_.data());
    int32_t line = 1;
    size_t next = 0;
    for (size_t at = LineBreakAfter(0, &next); at != std::string::npos && at < limit;
         at = LineBreakAfter(next, &next))
        ++line;
    return line;
}

bool CTextLoader::Error(const WCHAR* message, const char* token) {
    const std::u16string body = message ? std::u16string(message) : std::u16string();
    const size_t slot = body.find(u"%s");
    std::u16string text = body;
    if (slot != std::u16string::npos) {
        // The message with its token must fit the narrow message buffer: a very long token is cut short
        // (on a character boundary).
        const std::string narrowBody = TRANS_CODE::to_std_multibyte(CP_THREAD_ACP, body.c_str());
        const size_t room =
            kMessageBytes - 1 > narrowBody.size() - 2 ? kMessageBytes - 1 - (narrowBody.size() - 2) : 0;
        const char* t = token ? token : "null";
        const char* end = t;
        while (*end) {
            const char* n = CharNextExA(CP_THREAD_ACP, end, 0);
            if ((size_t)(n - t) > room)
                break;
            end = n;
        }
        const std::string piece(t, end);
        text = body.substr(0, slot) + TRANS_CODE::to_std_wide(CP_THREAD_ACP, piece.c_str()) +
               body.substr(slot + 2);
    }
    ReportError(text.c_str());
    return false;
}

void CTextLoader::ReportError(const WCHAR* message) {
    std::u16string line = TRANS_CODE::to_std_wide(CP_THREAD_ACP, loaderName_.c_str());
    line += u": error: file(";
    line += fileName_;
    line += u"): line(";
    const std::string number = std::to_string(CurrentLine());
    line.append(number.begin(), number.end());
    line += u"): ";
    if (message)
        line += message;
    if (line.size() > kLineUnits - 1)
        line.resize(kLineUnits - 1);
    ReportLine(line.c_str());
}

bool CTextLoader::RequireInteger(int32_t& out, char*& token) {
    token = NextToken();
    if (!IsInteger(token))
        return false;
    out = ToInteger(token);
    return true;
}

bool CTextLoader::RequireNumber(float& out, char*& token) {
    token = NextToken();
    if (!IsNumber(token))
        return false;
    out = ToNumber(token);
    return true;
}

bool CTextLoader::RequireName(char*& token) {
    token = NextToken();
    return token && !IsKeyword(token);
}

CTextLoader::Optional CTextLoader::OptionalInteger(int32_t& out, char*& token) {
    token = NextToken();
    if (!token || IsKeyword(token)) {
        PushBack();
        return Optional::absent;
    }
    if (!IsInteger(token))
        return Optional::bad;
    out = ToInteger(token);
    return Optional::value;
}

CTextLoader::Optional CTextLoader::OptionalNumber(float& out, char*& token) {
    token = NextToken();
    if (!token || IsKeyword(token)) {
        PushBack();
        return Optional::absent;
    }
    if (!IsNumber(token))
        return Optional::bad;
    out = ToNumber(token);
    return Optional::value;
}

CTextLoader::Optional CTextLoader::OptionalNumbers(float* out, int count, char*& token, int* read) {
    int n = 0;
    Optional last = Optional::absent;
    for (; n < count; ++n) {
        last = OptionalNumber(out[n], token);
        if (last != Optional::value)
            break;
    }
    if (read)
        *read = n;
    return last == Optional::bad ? Optional::bad : (n ? Optional::value : Optional::absent);
}
