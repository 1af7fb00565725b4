// The program's version block (generated at build time, read through the version API) and the names made
// from it: title, product, company, about information.
#pragma once

#include "platform/win32/version.h"
#include "qlib/basic_string.h"

#include <string>
#include <vector>

struct AboutInfo {
    quillon::wstring_t title;
    quillon::wstring_t legal;
    WORD productMajor = 0;
    WORD productMinor = 0;
    WORD productThird = 0;
};

// The executable's file name without its extension.
const quillon::wstring_t& GetProgramName();
// The executable's fixed file information (a copy), or null when it has no version resource.
const VS_FIXEDFILEINFO* GetModuleFileVersion();
// Reads the file's version resource into buffer. True when it was read; *fixed then points to the fixed part
// inside buffer, or is null when that part is missing or shorter than 4 bytes.
bool ReadFixedFileInfo(const WCHAR* path, std::vector<BYTE>& buffer, const VS_FIXEDFILEINFO** fixed);
// The text of "\StringFileInfo\<language><code page>\<name>", or an empty text.
quillon::wstring_t QueryVersionString(const void* resource, WORD language, WORD codePage, const WCHAR* name);
// The first non-empty text of `name`: in the current language, then neutral (both in UTF-16, code page 1200),
// then in each translation the resource lists, in its order. Empty when none has it.
quillon::wstring_t FindVersionString(const void* resource, const WCHAR* name);
// FindVersionString on the executable's resource; empty when there is none.
quillon::wstring_t GetVersionString(const WCHAR* name);

// "FileDescription" (or the program name), followed by a space and the localised title suffix (text 148 of
// the "system" texts) when that is not empty.
const quillon::wstring_t& GetAppTitle();
// "ProductName", or the program name.
const quillon::wstring_t& GetProductName();
// "CompanyName", or "Orvendale".
const quillon::wstring_t& GetCompanyName();
AboutInfo GetAboutInfo();
// The version dialog's text: "system" text 53 with the title, the major and two-digit minor version, the
// third number as a lower-case letter ('a' for 1, nothing for 0), a line break and the legal notice.
std::u16string FormatVersionText(const AboutInfo& info);
// FormatVersionText of the executable's version block, made once.
const std::u16string& GetVersionText();

// The version resource the build gives the executable (registered for its path on first use).
platform::VersionResourceDesc ProgramVersionResource();
