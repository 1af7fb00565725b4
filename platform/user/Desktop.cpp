// The desktop around the windows: displays and their modes, message boxes, the system cursor and clipboard,
// and the single-instance lock.
#include "platform/user/UserInternal.h"
#include "platform/win32/wstring.h"

#include <SDL.h>

#include <algorithm>
#include <sys/stat.h>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace platform::user;

namespace {
MessageBoxHook g_messageBoxHook = nullptr;
int g_cursorShowCount = 0;
} // namespace

// --- Display
// ------------------------------------------------------------------------------------------------

namespace {

int DisplayCount() {
    if (!EnsureVideo())
        return 0;
    return std::max(SDL_GetNumVideoDisplays(), 0);
}

HMONITOR MonitorFromIndex(int index) {
    return (HMONITOR)(intptr_t)(index + 1);
}

bool DisplayBounds(int index, RECT* r, bool work) {
    SDL_Rect b;
    int rc = work ? SDL_GetDisplayUsableBounds(index, &b) : SDL_GetDisplayBounds(index, &b);
    if (rc != 0)
        return false;
    *r = {b.x, b.y, b.x + b.w, b.y + b.h};
    return true;
}

long Distance(const RECT& a, const RECT& m) {
    long dx = 0, dy = 0;
    if (a.right <= m.left)
        dx = m.left - a.right;
    else if (a.left >= m.right)
        dx = a.left - m.right;
    if (a.bottom <= m.top)
        dy = m.top - a.bottom;
    else if (a.top >= m.bottom)
        dy = a.top - m.bottom;
    return dx + dy;
}

} // namespace

int MonitorIndex(HMONITOR monitor) {
    intptr_t i = (intptr_t)monitor - 1;
    if (i < 0 || i >= DisplayCount())
        return -1;
    return (int)i;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        RECT r;
        if (DisplayCount() == 0 || !DisplayBounds(0, &r, false))
            return 0;
        return index == SM_CXSCREEN ? r.right - r.left : r.bottom - r.top;
    }
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXVSCROLL:
    case SM_CYVSCROLL:
        return 17; // the classic scroll bar at 96 dots per inch

    case SM_SWAPBUTTON:
        return 0;
    case SM_MOUSEWHEELPRESENT:
        return 1;
    default:
        return 0;
    }
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
    int n = DisplayCount();
    if (n == 0)
        return nullptr;
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) {
        // An empty rectangle touches no monitor.
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromIndex(0);
    }
    int best = -1;
    long bestArea = 0;
    for (int i = 0; i < n; ++i) {
        RECT m;
        if (!DisplayBounds(i, &m, false))
            continue;
        long w = std::min(rect->right, m.right) - std::max(rect->left, m.left);
        long h = std::min(rect->bottom, m.bottom) - std::max(rect->top, m.top);
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = i;
        }
    }
    if (best >= 0)
        return MonitorFromIndex(best);
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return MonitorFromIndex(0);
    if (flags == MONITOR_DEFAULTTONEAREST) {
        long bestDist = -1;
        for (int i = 0; i < n; ++i) {
            RECT m;
            if (!DisplayBounds(i, &m, false))
                continue;
            long d = Distance(*rect, m);
            if (bestDist < 0 || d < bestDist) {
                bestDist = d;
                best = i;
            }
        }
        return best >= 0 ? MonitorFromIndex(best) : nullptr;
    }
    return nullptr;
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
    RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
    return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT rect;
    if (!GetWindowRect(hwnd, &rect))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromRect(nullptr, MONITOR_DEFAULTTOPRIMARY);
    if (SDL_Window* sdl = GetSDLWindow(hwnd)) {
        int i = SDL_GetWindowDisplayIndex(sdl);
        if (i >= 0)
            return MonitorFromIndex(i);
    }
    return MonitorFromRect(&rect, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    int i = MonitorIndex(monitor);
    if (i < 0 || !info)
        return FALSE;
    if (!DisplayBounds(i, &info->rcMonitor, false))
        return FALSE;
    if (!DisplayBounds(i, &info->rcWork, true))
        info->rcWork = info->rcMonitor;
    info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
    return GetMonitorInfoW(monitor, info);
}

BOOL EnumDisplaySettingsExW(LPCWSTR, DWORD modeNum, DEVMODEW* devMode, DWORD) {
    if (!devMode || DisplayCount() == 0)
        return FALSE;
    SDL_DisplayMode mode;
    int rc;
    if (modeNum == ENUM_CURRENT_SETTINGS || modeNum == ENUM_REGISTRY_SETTINGS)
        rc = SDL_GetDesktopDisplayMode(0, &mode);
    else if ((int)modeNum < SDL_GetNumDisplayModes(0))
        rc = SDL_GetDisplayMode(0, (int)modeNum, &mode);
    else
        return FALSE;
    if (rc != 0)
        return FALSE;
    devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    devMode->dmBitsPerPel = SDL_BITSPERPIXEL(mode.format) == 24 ? 32 : SDL_BITSPERPIXEL(mode.format);
    devMode->dmPelsWidth = (DWORD)mode.w;
    devMode->dmPelsHeight = (DWORD)mode.h;
    devMode->dmDisplayFrequency = (DWORD)mode.refresh_rate;
    RECT b{};
    DisplayBounds(0, &b, false);
    devMode->dmPosition = {b.left, b.top};
    return TRUE;
}

UINT GetDpiForWindow(HWND hwnd) {
    SDL_Window* sdl = GetSDLWindow(hwnd);
    if (!sdl)
        return 96;
    float ddpi = 0, hdpi = 0, vdpi = 0;
    int i = SDL_GetWindowDisplayIndex(sdl);
    if (i < 0 || SDL_GetDisplayDPI(i, &ddpi, &hdpi, &vdpi) != 0 || vdpi <= 0)
        return 96;
    return (UINT)(vdpi + 0.5f);
}

// --- Message boxes
// ------------------------------------------------------------------------------------------

void SetMessageBoxHook(MessageBoxHook hook) {
    g_messageBoxHook = hook;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (g_messageBoxHook)
        return g_messageBoxHook(text, caption, type);
    std::string t = text ? Utf16ToUtf8(text) : "";
    std::string c = caption ? Utf16ToUtf8(caption) : "";
    std::vector<SDL_MessageBoxButtonData> buttons;
    UINT kind = type & 0xF;
    int defIndex = (int)((type >> 8) & 0xF);
    auto add = [&](int id, const char* label) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = id;
        b.text = label;
        buttons.push_back(b);
    };
    switch (kind) {
    case MB_OKCANCEL:
        add(IDOK, "OK");
        add(IDCANCEL, "Cancel");
        break;
    case MB_YESNOCANCEL:
        add(IDYES, "Yes");
        add(IDNO, "No");
        add(IDCANCEL, "Cancel");
        break;
    case MB_YESNO:
        add(IDYES, "Yes");
        add(IDNO, "No");
        break;
    case MB_RETRYCANCEL:
        add(IDRETRY, "Retry");
        add(IDCANCEL, "Cancel");
        break;
    default:
        add(IDOK, "OK");
        break;
    }
    if (defIndex < (int)buttons.size())
        buttons[(size_t)defIndex].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    for (auto& b : buttons)
        if (b.buttonid == IDCANCEL || b.buttonid == IDNO || buttons.size() == 1)
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_MessageBoxData data{};
    UINT icon = type & 0xF0;
    data.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    data.window = GetSDLWindow(owner);
    data.title = c.c_str();
    data.message = t.c_str();
    data.numbuttons = (int)buttons.size();
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
        std::fprintf(stderr, "MessageBox \"%s\": %s\n", c.c_str(), t.c_str());
        // No way to ask: answer as the escape key would.
        for (auto& b : buttons)
            if (b.flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT)
                return b.buttonid;
        return IDCANCEL;
    }
    return pressed;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::u16string t = text ? Utf8ToUtf16(text) : u"";
    std::u16string c = caption ? Utf8ToUtf16(caption) : u"";
    return MessageBoxW(owner, t.c_str(), c.c_str(), type);
}

BOOL MessageBeep(UINT) {
    return TRUE;
}

// --- Cursor and clipboard
// -----------------------------------------------------------------------------------

BOOL GetCursorPos(LPPOINT pt) {
    if (!pt)
        return FALSE;
    int x = 0, y = 0;
    if (VideoStarted())
        SDL_GetGlobalMouseState(&x, &y);
    *pt = {x, y};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    if (!VideoStarted())
        return FALSE;
    return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

int ShowCursor(BOOL show) {
    g_cursorShowCount += show ? 1 : -1;
    if (VideoStarted())
        SDL_ShowCursor(g_cursorShowCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorShowCount;
}

namespace {
SDL_Cursor* g_systemCursors[2] = {nullptr, nullptr};
}

void platform::user::FreeSystemCursors() {
    for (SDL_Cursor*& c : g_systemCursors) {
        if (c)
            SDL_FreeCursor(c);
        c = nullptr;
    }
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    if (name == IDC_ARROW)
        return (HCURSOR)(intptr_t)1;
    if (name == IDC_HAND)
        return (HCURSOR)(intptr_t)2;
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return LoadCursorW(instance, (LPCWSTR)name);
}

HCURSOR SetCursor(HCURSOR cursor) {
    static HCURSOR current = nullptr;
    HCURSOR old = current;
    current = cursor;
    if (!VideoStarted())
        return old;
    intptr_t id = (intptr_t)cursor;
    if (id == 1 || id == 2) {
        SDL_Cursor*& c = g_systemCursors[id - 1];
        if (!c)
            c = SDL_CreateSystemCursor(id == 1 ? SDL_SYSTEM_CURSOR_ARROW : SDL_SYSTEM_CURSOR_HAND);
        if (c)
            SDL_SetCursor(c);
        SDL_ShowCursor(SDL_ENABLE);
    } else if (!cursor) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    return old;
}

BOOL SetClipboardTextW(LPCWSTR text) {
    if (!EnsureVideo())
        return FALSE;
    return SDL_SetClipboardText(Utf16ToUtf8(text ? text : u"").c_str()) == 0 ? TRUE : FALSE;
}

// --- Single instance
// ----------------------------------------------------------------------------------------

namespace {

// Makes the folder and the folders above it (private to the user, as lock folders should be).
bool MakeFolders(const std::string& folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The lock files this copy holds (kept open until the process ends) and the first one's folder.
struct HeldLocks {
    std::mutex mutex;
    std::vector<int> held;
    std::string first;
};
HeldLocks& held_locks() {
    static HeldLocks* h = new HeldLocks();
    return *h;
}

} // namespace

void ReleaseSingleInstanceLockForTesting() {
    HeldLocks& h = held_locks();
    std::lock_guard<std::mutex> guard(h.mutex);
    for (int f : h.held)
        close(f);
    h.held.clear();
    h.first.clear();
}

InstanceLock AcquireSingleInstanceLock(const std::vector<std::string>& folders, std::string* held_in) {
    HeldLocks& h = held_locks();
    std::vector<int>& held = h.held;
    std::string& first = h.first;
    std::lock_guard<std::mutex> guard(h.mutex);
    if (!held.empty()) {
        if (held_in)
            *held_in = first;
        return InstanceLock::Taken;
    }
    std::vector<int> taken;
    std::string where;
    for (const std::string& folder : folders) {
        if (folder.empty() || !MakeFolders(folder))
            continue;
        const std::string path = folder + "/velmorra_2.lock";
        int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (f < 0)
            f = open(path.c_str(), O_RDONLY | O_CLOEXEC); // an existing file in a folder we cannot write
        if (f < 0)
            continue;
        if (flock(f, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            close(f);
            if (busy) {
                for (int t : taken)
                    close(t);
                return InstanceLock::HeldElsewhere;
            }
            continue;
        }
        taken.push_back(f);
        if (where.empty())
            where = folder;
    }
    if (taken.empty())
        return InstanceLock::Unavailable;
    held = std::move(taken);
    first = where;
    if (held_in)
        *held_in = first;
    return InstanceLock::Taken;
}
