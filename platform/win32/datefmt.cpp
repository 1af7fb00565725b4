#include "platform/win32/datefmt.h"

#include "platform/win32/lasterror.h"
#include "platform/win32/locale.h"
#include "platform/win32/time.h"
#include "platform/win32/winerror.h"

#include <unicode/udat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The default pictures of the languages the program knows; names come from ICU's data for `icu`.
struct LocaleFormats {
    LCID lcid;
    const char* icu;
    const char16_t* shortDate;
    const char16_t* longDate;
    const char16_t* time;
};

constexpr LocaleFormats kLocales[] = {
    {0x0409, "en_US", u"M/d/yyyy", u"dddd, MMMM d, yyyy", u"h:mm:ss tt"},
    {0x0411, "ja_JP", u"yyyy/MM/dd", u"yyyy'\u5e74'M'\u6708'd'\u65e5'", u"H:mm:ss"},
    {0x0804, "zh_CN", u"yyyy/M/d", u"yyyy'\u5e74'M'\u6708'd'\u65e5'", u"H:mm:ss"},
    {0x0404, "zh_TW", u"yyyy/M/d", u"yyyy'\u5e74'M'\u6708'd'\u65e5'", u"tt hh:mm:ss"},
    {0x007F, "en_US_POSIX", u"MM/dd/yyyy", u"dddd, dd MMMM yyyy", u"HH:mm:ss"},
};

const LocaleFormats& FormatsOf(LCID locale) {
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0)
        locale = GetUserDefaultLCID();
    const WORD language = WORD(locale & 0xFFFF);
    for (const LocaleFormats& f : kLocales)
        if (f.lcid == language)
            return f;
    // Other Chinese regions: Singapore writes the simplified forms, Hong Kong and Macao the traditional ones.
    if (PRIMARYLANGID(language) == LANG_CHINESE)
        return language == 0x1004 ? kLocales[2] : kLocales[3];
    if (PRIMARYLANGID(language) == LANG_JAPANESE)
        return kLocales[1];
    return kLocales[0];
}

// Month, day and AM/PM names of one ICU locale; the last one used is kept per thread.
class Names {
  public:
    static Names& Of(const char* icu) {
        thread_local std::unique_ptr<Names> last;
        if (!last || last->icu_ != icu)
            last.reset(new Names(icu));
        return *last;
    }
    ~Names() {
        if (format_)
            udat_close(format_);
    }
    std::u16string Symbol(UDateFormatSymbolType type, int32_t index) const {
        if (!format_)
            return Fallback(type, index);
        UChar buffer[64];
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = udat_getSymbols(format_, type, index, buffer, 64, &status);
        if (U_FAILURE(status) || n <= 0)
            return Fallback(type, index);
        return std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(std::min(n, 63)));
    }

  private:
    explicit Names(const char* icu) : icu_(icu) {
        UErrorCode status = U_ZERO_ERROR;
        format_ = udat_open(UDAT_MEDIUM, UDAT_MEDIUM, icu, u"UTC", -1, nullptr, 0, &status);
        if (U_FAILURE(status)) {
            if (format_)
                udat_close(format_);
            format_ = nullptr;
        }
    }
    // English names when ICU has no data.
    static std::u16string Fallback(UDateFormatSymbolType type, int32_t index) {
        static const char* const months[] = {"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
        static const char* const days[] = {"",          "Sunday",   "Monday", "Tuesday",
                                           "Wednesday", "Thursday", "Friday", "Saturday"};
        std::string text;
        switch (type) {
        case UDAT_MONTHS:
            text = months[index % 12];
            break;
        case UDAT_SHORT_MONTHS:
            text = std::string(months[index % 12]).substr(0, 3);
            break;
        case UDAT_WEEKDAYS:
            text = days[index % 8];
            break;
        case UDAT_SHORT_WEEKDAYS:
            text = std::string(days[index % 8]).substr(0, 3);
            break;
        case UDAT_AM_PMS:
            text = index ? "PM" : "AM";
            break;
        case UDAT_ERAS:
            text = index ? "AD" : "BC";
            break;
        default:
            break;
        }
        return std::u16string(text.begin(), text.end());
    }

    std::string icu_;
    UDateFormat* format_ = nullptr;
};

// One piece of a picture: a run of one picture letter, or literal text.
struct DatefmtToken {
    char16_t letter = 0; // 0: literal
    int count = 0;
    std::u16string text;
};

std::vector<DatefmtToken> Tokenize(const char16_t* picture, const char16_t* letters) {
    std::vector<DatefmtToken> tokens;
    auto literal = [&](char16_t c) {
        if (tokens.empty() || tokens.back().letter != 0)
            tokens.push_back(DatefmtToken{});
        tokens.back().text += c;
    };
    for (const char16_t* p = picture; *p;) {
        if (*p == u'\'' && p[1] == u'\'') {
            literal(u'\'');
            p += 2;
            continue;
        }
        if (*p == u'\'') {
            ++p;
            for (; *p; ++p) {
                if (*p == u'\'') {
                    if (p[1] != u'\'')
                        break;
                    ++p;
                }
                literal(*p);
            }
            if (*p)
                ++p;
            continue;
        }
        if (std::char_traits<char16_t>::find(letters, std::char_traits<char16_t>::length(letters), *p)) {
            DatefmtToken t;
            t.letter = *p;
            while (*p == t.letter) {
                ++t.count;
                ++p;
            }
            tokens.push_back(t);
            continue;
        }
        literal(*p++);
    }
    return tokens;
}

// Drops the fields of a letter, each with the literal before it (or after it when it leads).
void DropField(std::vector<DatefmtToken>& tokens, char16_t letter) {
    for (size_t i = 0; i < tokens.size();) {
        if (tokens[i].letter != letter) {
            ++i;
            continue;
        }
        tokens.erase(tokens.begin() + ptrdiff_t(i));
        if (i > 0 && tokens[i - 1].letter == 0) {
            tokens.erase(tokens.begin() + ptrdiff_t(i - 1));
            --i;
        } else if (i == 0 && !tokens.empty() && tokens[0].letter == 0) {
            tokens.erase(tokens.begin());
        }
    }
}

std::u16string Number(int value, int digits) {
    std::string s = std::to_string(value);
    while (int(s.size()) < digits)
        s.insert(s.begin(), '0');
    return std::u16string(s.begin(), s.end());
}

// 0 Sunday .. 6 Saturday.
int DayOfWeek(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3)
        y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

bool ValidDate(const SYSTEMTIME& t) {
    SYSTEMTIME probe = t;
    probe.wHour = probe.wMinute = probe.wSecond = probe.wMilliseconds = 0;
    FILETIME ft;
    return SystemTimeToFileTime(&probe, &ft) != FALSE;
}

bool ValidTime(const SYSTEMTIME& t) {
    SYSTEMTIME probe{};
    probe.wYear = 2000;
    probe.wMonth = 1;
    probe.wDay = 1;
    probe.wHour = t.wHour;
    probe.wMinute = t.wMinute;
    probe.wSecond = t.wSecond;
    FILETIME ft;
    return SystemTimeToFileTime(&probe, &ft) != FALSE;
}

int Deliver(const std::u16string& text, LPWSTR out, int size) {
    const int needed = int(text.size()) + 1;
    if (size == 0)
        return needed;
    if (!out || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    out[text.size()] = 0;
    return needed;
}

} // namespace

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int size) {
    if ((format && (flags & (DATE_SHORTDATE | DATE_LONGDATE))) ||
        (flags & (DATE_SHORTDATE | DATE_LONGDATE)) == (DATE_SHORTDATE | DATE_LONGDATE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME t{};
    if (date)
        t = *date;
    else
        GetLocalTime(&t);
    if (!ValidDate(t) || (size > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LocaleFormats& formats = FormatsOf(locale);
    const Names& names = Names::Of(formats.icu);
    const char16_t* picture = format                    ? format
                              : (flags & DATE_LONGDATE) ? formats.longDate
                                                        : formats.shortDate;
    std::u16string text;
    for (const DatefmtToken& token : Tokenize(picture, u"dMyg")) {
        switch (token.letter) {
        case 0:
            text += token.text;
            break;
        case u'd':
            if (token.count <= 2)
                text += Number(t.wDay, token.count);
            else
                text += names.Symbol(token.count == 3 ? UDAT_SHORT_WEEKDAYS : UDAT_WEEKDAYS,
                                     DayOfWeek(t.wYear, t.wMonth, t.wDay) + 1);
            break;
        case u'M':
            if (token.count <= 2)
                text += Number(t.wMonth, token.count);
            else
                text += names.Symbol(token.count == 3 ? UDAT_SHORT_MONTHS : UDAT_MONTHS, t.wMonth - 1);
            break;
        case u'y':
            text += token.count <= 2 ? Number(t.wYear % 100, token.count) : Number(t.wYear, 4);
            break;
        case u'g':
            text += names.Symbol(UDAT_ERAS, 1);
            break;
        }
    }
    return Deliver(text, out, size);
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int size) {
    SYSTEMTIME t{};
    if (time)
        t = *time;
    else
        GetLocalTime(&t);
    if (!ValidTime(t) || (size > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LocaleFormats& formats = FormatsOf(locale);
    const Names& names = Names::Of(formats.icu);
    std::vector<DatefmtToken> tokens = Tokenize(format ? format : formats.time, u"hHmst");
    if (flags & TIME_NOMINUTESORSECONDS) {
        DropField(tokens, u's');
        DropField(tokens, u'm');
    } else if (flags & TIME_NOSECONDS) {
        DropField(tokens, u's');
    }
    if (flags & TIME_NOTIMEMARKER)
        DropField(tokens, u't');
    std::u16string text;
    for (const DatefmtToken& token : tokens) {
        const int digits = token.count >= 2 ? 2 : 1;
        switch (token.letter) {
        case 0:
            text += token.text;
            break;
        case u'h':
            if (flags & TIME_FORCE24HOURFORMAT)
                text += Number(t.wHour, digits);
            else
                text += Number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, digits);
            break;
        case u'H':
            text += Number(t.wHour, digits);
            break;
        case u'm':
            text += Number(t.wMinute, digits);
            break;
        case u's':
            text += Number(t.wSecond, digits);
            break;
        case u't': {
            std::u16string mark = names.Symbol(UDAT_AM_PMS, t.wHour >= 12 ? 1 : 0);
            text += token.count == 1 ? mark.substr(0, 1) : mark;
            break;
        }
        }
    }
    return Deliver(text, out, size);
}
