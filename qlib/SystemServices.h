// Small system services: optional libraries, monitor DPI, the executable's path and folder, physical memory.
#pragma once

#include "platform/library.h"
#include "platform/win32/windef.h"

#include <cstdint>
#include <string>
#include <unordered_set>

// Loads an optional system library by file name. A null or empty name gives null with ERROR_BAD_ARGUMENTS as
// the last error; nothing is ever loaded from the current or the program folder. A library that is not
// available (everything but the built-in modules, platform/library.h) gives null and one log line per
// name.
HMODULE LoadSystemLibrary(const WCHAR* name);
// Test seam: forgets which libraries were reported, so each is reported once more, as in a new run.
void ForgetReportedLibrariesForTesting();
// The text-segmentation library: ICU is linked into the program and used directly (qlib/Grapheme.h), so no
// library is loaded here; answers the ICU marker handle while ICU is in use, else null.
HMODULE LoadIcuFromProgramFolder();
// "kernel32.dll", loaded once.
HMODULE GetKernel32();
// kernel32's SetDllDirectoryA when it offers it, else 0.
BOOL SetDllDirectoryIfPresent(const char* path);

struct MonitorDpi {
    UINT x = 96;
    UINT y = 96;
};
struct DpiScale {
    float x = 1.0f;
    float y = 1.0f;
};
// DPI of a monitor (either handle may be null): the monitor's own when it answers; otherwise that of the
// window, or of the primary screen when neither handle is given; 96, 96 when nothing answers.
MonitorDpi GetMonitorDpi(HMONITOR monitor, HWND window);
// DPI of the window's monitor divided by 96.
DpiScale GetWindowDpiScale(HWND window);

// The executable's full path (rebuilt on every call) and its folder with a trailing backslash (made once for
// each path).
std::u16string GetModulePath();
const std::u16string& GetProgramFolder();

// Total physical memory in bytes, 0 when unknown.
uint64_t GetTotalPhysicalMemory();

// FNV-1a over the UTF-16 units of a name.
struct FontNameHash {
    size_t operator()(const std::u16string& name) const;
};
using FontNameSet = std::unordered_set<std::u16string, FontNameHash>;
// The names of a null-terminated list of wide texts, each kept once.
FontNameSet MakeFontNameSet(const WCHAR* const* names);
// The font names of the current language (its "monostep" faces), made on the first call.
const FontNameSet& GetLanguageFontNameSet();
