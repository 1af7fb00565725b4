// Language ids and locales: the user's default language from the environment, the thread locale, language
// names and the mapping of the runtime's Windows locale names to installed locales.
#pragma once

#include "platform/win32/windef.h"

#include <string>

#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid)&0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define LANG_NEUTRAL 0x00
#define LANG_CHINESE 0x04
#define LANG_ENGLISH 0x09
#define LANG_JAPANESE 0x11
#define SUBLANG_DEFAULT 0x01

// The user's language: the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and not empty.
// ja -> 0x0411; zh_CN, zh_SG -> 0x0804, 0x1004; zh_TW, zh_HK, zh_MO -> 0x0404, 0x0C04, 0x1404; others 0x0409.
LANGID GetUserDefaultLangID();
LCID GetUserDefaultLCID();

// The language id that an environment value such as "ja_JP.UTF-8" or "zh_TW:en" names.
LANGID LangIdFromLocaleName(const char* name);

// Per-thread locale id; 0x0409 until set.
BOOL SetThreadLocale(LCID locale);
LCID GetThreadLocale();

// The English name of a language ("English (United States)"); returns its length in code units without the
// terminator, cut to fit the buffer; 0 when the language is unknown or the buffer is null or empty.
DWORD VerLanguageNameW(DWORD language, WCHAR* buffer, DWORD size);

// Maps a runtime locale name of the Windows form ("ENU_USA.1252", "JPN_JPN.UTF8", ".UTF8") to the name of
// an installed UTF-8 locale ("en_US.UTF-8"), or "C.UTF-8" when none is installed. Only the name is chosen:
// number formatting and case mapping never follow the process locale.
std::string MapRuntimeLocaleName(const char* windows_name);

// Sets the process's character-type category (LC_CTYPE) to a locale name from MapRuntimeLocaleName; numbers,
// messages and collation stay "C". FALSE when the locale is not installed.
BOOL SetProcessCharacterLocale(const char* name);
