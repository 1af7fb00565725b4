// Library loading in the Windows API shape. The program links what it uses directly, so the only "libraries"
// are a few built-in modules whose functions the game code looks up by name; every other library answers
// "not available" (null, ERROR_MOD_NOT_FOUND).
//
// Built-in modules: "kernel32.dll" (SetDllDirectoryA) and "Shcore.dll" (GetDpiForMonitor). A name may carry a
// folder; only its file name counts, compared without regard to ASCII case.
#pragma once

#include "platform/win32/windef.h"

typedef INT_PTR(WINAPI* FARPROC)();

HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
// Always succeeds for a handle LoadLibrary gave; FALSE with ERROR_INVALID_HANDLE otherwise.
BOOL FreeLibrary(HMODULE hLibModule);
// By name, or by ordinal when lpProcName is a value below 0x10000 (MAKEINTRESOURCEA). Null with
// ERROR_PROC_NOT_FOUND when the module does not offer it.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// Nothing is searched for: accepted and ignored.
BOOL SetDllDirectoryA(LPCSTR lpPathName);
