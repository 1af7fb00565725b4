// Code pages: multibyte <-> UTF-16 conversion, code-page information, DBCS stepping and case helpers.
#pragma once

#include "platform/win32/windef.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

struct CPINFO {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
};
typedef CPINFO* LPCPINFO;

struct CPINFOEXW {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
    WCHAR UnicodeDefaultChar;
    UINT CodePage;
    WCHAR CodePageName[MAX_PATH];
};
typedef CPINFOEXW* LPCPINFOEXW;

// The code pages converted here: 1252, 932, 936, 950, 437 (OEM), 65001 (UTF-8) and 65000 (UTF-7), and the
// pseudo code pages CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP. Results follow Windows: the count includes
// the terminator when the source length is -1; size 0 measures; a too-small buffer gives 0 with
// ERROR_INSUFFICIENT_BUFFER; invalid arguments give 0 with ERROR_INVALID_PARAMETER or ERROR_INVALID_FLAGS;
// with MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS invalid input gives 0 with ERROR_NO_UNICODE_TRANSLATION,
// without them it becomes U+FFFD (to UTF-16) or the default character '?' (to a code page).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

// The process ANSI code page (1252 unless SetAnsiCodePage chose another) and its OEM partner.
UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT CodePage);
BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);
BOOL GetCPInfoExW(UINT CodePage, DWORD dwFlags, LPCPINFOEXW lpCPInfoEx);

BOOL IsDBCSLeadByte(BYTE TestChar);
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
// One character on in CP_ACP (CharNextA) or a given code page; stays on the terminator.
LPSTR CharNextA(LPCSTR lpsz);
LPSTR CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags);

// Upper-cases UTF-16 units in place, each unit by itself with the simple Unicode case mapping (surrogates
// and units whose upper case lies outside the BMP stay unchanged). Returns the number of units processed.
DWORD CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
// Case-blind comparisons (Unicode simple case folding); <0, 0, >0. lstrcmpiA reads CP_ACP text.
int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

namespace platform {

// The ANSI code page is the language's code page, for the whole process: applying the language calls
// SetAnsiCodePage, which GetACP, CP_ACP and CP_THREAD_ACP then report (the thread locale does not change
// code pages). Returns FALSE for a code page this layer cannot convert.
BOOL SetAnsiCodePage(UINT CodePage);
// Gives the calling thread an ANSI code page of its own (CP_THREAD_ACP); 0 returns it to following GetACP.
// FALSE for a code page this layer cannot convert.
BOOL SetThreadAnsiCodePage(UINT CodePage);

// Makes the printf family convert text that crosses widths (%S in a wide format...) through the thread's
// ANSI code page instead of UTF-8. Choosing a code page (the two setters above) does it too.
void InstallPrintfCodePageConverters();

} // namespace platform
