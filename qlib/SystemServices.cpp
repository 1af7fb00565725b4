// System services over the platform layer.
#include "qlib/SystemServices.h"

#include "platform/user/dpi.h"
#include "platform/user/winuser.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/paths.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/wstring.h"
#include "qlib/FontDesc.h"
#include "qlib/Grapheme.h"
#include "qlib/log.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

#ifndef ERROR_BAD_ARGUMENTS
#define ERROR_BAD_ARGUMENTS 160L
#endif

// Names already reported as not available: each is logged once.
struct Reported {
    std::mutex mutex;
    std::set<std::u16string> names;
};
Reported& reported() {
    static Reported* r = new Reported();
    return *r;
}

bool first_report(const WCHAR* name) {
    std::u16string key(name);
    for (char16_t& c : key)
        c = Utf16ToLowerAscii(c);
    Reported& r = reported();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.names.insert(key).second;
}

} // namespace

void ForgetReportedLibrariesForTesting() {
    Reported& r = reported();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.names.clear();
}

HMODULE LoadSystemLibrary(const WCHAR* name) {
    if (!name || !name[0]) {
        SetLastError(ERROR_BAD_ARGUMENTS);
        return nullptr;
    }
    // Only the file name is passed on: the built-in modules are the system folder's only libraries.
    HMODULE module = LoadLibraryW(PathFindFileNameW(name));
    if (!module) {
        const DWORD error = GetLastError();
        if (first_report(name))
            quillon::log_print_w(u"LoadSystemLibrary: %s is not available", name);
        SetLastError(error);
    }
    return module;
}

HMODULE LoadIcuFromProgramFolder() {
    return GRAPHEME::icu_module();
}

HMODULE GetKernel32() {
    static HMODULE kernel32 = LoadSystemLibrary(u"kernel32.dll");
    return kernel32;
}

BOOL SetDllDirectoryIfPresent(const char* path) {
    HMODULE kernel32 = GetKernel32();
    if (!kernel32)
        return 0;
    auto set = (BOOL(WINAPI*)(LPCSTR))(void*)GetProcAddress(kernel32, "SetDllDirectoryA");
    return set ? set(path) : 0;
}

MonitorDpi GetMonitorDpi(HMONITOR monitor, HWND window) {
    MonitorDpi dpi;
    if (monitor) {
        static HMODULE shcore = LoadSystemLibrary(u"Shcore.dll");
        using GetDpiFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
        auto getDpi = shcore ? (GetDpiFn)(void*)GetProcAddress(shcore, "GetDpiForMonitor") : nullptr;
        UINT x = 0, y = 0;
        if (getDpi && SUCCEEDED(getDpi(monitor, MDT_EFFECTIVE_DPI, &x, &y))) {
            dpi.x = x;
            dpi.y = y;
            return dpi;
        }
    }
    if (window) {
        dpi.x = dpi.y = GetDpiForWindow(window);
    } else if (!monitor) {
        // The screen: the primary display.
        UINT x = 0, y = 0;
        POINT origin{0, 0};
        if (SUCCEEDED(GetDpiForMonitor(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), MDT_EFFECTIVE_DPI,
                                       &x, &y)))
            dpi.x = x, dpi.y = y;
    }
    return dpi;
}

DpiScale GetWindowDpiScale(HWND window) {
    const MonitorDpi dpi = GetMonitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), window);
    DpiScale scale;
    scale.x = (float)dpi.x / 96.0f;
    scale.y = (float)dpi.y / 96.0f;
    return scale;
}

std::u16string GetModulePath() {
    // Asked for on every file name the program builds: a buffer on the stack, a bigger one only for a long
    // path.
    WCHAR small[MAX_PATH];
    const DWORD got = GetModuleFileNameW(nullptr, small, MAX_PATH);
    if (got < MAX_PATH)
        return std::u16string(small, got);
    std::vector<WCHAR> buffer(MAX_PATH * 4);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), (DWORD)buffer.size());
        if (n < buffer.size())
            return std::u16string(buffer.data(), n);
        if (buffer.size() >= 32768)
            return std::u16string();
        buffer.resize(std::min<size_t>(buffer.size() * 4, 32768));
    }
}

const std::u16string& GetProgramFolder() {
    // One text per program path, kept for the run: the path never changes in a run of the game, but a test
    // that starts runs of its own in other program folders gets each folder's own.
    static std::mutex mutex;
    static auto* folders = new std::map<std::u16string, std::u16string>();
    const std::u16string path = GetModulePath();
    std::lock_guard<std::mutex> lock(mutex);
    auto [at, added] = folders->try_emplace(path);
    if (added) {
        std::vector<WCHAR> buffer(path.begin(), path.end());
        buffer.push_back(0);
        PathRemoveFileSpecW(buffer.data());
        at->second = std::u16string(buffer.data()) + u"\\";
    }
    return at->second;
}

uint64_t GetTotalPhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

size_t FontNameHash::operator()(const std::u16string& name) const {
    uint64_t hash = 14695981039346656037ULL;
    for (char16_t c : name) {
        hash ^= (uint64_t)c;
        hash *= 1099511628211ULL;
    }
    return (size_t)hash;
}

FontNameSet MakeFontNameSet(const WCHAR* const* names) {
    FontNameSet set;
    for (; names && *names; ++names)
        set.insert(*names);
    return set;
}

const FontNameSet& GetLanguageFontNameSet() {
    static const FontNameSet set = MakeFontNameSet(INTERNATIONAL::monostep_faces().pointers.data());
    return set;
}
