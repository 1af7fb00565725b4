// Code-page conversions on ICU converters (1252 and UTF-8 by hand-written and ICU fast paths).
#include "platform/win32/codepage.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/winerror.h"
#include "platform/win32/printf.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

enum class CodepageKind { Cp1252, Utf8, Icu };

struct CodePageInfo {
    UINT code_page;
    CodepageKind kind;
    const char* icu_name;
    UINT max_char_size;
    BYTE lead_bytes[MAX_LEADBYTES];
    WCHAR unicode_default;
    const char* name;
};

const CodePageInfo kCodePages[] = {
    {1252, CodepageKind::Cp1252, nullptr, 1, {}, u'?', "1252  (ANSI - Latin I)"},
    {437, CodepageKind::Icu, "ibm-437_P100-1995", 1, {}, u'?', "437   (OEM - United States)"},
    {932,
     CodepageKind::Icu,
     "ibm-943_P15A-2003",
     2,
     {0x81, 0x9F, 0xE0, 0xFC},
     0x30FB,
     "932   (ANSI/OEM - Japanese Shift-JIS)"},
    {936,
     CodepageKind::Icu,
     "windows-936-2000",
     2,
     {0x81, 0xFE},
     u'?',
     "936   (ANSI/OEM - Simplified Chinese GBK)"},
    {950,
     CodepageKind::Icu,
     "windows-950-2000",
     2,
     {0x81, 0xFE},
     u'?',
     "950   (ANSI/OEM - Traditional Chinese Big5)"},
    {65000, CodepageKind::Icu, "UTF-7", 5, {}, 0xFFFD, "65000 (UTF-7)"},
    {65001, CodepageKind::Utf8, nullptr, 4, {}, 0xFFFD, "65001 (UTF-8)"},
};

// The 0x80-0x9F row of code page 1252; the five unassigned bytes map to the C1 controls, as on Windows.
const char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::atomic<UINT> process_acp{1252};
thread_local UINT thread_acp = 0;

const CodePageInfo* find_code_page(UINT cp) {
    for (const CodePageInfo& info : kCodePages)
        if (info.code_page == cp)
            return &info;
    return nullptr;
}

UINT oem_for(UINT acp) {
    switch (acp) {
    case 932:
    case 936:
    case 950:
    case 65001:
        return acp;
    default:
        return 437;
    }
}

UINT codepage_resolve(UINT cp) {
    switch (cp) {
    case CP_ACP:
        return process_acp.load(std::memory_order_relaxed);
    case CP_OEMCP:
        return oem_for(process_acp.load(std::memory_order_relaxed));
    case CP_THREAD_ACP:
        return thread_acp ? thread_acp : process_acp.load(std::memory_order_relaxed);
    default:
        return cp; // CP_MACCP and CP_SYMBOL stay unsupported
    }
}

// One ICU converter per code page and thread: converters keep state and are not shareable. The table is a
// plain thread-local array, alive for the whole thread; a guard closes the converters when the thread ends.
// Conversions after that (destructors of other thread-local or static objects) use a converter of their own.
constexpr size_t kCodePageCount = sizeof kCodePages / sizeof kCodePages[0];
thread_local UConverter* thread_converters[kCodePageCount];
thread_local bool thread_converters_released = false;

struct ConverterGuard {
    bool armed = false;
    ~ConverterGuard() {
        for (UConverter*& c : thread_converters)
            if (c) {
                ucnv_close(c);
                c = nullptr;
            }
        thread_converters_released = true;
    }
};
thread_local ConverterGuard converter_guard;

// A converter for one conversion: the thread's cached one, or a private one closed afterwards.
class ConverterLease {
  public:
    explicit ConverterLease(const CodePageInfo& info) {
        if (thread_converters_released) {
            converter_ = open(info);
            owned_ = true;
            return;
        }
        UConverter*& c = thread_converters[&info - kCodePages];
        if (!c) {
            c = open(info);
            if (c)
                converter_guard.armed = true; // the guard exists while converters do
        }
        converter_ = c;
        if (converter_)
            ucnv_reset(converter_);
    }
    ~ConverterLease() {
        if (owned_ && converter_)
            ucnv_close(converter_);
    }
    ConverterLease(const ConverterLease&) = delete;
    ConverterLease& operator=(const ConverterLease&) = delete;
    UConverter* get() const { return converter_; }

  private:
    static UConverter* open(const CodePageInfo& info) {
        UErrorCode err = U_ZERO_ERROR;
        UConverter* c = ucnv_open(info.icu_name, &err);
        return U_FAILURE(err) ? nullptr : c;
    }
    UConverter* converter_ = nullptr;
    bool owned_ = false;
};

// Outcome of one conversion before the Windows result rules are applied.
struct Converted {
    int needed = 0;       // units the whole output takes
    bool invalid = false; // invalid input met with the strict flag
    bool failed = false;  // converter could not be opened
};

Converted mb_to_wide_run(const CodePageInfo& info, bool strict, const char* src, int len, char16_t* out,
                         int cap) {
    Converted r;
    if (info.kind == CodepageKind::Cp1252) {
        r.needed = len;
        int n = len < cap ? len : cap;
        for (int i = 0; i < n; ++i) {
            unsigned char b = static_cast<unsigned char>(src[i]);
            out[i] = (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : b;
        }
        return r;
    }
    UErrorCode err = U_ZERO_ERROR;
    if (info.kind == CodepageKind::Utf8) {
        int32_t produced = 0;
        u_strFromUTF8WithSub(cap ? out : nullptr, cap, &produced, src, len, strict ? U_SENTINEL : 0xFFFD,
                             nullptr, &err);
        r.needed = produced;
        r.invalid = err == U_INVALID_CHAR_FOUND;
        return r;
    }
    ConverterLease lease(info);
    UConverter* conv = lease.get();
    if (!conv) {
        r.failed = true;
        return r;
    }
    if (strict)
        ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    else
        ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    r.needed = ucnv_toUChars(conv, cap ? out : nullptr, cap, src, len, &err);
    if (err == U_ILLEGAL_CHAR_FOUND || err == U_INVALID_CHAR_FOUND || err == U_TRUNCATED_CHAR_FOUND)
        r.invalid = true;
    else if (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR)
        r.failed = true;
    return r;
}

// Marks that the default character was used, then substitutes as ICU does.
void substitute_and_note(const void* context, UConverterFromUnicodeArgs* args, const UChar* units,
                         int32_t length, UChar32 code_point, UConverterCallbackReason reason,
                         UErrorCode* err) {
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR)
        *static_cast<bool*>(const_cast<void*>(context)) = true;
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, code_point, reason, err);
}

Converted wide_to_mb_run(const CodePageInfo& info, DWORD flags, const char16_t* src, int len, char* out,
                         int cap, char default_char, bool* used_default) {
    Converted r;
    bool used = false;
    if (info.kind == CodepageKind::Cp1252) {
        int n = 0;
        for (int i = 0; i < len; ++i) {
            char16_t u = src[i];
            int byte = -1;
            if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
                byte = u;
            } else {
                for (int k = 0; k < 32; ++k)
                    if (k1252High[k] == u) {
                        byte = 0x80 + k;
                        break;
                    }
            }
            if (byte < 0) {
                used = true;
                byte = static_cast<unsigned char>(default_char);
                // A surrogate pair is one character and becomes one default character.
                if (u >= 0xD800 && u < 0xDC00 && i + 1 < len && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000)
                    ++i;
            }
            if (n < cap)
                out[n] = static_cast<char>(byte);
            ++n;
        }
        r.needed = n;
        if (used_default)
            *used_default = used;
        return r;
    }
    UErrorCode err = U_ZERO_ERROR;
    if (info.kind == CodepageKind::Utf8) {
        int32_t produced = 0;
        u_strToUTF8WithSub(cap ? out : nullptr, cap, &produced, src, len,
                           (flags & WC_ERR_INVALID_CHARS) ? U_SENTINEL : 0xFFFD, nullptr, &err);
        r.needed = produced;
        r.invalid = err == U_INVALID_CHAR_FOUND;
        return r;
    }
    ConverterLease lease(info);
    UConverter* conv = lease.get();
    if (!conv) {
        r.failed = true;
        return r;
    }
    ucnv_setSubstChars(conv, &default_char, 1, &err);
    ucnv_setFallback(conv, (flags & WC_NO_BEST_FIT_CHARS) == 0);
    err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv, substitute_and_note, &used, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    r.needed = ucnv_fromUChars(conv, cap ? out : nullptr, cap, src, len, &err);
    if (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR)
        r.failed = true;
    if (used_default)
        *used_default = used;
    return r;
}

// UTF-7 carries a zero unit as a zero byte, which ICU refuses: convert the runs between zeros one by one.
template <class In, class Out, class Run>
Converted split_at_zeros(const In* src, int len, Out* out, int cap, Run run) {
    Converted total;
    int start = 0;
    while (start <= len) {
        int end = start;
        while (end < len && src[end] != 0)
            ++end;
        if (end > start) {
            int room = total.needed < cap ? cap - total.needed : 0;
            Converted r = run(src + start, end - start, room ? out + total.needed : nullptr, room);
            if (r.failed || r.invalid)
                return r;
            total.needed += r.needed;
        }
        if (end == len)
            break;
        if (total.needed < cap)
            out[total.needed] = 0;
        ++total.needed;
        start = end + 1;
    }
    return total;
}

Converted mb_to_wide(const CodePageInfo& info, bool strict, const char* src, int len, char16_t* out,
                     int cap) {
    if (info.code_page != CP_UTF7)
        return mb_to_wide_run(info, strict, src, len, out, cap);
    return split_at_zeros(src, len, out, cap, [&](const char* s, int n, char16_t* o, int c) {
        return mb_to_wide_run(info, strict, s, n, o, c);
    });
}

Converted wide_to_mb(const CodePageInfo& info, DWORD flags, const char16_t* src, int len, char* out, int cap,
                     char default_char, bool* used_default) {
    if (info.code_page != CP_UTF7)
        return wide_to_mb_run(info, flags, src, len, out, cap, default_char, used_default);
    return split_at_zeros(src, len, out, cap, [&](const char16_t* s, int n, char* o, int c) {
        return wide_to_mb_run(info, flags, s, n, o, c, default_char, used_default);
    });
}

bool is_lead_byte(const CodePageInfo* info, BYTE b) {
    if (!info)
        return false;
    for (int i = 0; i + 1 < MAX_LEADBYTES && info->lead_bytes[i]; i += 2)
        if (b >= info->lead_bytes[i] && b <= info->lead_bytes[i + 1])
            return true;
    return false;
}

} // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr) ||
        (lpWideCharStr &&
         static_cast<const void*>(lpWideCharStr) == static_cast<const void*>(lpMultiByteStr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const CodePageInfo* info = find_code_page(codepage_resolve(CodePage));
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD allowed = info->code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS
                    : info->code_page == CP_UTF7
                        ? 0
                        : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
    if ((dwFlags & ~allowed) || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    int len = cbMultiByte == -1 ? static_cast<int>(std::strlen(lpMultiByteStr)) + 1 : cbMultiByte;
    Converted r = mb_to_wide(*info, (dwFlags & MB_ERR_INVALID_CHARS) != 0, lpMultiByteStr, len, lpWideCharStr,
                             cchWideChar);
    if (r.failed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (r.invalid) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (cchWideChar != 0 && r.needed > cchWideChar) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return r.needed;
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr) ||
        (lpMultiByteStr &&
         static_cast<const void*>(lpWideCharStr) == static_cast<const void*>(lpMultiByteStr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const CodePageInfo* info = find_code_page(codepage_resolve(CodePage));
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool unicode = info->code_page == CP_UTF8 || info->code_page == CP_UTF7;
    if (unicode && (lpDefaultChar || lpUsedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD allowed =
        info->code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS
        : info->code_page == CP_UTF7
            ? 0
            : (WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS);
    if (dwFlags & ~allowed) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    int len = cchWideChar;
    if (len == -1) {
        len = 0;
        while (lpWideCharStr[len])
            ++len;
        ++len;
    }
    char default_char = lpDefaultChar ? *lpDefaultChar : '?';
    BOOL used = FALSE;
    bool used_flag = false;
    Converted r =
        wide_to_mb(*info, dwFlags, lpWideCharStr, len, lpMultiByteStr, cbMultiByte, default_char, &used_flag);
    used = used_flag ? TRUE : FALSE;
    if (r.failed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (r.invalid) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (cbMultiByte != 0 && r.needed > cbMultiByte) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = used;
    return r.needed;
}

UINT GetACP() {
    return process_acp.load(std::memory_order_relaxed);
}
UINT GetOEMCP() {
    return oem_for(GetACP());
}

BOOL IsValidCodePage(UINT CodePage) {
    return find_code_page(CodePage) ? TRUE : FALSE;
}

BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
    const CodePageInfo* info = find_code_page(codepage_resolve(CodePage));
    if (!info || !lpCPInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpCPInfo->MaxCharSize = info->max_char_size;
    lpCPInfo->DefaultChar[0] = '?';
    lpCPInfo->DefaultChar[1] = 0;
    std::memcpy(lpCPInfo->LeadByte, info->lead_bytes, MAX_LEADBYTES);
    return TRUE;
}

BOOL GetCPInfoExW(UINT CodePage, DWORD dwFlags, LPCPINFOEXW lpCPInfoEx) {
    const CodePageInfo* info = find_code_page(codepage_resolve(CodePage));
    if (!info || !lpCPInfoEx || dwFlags != 0) {
        SetLastError(!info || !lpCPInfoEx ? ERROR_INVALID_PARAMETER : ERROR_INVALID_FLAGS);
        return FALSE;
    }
    lpCPInfoEx->MaxCharSize = info->max_char_size;
    lpCPInfoEx->DefaultChar[0] = '?';
    lpCPInfoEx->DefaultChar[1] = 0;
    std::memcpy(lpCPInfoEx->LeadByte, info->lead_bytes, MAX_LEADBYTES);
    lpCPInfoEx->UnicodeDefaultChar = info->unicode_default;
    lpCPInfoEx->CodePage = info->code_page;
    size_t i = 0;
    for (; info->name[i] && i + 1 < MAX_PATH; ++i)
        lpCPInfoEx->CodePageName[i] = static_cast<WCHAR>(info->name[i]);
    lpCPInfoEx->CodePageName[i] = 0;
    return TRUE;
}

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
    return is_lead_byte(find_code_page(codepage_resolve(CodePage)), TestChar) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE TestChar) {
    return IsDBCSLeadByteEx(CP_ACP, TestChar);
}

LPSTR CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD) {
    if (!lpCurrentChar || !*lpCurrentChar)
        return const_cast<LPSTR>(lpCurrentChar);
    if (IsDBCSLeadByteEx(CodePage, static_cast<BYTE>(*lpCurrentChar)) && lpCurrentChar[1])
        return const_cast<LPSTR>(lpCurrentChar + 2);
    return const_cast<LPSTR>(lpCurrentChar + 1);
}

LPSTR CharNextA(LPCSTR lpsz) {
    return CharNextExA(CP_ACP, lpsz, 0);
}

DWORD CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
    if (!lpsz)
        return 0;
    for (DWORD i = 0; i < cchLength; ++i) {
        char16_t u = lpsz[i];
        if (u >= 0xD800 && u < 0xE000)
            continue;
        UChar32 up = u_toupper(u);
        if (up <= 0xFFFF)
            lpsz[i] = static_cast<WCHAR>(up);
    }
    return cchLength;
}

int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2)
        return lpString1 ? 1 : (lpString2 ? -1 : 0);
    int c = u_strcasecmp(lpString1, lpString2, U_FOLD_CASE_DEFAULT);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2)
        return lpString1 ? 1 : (lpString2 ? -1 : 0);
    auto widen = [](LPCSTR s) {
        std::u16string w;
        int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
        if (n > 0) {
            w.resize(static_cast<size_t>(n));
            MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
            w.resize(static_cast<size_t>(n - 1));
        }
        return w;
    };
    return lstrcmpiW(widen(lpString1).c_str(), widen(lpString2).c_str());
}

namespace platform {

BOOL SetAnsiCodePage(UINT CodePage) {
    if (!find_code_page(CodePage))
        return FALSE;
    InstallPrintfCodePageConverters();
    process_acp.store(CodePage, std::memory_order_relaxed);
    return TRUE;
}

BOOL SetThreadAnsiCodePage(UINT CodePage) {
    if (CodePage != 0 && !find_code_page(CodePage))
        return FALSE;
    InstallPrintfCodePageConverters();
    thread_acp = CodePage;
    return TRUE;
}

} // namespace platform

namespace {

// Text that crosses widths in the printf family (%S in a wide format, %ls in a narrow one) goes through the
// calling thread's ANSI code page.
std::u16string ansi_to_wide_for_printf(const char* text, size_t length) {
    std::u16string out;
    if (!text || length == 0 || length > static_cast<size_t>(INT32_MAX))
        return out;
    int n = MultiByteToWideChar(CP_THREAD_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        n = MultiByteToWideChar(CP_THREAD_ACP, 0, text, static_cast<int>(length), out.data(), n);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    return out;
}

std::string wide_to_ansi_for_printf(const WCHAR* text, size_t length) {
    std::string out;
    if (!text || length == 0 || length > static_cast<size_t>(INT32_MAX))
        return out;
    int n =
        WideCharToMultiByte(CP_THREAD_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        n = WideCharToMultiByte(CP_THREAD_ACP, 0, text, static_cast<int>(length), out.data(), n, nullptr,
                                nullptr);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    return out;
}

} // namespace

namespace platform {

void InstallPrintfCodePageConverters() {
    SetAnsiCodePageConverter(&ansi_to_wide_for_printf, &wide_to_ansi_for_printf);
}

} // namespace platform
