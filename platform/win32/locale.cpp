// Language ids from the POSIX locale environment, thread locales and language names through ICU.
#include "platform/win32/locale.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

thread_local LCID t_thread_locale = 0x0409;

std::string locale_lower(std::string s) {
    for (char& c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

} // namespace

LANGID LangIdFromLocaleName(const char* name) {
    if (!name || !*name)
        return 0x0409;
    std::string s(name);
    // LANGUAGE holds a list; the first entry rules.
    s = s.substr(0, s.find(':'));
    s = s.substr(0, s.find('.'));
    s = s.substr(0, s.find('@'));
    for (char& c : s)
        if (c == '-')
            c = '_';
    s = locale_lower(s);
    std::string lang = s.substr(0, s.find('_'));
    std::string rest = s.find('_') == std::string::npos ? std::string() : s.substr(s.find('_') + 1);
    if (lang == "ja")
        return 0x0411;
    if (lang == "zh") {
        if (rest == "tw" || rest == "hant" || rest.rfind("hant_", 0) == 0)
            return rest.size() > 5 && rest.substr(5) == "hk" ? 0x0C04 : 0x0404;
        if (rest == "hk")
            return 0x0C04;
        if (rest == "mo")
            return 0x1404;
        if (rest == "sg")
            return 0x1004;
        return 0x0804;
    }
    return 0x0409;
}

LANGID GetUserDefaultLangID() {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return LangIdFromLocaleName(v);
    }
    return 0x0409;
}

LCID GetUserDefaultLCID() {
    return GetUserDefaultLangID();
}

BOOL SetThreadLocale(LCID locale) {
    if (locale == 0)
        return FALSE;
    t_thread_locale = locale;
    return TRUE;
}

LCID GetThreadLocale() {
    return t_thread_locale;
}

DWORD VerLanguageNameW(DWORD language, WCHAR* buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    char id[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(language & 0xFFFF, id, sizeof id, &status);
    if (U_FAILURE(status) || !id[0])
        return 0;
    UChar name[256] = {};
    status = U_ZERO_ERROR;
    int32_t n = uloc_getDisplayName(id, "en_US", name, 255, &status);
    if (U_FAILURE(status) || n <= 0)
        return 0;
    if (n > 255)
        n = 255;
    DWORD count = (DWORD)n < size - 1 ? (DWORD)n : size - 1;
    std::memcpy(buffer, name, count * sizeof(WCHAR));
    buffer[count] = 0;
    return count;
}

namespace {

struct runtime_language {
    const char* abbreviation; // the runtime's three-letter language name
    const char* posix;
};

// The runtime's language abbreviations for the languages the program ships and their neighbours.
const runtime_language k_languages[] = {
    {"enu", "en_US"}, {"eng", "en_GB"}, {"jpn", "ja_JP"}, {"chs", "zh_CN"},
    {"cht", "zh_TW"}, {"kor", "ko_KR"}, {"deu", "de_DE"}, {"fra", "fr_FR"},
    {"esp", "es_ES"}, {"ita", "it_IT"}, {"ptb", "pt_BR"}, {"rus", "ru_RU"},
};

bool installed(const std::string& name) {
    locale_t l = newlocale(LC_ALL_MASK, name.c_str(), (locale_t)0);
    if (!l)
        return false;
    freelocale(l);
    return true;
}

} // namespace

std::string MapRuntimeLocaleName(const char* windows_name) {
    std::string s = locale_lower(windows_name ? windows_name : "");
    s = s.substr(0, s.find('.'));
    std::string base = s.substr(0, s.find('_'));
    const char* posix = nullptr;
    for (const runtime_language& l : k_languages)
        if (base == l.abbreviation)
            posix = l.posix;
    if (!posix && s.size() >= 2) {
        // Also accept names of the form "ja-JP" or "ja_JP".
        std::string t = s;
        for (char& c : t)
            if (c == '-')
                c = '_';
        if (t.size() == 5 && t[2] == '_') {
            t[3] = (char)std::toupper((unsigned char)t[3]);
            t[4] = (char)std::toupper((unsigned char)t[4]);
            std::string candidate = t + ".UTF-8";
            if (installed(candidate))
                return candidate;
        }
    }
    if (posix) {
        std::string candidate = std::string(posix) + ".UTF-8";
        if (installed(candidate))
            return candidate;
    }
    return "C.UTF-8";
}

BOOL SetProcessCharacterLocale(const char* name) {
    if (!name || !*name)
        return FALSE;
    return setlocale(LC_CTYPE, name) != nullptr ? TRUE : FALSE;
}
