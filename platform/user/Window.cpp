// Windows on SDL2: classes, top-level and message-only windows, placement, display queries, message boxes.
#include "platform/user/UserInternal.h"
#include "platform/user/display.h"
#include "platform/d3d9/d3d9.h"
#include "platform/gl/GLContext.h"
#include "platform/win32/wstring.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace platform::user {
namespace {

constexpr uint32_t kWindowMagic = 0x574E4457; // "WDNW"

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
};

struct Window {
    uint32_t magic = kWindowMagic;
    std::string className;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string title;
    RECT rect{}; // window rectangle in screen coordinates (no frame: equals the client area)
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool messageOnly = false;
    SDL_Window* sdl = nullptr;
    HMENU menu = nullptr;
    HICON icon = nullptr;
};

std::recursive_mutex
    g_window_lock; // windows are used on the window thread; the lock guards handle checks from others
std::map<std::string, WindowClass> g_classes; // keyed by upper-cased name
std::vector<Window*> g_window_windows;        // creation order
ForeignWindows* g_foreign = nullptr;
HWND g_active = nullptr;
HWND g_focus = nullptr;
HWND g_capture = nullptr;
bool g_videoStarted = false;

std::string Upper(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return out;
}

Window* WindowFromHandle(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_window_lock);
    for (Window* w : g_window_windows)
        if ((HWND)w == hwnd)
            return w;
    return nullptr;
}

HWND ToHandle(Window* w) {
    return (HWND)w;
}

void SyncRectFromSdl(Window* w) {
    if (!w->sdl)
        return;
    int x = 0, y = 0, cx = 0, cy = 0;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    SDL_GetWindowSize(w->sdl, &cx, &cy);
    w->rect = {x, y, x + cx, y + cy};
}

SDL_Cursor* g_colourCursor = nullptr;
bool g_colourCursorShown = false;

// The device's hardware cursor is an SDL colour cursor made from the picture it is given.
void InstallColourCursor() {
    static D3D9CursorHandler handler{
        [](void*, UINT hotX, UINT hotY, const BYTE* argb, UINT width, UINT height, UINT pitch) {
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<BYTE*>(argb), (int)width, (int)height, 32, (int)pitch, SDL_PIXELFORMAT_ARGB8888);
            if (!s)
                return;
            SDL_Cursor* c = SDL_CreateColorCursor(s, (int)hotX, (int)hotY);
            SDL_FreeSurface(s);
            if (!c)
                return;
            if (g_colourCursorShown)
                SDL_SetCursor(c);
            if (g_colourCursor)
                SDL_FreeCursor(g_colourCursor);
            g_colourCursor = c;
        },
        [](void*, int, int, DWORD) {}, // the system cursor follows the mouse by itself
        [](void*, BOOL show) -> BOOL {
            BOOL was = g_colourCursorShown ? TRUE : FALSE;
            g_colourCursorShown = show != FALSE;
            if (g_colourCursorShown && g_colourCursor) {
                SDL_SetCursor(g_colourCursor);
                SDL_ShowCursor(SDL_ENABLE);
            } else if (!g_colourCursorShown) {
                SDL_ShowCursor(SDL_DISABLE);
            }
            return was;
        },
        nullptr};
    D3D9SetCursorHandler(&handler);
}

} // namespace

void SetForeignWindows(ForeignWindows* windows) {
    g_foreign = windows;
}

ForeignWindows* ForeignKeeper(HWND hwnd) {
    if (!hwnd || !g_foreign || WindowFromHandle(hwnd))
        return nullptr;
    return g_foreign->Owns(hwnd) ? g_foreign : nullptr;
}

bool EnsureVideo() {
    if (g_videoStarted)
        return true;
    // The signals that end the session are ours (see InstallSessionEndSignals), not a quit event of SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        g_videoStarted = true;
        // Devices made on a window of ours draw with the GL context of its SDL window.
        platform::gl::SetWindowContextFactory([](HWND hwnd, std::string* error) {
            return platform::gl::CreateSdlWindowContext(GetSDLWindow(hwnd), error);
        });
        InstallColourCursor();
        return true;
    }
    std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
    return false;
}

bool VideoStarted() {
    return g_videoStarted;
}

bool StopVideoForTesting() {
    std::lock_guard<std::recursive_mutex> lk(g_window_lock);
    if (!g_videoStarted)
        return true;
    for (Window* w : g_window_windows)
        if (w->sdl)
            return false;
    if (g_colourCursor) {
        SDL_FreeCursor(g_colourCursor);
        g_colourCursor = nullptr;
    }
    FreeSystemCursors();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_videoStarted = false;
    return true;
}

SDL_Window* GetSDLWindow(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    return w ? w->sdl : nullptr;
}

HWND WindowFromSDLId(unsigned id) {
    std::lock_guard<std::recursive_mutex> lk(g_window_lock);
    for (Window* w : g_window_windows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == id)
            return ToHandle(w);
    return nullptr;
}

HWND MainWindow() {
    std::lock_guard<std::recursive_mutex> lk(g_window_lock);
    for (Window* w : g_window_windows)
        if (!w->messageOnly)
            return ToHandle(w);
    return nullptr;
}

bool SetWindowFullscreen(HWND hwnd, int displayIndex, bool fullscreen) {
    Window* w = WindowFromHandle(hwnd);
    if (!w || !w->sdl)
        return false;
    if (fullscreen) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(displayIndex, &b) == 0)
            SDL_SetWindowPosition(w->sdl, b.x, b.y);
        if (SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return false;
    } else if (SDL_SetWindowFullscreen(w->sdl, 0) != 0) {
        return false;
    }
    SyncRectFromSdl(w);
    return true;
}

// Called by the event pump when SDL reports a change of the window's state.
void NoteWindowState(HWND hwnd, bool* minimized, bool* visible) {
    Window* w = WindowFromHandle(hwnd);
    if (!w)
        return;
    if (minimized)
        w->minimized = *minimized;
    if (visible)
        w->visible = *visible;
    SyncRectFromSdl(w);
}

void SetActiveInternal(HWND hwnd) {
    g_active = g_focus = hwnd;
}

} // namespace platform::user

using namespace platform::user;

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    std::lock_guard<std::recursive_mutex> lk(g_window_lock);
    std::string key = Upper(wc->lpszClassName);
    if (g_classes.count(key))
        return 0;
    g_classes[key] = WindowClass{wc->lpszClassName, wc->lpfnWndProc, wc->style};
    return (ATOM)(0xC000 + g_classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    std::lock_guard<std::recursive_mutex> lk(g_window_lock);
    return g_classes.erase(Upper(className)) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    WindowClass cls;
    {
        std::lock_guard<std::recursive_mutex> lk(g_window_lock);
        auto it = g_classes.find(Upper(className));
        if (it == g_classes.end())
            return nullptr;
        cls = it->second;
    }
    auto* w = new Window;
    w->className = cls.name;
    w->proc = cls.proc;
    w->style = style;
    w->exStyle = exStyle;
    w->menu = menu;
    w->title = windowName ? Utf8ToUtf16(windowName) : u"";
    w->messageOnly = (parent == HWND_MESSAGE);
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = height = 0;
    w->rect = {x, y, x + width, y + height};
    if (!w->messageOnly) {
        if (!EnsureVideo()) {
            delete w;
            return nullptr;
        }
        // From the first window on, the end of the session reaches the program as messages.
        InstallSessionEndSignals();
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (style & WS_POPUP)
            flags |= SDL_WINDOW_BORDERLESS;
        if (style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        w->sdl = SDL_CreateWindow(Utf16ToUtf8(w->title).c_str(), x, y, std::max(width, 1),
                                  std::max(height, 1), flags);
        if (!w->sdl) {
            std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
            delete w;
            return nullptr;
        }
        SyncRectFromSdl(w);
    }
    {
        std::lock_guard<std::recursive_mutex> lk(g_window_lock);
        g_window_windows.push_back(w);
    }
    HWND hwnd = ToHandle(w);
    CREATESTRUCTA cs{param, instance, menu,        parent,     height,    width,
                     y,     x,        (LONG)style, windowName, className, exStyle};
    if (w->proc(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f ? f->Destroy(hwnd) : FALSE;
    }
    // Owned dialogs go first, as they do on Windows.
    if (g_foreign)
        g_foreign->DestroyOwned(hwnd);
    w->proc(hwnd, WM_DESTROY, 0, 0);
    std::lock_guard<std::recursive_mutex> lk(g_window_lock);
    g_window_windows.erase(std::remove(g_window_windows.begin(), g_window_windows.end(), w),
                           g_window_windows.end());
    if (g_active == hwnd) {
        g_active = nullptr;
        ForgetHeldInput();
    }
    if (g_focus == hwnd)
        g_focus = nullptr;
    if (g_capture == hwnd)
        g_capture = nullptr;
    if (w->sdl)
        SDL_DestroyWindow(w->sdl);
    w->magic = 0;
    delete w;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return WindowFromHandle(hwnd) || ForeignKeeper(hwnd) ? TRUE : FALSE;
}

// The window only remembers its menu: there is no native menu bar, the game shows the menu in its picture.
BOOL SetMenu(HWND hwnd, HMENU menu) {
    std::lock_guard<std::recursive_mutex> lk(g_window_lock);
    Window* w = WindowFromHandle(hwnd);
    if (!w || (menu && !IsMenu(menu)))
        return FALSE;
    w->menu = menu;
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> lk(g_window_lock);
    Window* w = WindowFromHandle(hwnd);
    return w ? w->menu : nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::lock_guard<std::recursive_mutex> lk(g_window_lock);
    for (Window* w : g_window_windows) {
        if (className && !Utf16EqualsIgnoreCaseAscii(Utf8ToUtf16(w->className), className))
            continue;
        if (windowName && w->title != std::u16string(windowName))
            continue;
        return ToHandle(w);
    }
    return nullptr;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    std::u16string c = className ? Utf8ToUtf16(className) : u"";
    std::u16string t = windowName ? Utf8ToUtf16(windowName) : u"";
    return FindWindowW(className ? c.c_str() : nullptr, windowName ? t.c_str() : nullptr);
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close, as the system menu does on Windows.
        if (wParam == VK_F4)
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    Window* w = WindowFromHandle(hwnd);
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f ? f->GetLong(hwnd, index) : 0;
    }
    switch (index) {
    case GWL_STYLE:
        return (LONG_PTR)w->style;
    case GWL_EXSTYLE:
        return (LONG_PTR)w->exStyle;
    case GWLP_WNDPROC:
        return (LONG_PTR)w->proc;
    case GWLP_USERDATA:
        return w->userData;
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = WindowFromHandle(hwnd);
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f ? f->SetLong(hwnd, index, value) : 0;
    }
    LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWL_STYLE:
        w->style = (DWORD)value;
        if (w->sdl)
            SDL_SetWindowBordered(w->sdl, (w->style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
        break;
    case GWL_EXSTYLE:
        w->exStyle = (DWORD)value;
        break;
    case GWLP_WNDPROC:
        w->proc = (WNDPROC)value;
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    default:
        return 0;
    }
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    return (LONG)GetWindowLongPtrA(hwnd, index);
}
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    return (LONG)SetWindowLongPtrA(hwnd, index, value);
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
    Window* w = WindowFromHandle(hwnd);
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f ? f->Show(hwnd, cmdShow) : FALSE;
    }
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    switch (cmdShow) {
    case SW_HIDE:
        w->visible = false;
        if (w->sdl)
            SDL_HideWindow(w->sdl);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        w->visible = true;
        w->minimized = true;
        if (w->sdl) {
            SDL_ShowWindow(w->sdl);
            SDL_MinimizeWindow(w->sdl);
        }
        break;
    case SW_MAXIMIZE:
        w->visible = true;
        w->minimized = false;
        w->maximized = true;
        if (w->sdl) {
            SDL_ShowWindow(w->sdl);
            SDL_MaximizeWindow(w->sdl);
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        w->visible = true;
        w->minimized = false;
        w->maximized = false;
        if (w->sdl) {
            SDL_ShowWindow(w->sdl);
            SDL_RestoreWindow(w->sdl);
        }
        break;
    default: // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE
        w->visible = true;
        if (w->sdl)
            SDL_ShowWindow(w->sdl);
        break;
    }
    if (w->visible && !w->messageOnly && cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE &&
        cmdShow != SW_SHOWMINNOACTIVE && !g_active)
        SetActiveInternal(hwnd);
    SyncRectFromSdl(w);
    if (w->visible)
        InvalidateRect(hwnd, nullptr, FALSE);
    return wasVisible;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = WindowFromHandle(hwnd);
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f ? f->SetPos(hwnd, insertAfter, x, y, cx, cy, flags) : FALSE;
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            w->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST)
            w->exStyle &= ~(DWORD)WS_EX_TOPMOST;
        if (w->sdl && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST))
            SDL_SetWindowAlwaysOnTop(w->sdl, insertAfter == HWND_TOPMOST ? SDL_TRUE : SDL_FALSE);
    }
    int nx = (flags & SWP_NOMOVE) ? w->rect.left : x;
    int ny = (flags & SWP_NOMOVE) ? w->rect.top : y;
    int ncx = (flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : cx;
    int ncy = (flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : cy;
    bool sized = ncx != w->rect.right - w->rect.left || ncy != w->rect.bottom - w->rect.top;
    w->rect = {nx, ny, nx + ncx, ny + ncy};
    if (w->sdl) {
        if (!(flags & SWP_NOMOVE))
            SDL_SetWindowPosition(w->sdl, nx, ny);
        if (!(flags & SWP_NOSIZE))
            SDL_SetWindowSize(w->sdl, std::max(ncx, 1), std::max(ncy, 1));
    }
    // A pop-up window that covers a whole display is full screen; any other placement is a window again.
    if (w->sdl) {
        bool full = false;
        int display = 0;
        if (w->style & WS_POPUP) {
            for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
                SDL_Rect b;
                if (SDL_GetDisplayBounds(i, &b) == 0 && b.x == nx && b.y == ny && b.w == ncx && b.h == ncy) {
                    full = true;
                    display = i;
                    break;
                }
            }
        }
        bool isFull = (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (full != isFull)
            SetWindowFullscreen(hwnd, display, full);
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    if (sized)
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(ncx, ncy));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = WindowFromHandle(hwnd);
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f && rect ? f->WindowRect(hwnd, rect) : FALSE;
    }
    if (!rect)
        return FALSE;
    *rect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = WindowFromHandle(hwnd);
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f && rect ? f->ClientRect(hwnd, rect) : FALSE;
    }
    if (!rect)
        return FALSE;
    int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
    if (w->sdl)
        SDL_GL_GetDrawableSize(w->sdl, &cx, &cy);
    *rect = {0, 0, cx, cy};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    // Frames belong to the window manager, so the client area starts at the window rectangle's corner.
    RECT r;
    if (!pt || !GetWindowRect(hwnd, &r))
        return FALSE;
    pt->x += r.left;
    pt->y += r.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    RECT r;
    if (!pt || !GetWindowRect(hwnd, &r))
        return FALSE;
    pt->x -= r.left;
    pt->y -= r.top;
    return TRUE;
}

// Window frames belong to the desktop's window manager here: the outer rectangle is the client area.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD) {
    return rect ? TRUE : FALSE;
}
BOOL AdjustWindowRectExForDpi(LPRECT rect, DWORD, BOOL, DWORD, UINT) {
    return rect ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    if (!w)
        return FALSE;
    if (w->sdl)
        w->minimized = (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED) != 0 || w->minimized;
    return w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    return w && w->maximized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f ? f->Visible(hwnd) : FALSE;
    }
    return w->visible ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    Window* w = WindowFromHandle(hwnd);
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f ? f->SetText(hwnd, text) : FALSE;
    }
    w->title = text ? text : u"";
    if (w->sdl)
        SDL_SetWindowTitle(w->sdl, Utf16ToUtf8(w->title).c_str());
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    std::u16string t = text ? Utf8ToUtf16(text) : u"";
    return SetWindowTextW(hwnd, t.c_str());
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
    Window* w = WindowFromHandle(hwnd);
    if (!text || maxCount <= 0)
        return 0;
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f ? f->GetText(hwnd, text, maxCount) : 0;
    }
    int n = (int)std::min<size_t>(w->title.size(), (size_t)maxCount - 1);
    std::copy(w->title.begin(), w->title.begin() + n, text);
    text[n] = 0;
    return n;
}

BOOL SetForegroundWindow(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    if (!w)
        return FALSE;
    if (w->sdl)
        SDL_RaiseWindow(w->sdl);
    SetActiveInternal(hwnd);
    return TRUE;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND old = g_active;
    if (WindowFromHandle(hwnd))
        SetActiveInternal(hwnd);
    return old;
}

HWND GetActiveWindow() {
    return WindowFromHandle(g_active) ? g_active : nullptr;
}
HWND GetForegroundWindow() {
    return GetActiveWindow();
}

HWND SetFocus(HWND hwnd) {
    HWND old = g_focus;
    g_focus = hwnd;
    if (ForeignWindows* f = ForeignKeeper(hwnd))
        f->Focus(hwnd);
    return old;
}

HWND GetFocus() {
    return IsWindow(g_focus) ? g_focus : nullptr;
}

HWND SetCapture(HWND hwnd) {
    HWND old = g_capture;
    g_capture = hwnd;
    if (VideoStarted())
        SDL_CaptureMouse(hwnd ? SDL_TRUE : SDL_FALSE);
    return old;
}

BOOL ReleaseCapture() {
    g_capture = nullptr;
    if (VideoStarted())
        SDL_CaptureMouse(SDL_FALSE);
    return TRUE;
}

HWND GetCapture() {
    return g_capture;
}

BOOL AnimateWindow(HWND, DWORD, DWORD) {
    return FALSE;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
    if (index != GCLP_HICON)
        return 0;
    if (Window* w = WindowFromHandle(hwnd))
        return (ULONG_PTR)w->icon;
    ForeignWindows* f = ForeignKeeper(hwnd);
    return f ? (ULONG_PTR)f->GetLong(hwnd, GCLP_HICON) : 0;
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    if (index != GCLP_HICON)
        return 0;
    Window* w = WindowFromHandle(hwnd);
    if (!w) {
        ForeignWindows* f = ForeignKeeper(hwnd);
        return f ? (ULONG_PTR)f->SetLong(hwnd, GCLP_HICON, value) : 0;
    }
    const HICON old = w->icon;
    w->icon = (HICON)value;
    if (w->sdl) {
        constexpr int kSide = 32;
        std::vector<uint32_t> pixels((size_t)kSide * kSide);
        if (DrawIconPixels((int)value, kSide, pixels.data())) {
            if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSide, kSide, 32,
                                                                    kSide * 4, SDL_PIXELFORMAT_ARGB8888)) {
                SDL_SetWindowIcon(w->sdl, s);
                SDL_FreeSurface(s);
            }
        }
    }
    return (ULONG_PTR)old;
}

namespace platform {

namespace {

// A driver named in the video-driver hint (a comma-separated list).
bool DriverRequested(const std::string& driver) {
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string list = hint ? hint : "";
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = std::min(list.find(',', at), list.size());
        if (SDL_strcasecmp(list.substr(at, end - at).c_str(), driver.c_str()) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

} // namespace

bool DisplayReachable(std::string* why) {
    if (!user::EnsureVideo()) {
        *why = std::string("video did not start: ") + SDL_GetError();
        return false;
    }
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string driver = current ? current : "";
    if ((driver == "offscreen" || driver == "dummy") && !DriverRequested(driver)) {
        *why = "neither DISPLAY nor WAYLAND_DISPLAY names a display that answers (only SDL's \"" + driver +
               "\" video driver, which shows nothing, started)";
        return false;
    }
    return true;
}

} // namespace platform
