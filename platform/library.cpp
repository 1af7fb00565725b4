// The built-in module table behind LoadLibrary and GetProcAddress.
#include "platform/library.h"

#include "platform/user/dpi.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/wstring.h"

#include <cstring>
#include <string>

namespace {

struct Export {
    const char* name;
    WORD ordinal; // 0 when the function has none
    FARPROC proc;
};

struct Module {
    const char16_t* name;
    const Export* exports;
    size_t count;
};

const Export kKernel32[] = {{"SetDllDirectoryA", 0, (FARPROC)(void*)&SetDllDirectoryA}};
const Export kShcore[] = {{"GetDpiForMonitor", 0, (FARPROC)(void*)&GetDpiForMonitor}};
const Module kModules[] = {{u"kernel32.dll", kKernel32, 1}, {u"Shcore.dll", kShcore, 1}};

const Module* find_module(std::u16string_view path) {
    const size_t slash = path.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos)
        path.remove_prefix(slash + 1);
    for (const Module& m : kModules)
        if (Utf16EqualsIgnoreCaseAscii(path, m.name))
            return &m;
    return nullptr;
}

const Module* from_handle(HMODULE h) {
    for (const Module& m : kModules)
        if ((const void*)h == (const void*)&m)
            return &m;
    return nullptr;
}

} // namespace

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
    const Module* m = lpLibFileName ? find_module(lpLibFileName) : nullptr;
    if (!m) {
        SetLastError(lpLibFileName ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return (HMODULE)(void*)m;
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryW(Utf8ToUtf16(lpLibFileName).c_str());
}

BOOL FreeLibrary(HMODULE hLibModule) {
    if (!from_handle(hLibModule)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    const Module* m = from_handle(hModule);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const uintptr_t ordinal = (uintptr_t)lpProcName;
    for (size_t i = 0; i < m->count; ++i) {
        const Export& e = m->exports[i];
        if (ordinal < 0x10000 ? (e.ordinal != 0 && e.ordinal == ordinal)
                              : std::strcmp(e.name, lpProcName) == 0)
            return e.proc;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL SetDllDirectoryA(LPCSTR) {
    return TRUE;
}
