// The program's message queue: SDL events become window messages, PostMessage and the timer queue add to it,
// GetMessage/PeekMessage take from it, DispatchMessage calls the window procedure.
#include "platform/user/KeyTable.h"
#include "platform/user/TimerQueue.h"
#include "platform/user/UserInternal.h"
#include "platform/win32/wstring.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace platform::user {

void NoteWindowState(HWND hwnd, bool* minimized, bool* visible);
void SetActiveInternal(HWND hwnd);

namespace {

std::mutex g_queueLock;
std::condition_variable g_queueCv;
// A queued message with the key-state changes it brings: the synchronous key table (GetKeyState) takes
// them when the message is retrieved, so a key test made while handling a message sees the keys as they
// were when that message's event happened, not as they are after the whole pump.
struct QueuedMessage {
    MSG msg;
    uint8_t keyCount = 0;
    BYTE keyVk[2] = {};
    BYTE keyState[2] = {};
};
std::deque<QueuedMessage> g_queue;
bool g_quitPosted = false;
int g_quitCode = 0;
std::vector<HWND> g_invalid; // windows waiting for WM_PAINT
Uint32 g_wakeEvent = 0;
DWORD g_lastMessageTime = 0;
BYTE g_keys[256] = {};     // the keys now, as the events left them (GetAsyncKeyState)
BYTE g_syncKeys[256] = {}; // the keys as of the last message retrieved (GetKeyState)
int g_mouseButtons = 0;    // MK_* of buttons held

// Raw input: packets of the last events, named by a serial that WM_INPUT carries in lParam.
bool g_rawKeyboard = false;
bool g_rawMouse = false;
constexpr size_t kRawRing = 256;
RAWINPUT g_rawPackets[kRawRing];
uintptr_t g_rawSerials[kRawRing] = {};
uintptr_t g_nextRaw = 1;

DWORD Now() {
    using namespace std::chrono;
    return (DWORD)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd)
        return false;
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

// Posts a message that carries the new state of up to two keys (virtual-key codes; 0 ends the list).
void PostWithKeys(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int vk1, int vk2) {
    QueuedMessage q{MSG{hwnd, msg, wParam, lParam, Now(), {0, 0}}};
    for (int vk : {vk1, vk2})
        if (vk > 0 && vk < 256 && q.keyCount < 2) {
            q.keyVk[q.keyCount] = (BYTE)vk;
            q.keyState[q.keyCount] = g_keys[vk];
            ++q.keyCount;
        }
    {
        std::lock_guard<std::mutex> lk(g_queueLock);
        g_queue.push_back(q);
    }
    g_queueCv.notify_all();
}

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    PostWithKeys(hwnd, msg, wParam, lParam, 0, 0);
}

// An event's change of the physical key table (the synchronous one follows with the event's message).
void SetAsyncKey(int vk, bool down) {
    if (vk <= 0 || vk > 255)
        return;
    if (down) {
        if (!(g_keys[vk] & 0x80))
            g_keys[vk] ^= 1; // toggle bit, as for Caps Lock
        g_keys[vk] |= 0x80;
    } else {
        g_keys[vk] &= (BYTE)~0x80;
    }
}

void PostRaw(HWND hwnd, const RAWINPUT& packet) {
    uintptr_t serial = g_nextRaw++;
    g_rawPackets[serial % kRawRing] = packet;
    g_rawSerials[serial % kRawRing] = serial;
    Post(hwnd, WM_INPUT, 0, (LPARAM)serial);
}

void PostRawMouse(HWND hwnd, USHORT buttonFlags, USHORT buttonData, LONG dx, LONG dy) {
    if (!g_rawMouse)
        return;
    RAWINPUT r{};
    r.header.dwType = RIM_TYPEMOUSE;
    r.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE);
    r.data.mouse.usButtonFlags = buttonFlags;
    r.data.mouse.usButtonData = buttonData;
    r.data.mouse.lLastX = dx;
    r.data.mouse.lLastY = dy;
    PostRaw(hwnd, r);
}

WPARAM MouseKeyState() {
    WPARAM k = (WPARAM)g_mouseButtons;
    if (g_keys[VK_SHIFT] & 0x80)
        k |= MK_SHIFT;
    if (g_keys[VK_CONTROL] & 0x80)
        k |= MK_CONTROL;
    return k;
}

// SDL reports mouse positions in window points; the game works in drawable pixels.
void ToClientPixels(SDL_Window* sdl, int x, int y, int* cx, int* cy) {
    int w = 1, h = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(sdl, &w, &h);
    SDL_GL_GetDrawableSize(sdl, &dw, &dh);
    *cx = w > 0 ? x * dw / w : x;
    *cy = h > 0 ? y * dh / h : y;
}

void TranslateKey(const SDL_KeyboardEvent& e, HWND hwnd) {
    KeyCode k = KeyFromSdlScancode(e.keysym.scancode);
    if (!k.vk)
        return;
    bool down = e.type == SDL_KEYDOWN;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    // Messages carry the generic modifier codes; the left/right codes are in the key state.
    BYTE vk = k.vk;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        vk = VK_SHIFT;
    else if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        vk = VK_CONTROL;
    else if (vk == VK_LMENU || vk == VK_RMENU)
        vk = VK_MENU;
    bool wasDown = (g_keys[vk] & 0x80) != 0;
    SetAsyncKey(k.vk, down);
    if (vk != k.vk)
        SetAsyncKey(vk, down || (vk == VK_SHIFT && (g_keys[VK_LSHIFT] | g_keys[VK_RSHIFT]) & 0x80) ||
                            (vk == VK_CONTROL && (g_keys[VK_LCONTROL] | g_keys[VK_RCONTROL]) & 0x80) ||
                            (vk == VK_MENU && (g_keys[VK_LMENU] | g_keys[VK_RMENU]) & 0x80));
    LPARAM lp = 1 | ((LPARAM)(k.scan & 0xFF) << 16);
    if (k.extended)
        lp |= (LPARAM)1 << 24;
    if (alt)
        lp |= (LPARAM)1 << 29;
    if (!down)
        lp |= (LPARAM)3 << 30;
    else if (e.repeat || wasDown)
        lp |= (LPARAM)1 << 30;
    UINT msg;
    if (alt || vk == VK_F10 || vk == VK_MENU)
        msg = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    else
        msg = down ? WM_KEYDOWN : WM_KEYUP;
    if (g_rawKeyboard) {
        RAWINPUT r{};
        r.header.dwType = RIM_TYPEKEYBOARD;
        r.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD);
        r.data.keyboard.MakeCode = k.scan;
        r.data.keyboard.Flags = (USHORT)((down ? RI_KEY_MAKE : RI_KEY_BREAK) | (k.extended ? RI_KEY_E0 : 0));
        r.data.keyboard.VKey = vk;
        r.data.keyboard.Message = msg;
        PostRaw(hwnd, r);
    }
    PostWithKeys(hwnd, msg, vk, (LPARAM)(DWORD)lp, k.vk, vk != k.vk ? vk : 0);
}

void TranslateEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: {
        HWND main = MainWindow();
        if (main)
            Post(main, WM_CLOSE, 0, 0);
        break;
    }
    case SDL_WINDOWEVENT: {
        HWND hwnd = WindowFromSDLId(e.window.windowID);
        if (!hwnd)
            break;
        bool t = true, f = false;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Post(hwnd, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetActiveInternal(hwnd);
            SendMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
            SendMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SendMessageA(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
            SendMessageA(hwnd, WM_ACTIVATEAPP, FALSE, 0);
            // Keys let go in another window never send their release here.
            ForgetHeldInput();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            NoteWindowState(hwnd, &t, nullptr);
            SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: {
            NoteWindowState(hwnd, &f, nullptr);
            RECT r{};
            GetClientRect(hwnd, &r);
            SendMessageA(hwnd, WM_SIZE,
                         e.window.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                         MAKELPARAM(r.right, r.bottom));
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            NoteWindowState(hwnd, nullptr, nullptr);
            RECT r{};
            GetClientRect(hwnd, &r);
            SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
            break;
        }
        case SDL_WINDOWEVENT_MOVED:
            NoteWindowState(hwnd, nullptr, nullptr);
            SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(e.window.data1, e.window.data2));
            break;
        case SDL_WINDOWEVENT_SHOWN:
            NoteWindowState(hwnd, nullptr, &t);
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            NoteWindowState(hwnd, nullptr, &f);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        HWND hwnd = WindowFromSDLId(e.key.windowID);
        TranslateKey(e.key, hwnd ? hwnd : MainWindow());
        break;
    }
    case SDL_TEXTINPUT: {
        HWND hwnd = WindowFromSDLId(e.text.windowID);
        if (!hwnd)
            hwnd = MainWindow();
        for (char16_t c : Utf8ToUtf16(e.text.text))
            Post(hwnd, WM_CHAR, c, 1);
        break;
    }
    case SDL_MOUSEMOTION: {
        HWND hwnd = WindowFromSDLId(e.motion.windowID);
        SDL_Window* sdl = GetSDLWindow(hwnd);
        if (!sdl)
            break;
        int x, y;
        ToClientPixels(sdl, e.motion.x, e.motion.y, &x, &y);
        PostRawMouse(hwnd, 0, 0, e.motion.xrel, e.motion.yrel);
        Post(hwnd, WM_MOUSEMOVE, MouseKeyState(), MAKELPARAM(x, y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HWND hwnd = WindowFromSDLId(e.button.windowID);
        SDL_Window* sdl = GetSDLWindow(hwnd);
        if (!sdl)
            break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        bool dbl = down && e.button.clicks == 2;
        int x, y;
        ToClientPixels(sdl, e.button.x, e.button.y, &x, &y);
        UINT msg = 0;
        int mk = 0, vk = 0;
        WPARAM hi = 0;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
            mk = MK_LBUTTON;
            vk = VK_LBUTTON;
            break;
        case SDL_BUTTON_RIGHT:
            msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
            mk = MK_RBUTTON;
            vk = VK_RBUTTON;
            break;
        case SDL_BUTTON_MIDDLE:
            msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
            mk = MK_MBUTTON;
            vk = VK_MBUTTON;
            break;
        case SDL_BUTTON_X1:
        case SDL_BUTTON_X2: {
            bool one = e.button.button == SDL_BUTTON_X1;
            msg = down ? (dbl ? WM_XBUTTONDBLCLK : WM_XBUTTONDOWN) : WM_XBUTTONUP;
            mk = one ? MK_XBUTTON1 : MK_XBUTTON2;
            vk = one ? VK_XBUTTON1 : VK_XBUTTON2;
            hi = one ? XBUTTON1 : XBUTTON2;
            break;
        }
        default:
            return;
        }
        static const USHORT kRawFlags[5][2] = {{RI_MOUSE_LEFT_BUTTON_DOWN, RI_MOUSE_LEFT_BUTTON_UP},
                                               {RI_MOUSE_RIGHT_BUTTON_DOWN, RI_MOUSE_RIGHT_BUTTON_UP},
                                               {RI_MOUSE_MIDDLE_BUTTON_DOWN, RI_MOUSE_MIDDLE_BUTTON_UP},
                                               {RI_MOUSE_BUTTON_4_DOWN, RI_MOUSE_BUTTON_4_UP},
                                               {RI_MOUSE_BUTTON_5_DOWN, RI_MOUSE_BUTTON_5_UP}};
        int index = vk == VK_LBUTTON    ? 0
                    : vk == VK_RBUTTON  ? 1
                    : vk == VK_MBUTTON  ? 2
                    : vk == VK_XBUTTON1 ? 3
                                        : 4;
        PostRawMouse(hwnd, kRawFlags[index][down ? 0 : 1], 0, 0, 0);
        if (down)
            g_mouseButtons |= mk;
        else
            g_mouseButtons &= ~mk;
        SetAsyncKey(vk, down);
        PostWithKeys(hwnd, msg, MouseKeyState() | (hi << 16), MAKELPARAM(x, y), vk, 0);
        break;
    }
    case SDL_MOUSEWHEEL: {
        HWND hwnd = WindowFromSDLId(e.wheel.windowID);
        if (!hwnd || e.wheel.y == 0)
            break;
        int dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        PostRawMouse(hwnd, RI_MOUSE_WHEEL, (USHORT)(short)(dy * WHEEL_DELTA), 0, 0);
        POINT pt{};
        GetCursorPos(&pt);
        Post(hwnd, WM_MOUSEWHEEL, MouseKeyState() | ((WPARAM)(WORD)(short)(dy * WHEEL_DELTA) << 16),
             MAKELPARAM(pt.x, pt.y));
        break;
    }
    default:
        break;
    }
}

// Takes the next message for the filter: posted and input messages first, then paint, then timers.
bool Take(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
    {
        std::lock_guard<std::mutex> lk(g_queueLock);
        for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
            if (!Matches(it->msg, hwnd, lo, hi))
                continue;
            *out = it->msg;
            if (remove) {
                for (uint8_t i = 0; i < it->keyCount; ++i)
                    g_syncKeys[it->keyVk[i]] = it->keyState[i];
                g_queue.erase(it);
            }
            return true;
        }
        if (g_quitPosted && (lo == 0 && hi == 0 ? true : (WM_QUIT >= lo && WM_QUIT <= hi))) {
            *out = MSG{nullptr, WM_QUIT, (WPARAM)g_quitCode, 0, Now(), {0, 0}};
            if (remove)
                g_quitPosted = false;
            return true;
        }
    }
    if (lo == 0 && hi == 0 ? true : (WM_PAINT >= lo && WM_PAINT <= hi)) {
        for (HWND w : g_invalid) {
            if (hwnd && w != hwnd)
                continue;
            if (!IsWindow(w))
                continue;
            // WM_PAINT stays until the window is validated by BeginPaint.
            *out = MSG{w, WM_PAINT, 0, 0, Now(), {0, 0}};
            return true;
        }
    }
    return false;
}

} // namespace

void ForgetHeldInput() {
    std::fill(std::begin(g_keys), std::end(g_keys), 0);
    std::fill(std::begin(g_syncKeys), std::end(g_syncKeys), 0);
    g_mouseButtons = 0;
}

void SetKeyDown(int vk, bool down) {
    if (vk <= 0 || vk > 255)
        return;
    SetAsyncKey(vk, down);
    g_syncKeys[vk] = g_keys[vk];
}

// Due timers become WM_TIMER messages of this queue (wParam the id, lParam the timer procedure or 0).
void InstallTimerHook() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    GetTimerQueue().SetMessageHook([](HWND hwnd, WPARAM id, LPARAM proc) { Post(hwnd, WM_TIMER, id, proc); });
}

std::vector<EventPoller> g_pollers;

void AddEventPoller(EventPoller poller) {
    if (poller && std::find(g_pollers.begin(), g_pollers.end(), poller) == g_pollers.end())
        g_pollers.push_back(poller);
}

void RemoveEventPoller(EventPoller poller) {
    g_pollers.erase(std::remove(g_pollers.begin(), g_pollers.end(), poller), g_pollers.end());
}

void PumpEvents() {
    DeliverSessionEnd();
    // A poller may add or remove pollers while it runs.
    for (const EventPoller poller : std::vector<EventPoller>(g_pollers))
        poller();
    if (!VideoStarted())
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e) > 0)
        TranslateEvent(e);
}

void WakeMessageLoop() {
    g_queueCv.notify_all();
    if (VideoStarted()) {
        if (!g_wakeEvent)
            g_wakeEvent = SDL_RegisterEvents(1);
        if (g_wakeEvent != (Uint32)-1) {
            SDL_Event e{};
            e.type = g_wakeEvent;
            SDL_PushEvent(&e);
        }
    }
}

void ValidateWindow(HWND hwnd) {
    g_invalid.erase(std::remove(g_invalid.begin(), g_invalid.end(), hwnd), g_invalid.end());
}

} // namespace platform::user

using namespace platform::user;

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg)
        return FALSE;
    InstallTimerHook();
    InstallSessionEndSignals();
    PumpEvents();
    bool remove = (removeMsg & PM_REMOVE) != 0;
    if (!Take(msg, hwnd, filterMin, filterMax, remove)) {
        // Timers are the lowest-priority messages: they are looked at only when nothing else waits.
        if (ServiceTimers() == 0 || !Take(msg, hwnd, filterMin, filterMax, remove))
            return FALSE;
    }
    g_lastMessageTime = msg->time;
    return TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    return PeekMessageA(msg, hwnd, filterMin, filterMax, removeMsg);
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg)
        return -1;
    InstallTimerHook();
    InstallSessionEndSignals();
    for (;;) {
        PumpEvents();
        if (Take(msg, hwnd, filterMin, filterMax, true))
            break;
        if (ServiceTimers() > 0 && Take(msg, hwnd, filterMin, filterMax, true))
            break;
        // Nothing yet: wait for an event, a post from another thread or the next timer.
        int64_t next = GetTimerQueue().MillisecondsToNextDue();
        const int longest = g_pollers.empty() ? 50 : 10;
        int waitMs = next < 0 ? longest : (int)std::min<int64_t>(longest, next);
        if (VideoStarted()) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, waitMs) > 0)
                TranslateEvent(e);
        } else {
            std::unique_lock<std::mutex> lk(g_queueLock);
            if (g_queue.empty() && !g_quitPosted)
                g_queueCv.wait_for(lk, std::chrono::milliseconds(waitMs));
        }
    }
    g_lastMessageTime = msg->time;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    return GetMessageA(msg, hwnd, filterMin, filterMax);
}

BOOL WaitMessage() {
    MSG m;
    while (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        if (VideoStarted()) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 50) > 0)
                TranslateEvent(e);
        } else {
            std::unique_lock<std::mutex> lk(g_queueLock);
            g_queueCv.wait_for(lk, std::chrono::milliseconds(50));
        }
    }
    return TRUE;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !IsWindow(hwnd))
        return FALSE;
    Post(hwnd, msg, wParam, lParam);
    WakeMessageLoop();
    return TRUE;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PostMessageA(hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessageA(DWORD, UINT msg, WPARAM wParam, LPARAM lParam) {
    Post(nullptr, msg, wParam, lParam);
    WakeMessageLoop();
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = (WNDPROC)GetWindowLongPtrA(hwnd, GWLP_WNDPROC);
    if (!proc)
        return 0;
    return proc(hwnd, msg, wParam, lParam);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(hwnd, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    {
        std::lock_guard<std::mutex> lk(g_queueLock);
        g_quitPosted = true;
        g_quitCode = exitCode;
    }
    WakeMessageLoop();
}

// Text arrives as WM_CHAR from the text-input events; the keys that type control characters get theirs here.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    WPARAM ch = 0;
    switch (msg->wParam) {
    case VK_RETURN:
        ch = '\r';
        break;
    case VK_BACK:
        ch = 8;
        break;
    case VK_ESCAPE:
        ch = 27;
        break;
    case VK_TAB:
        ch = '\t';
        break;
    default:
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN)
        Post(msg->hwnd, WM_CHAR, ch, msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER) {
        // A timer with a procedure calls it instead of the window procedure; a timer killed after its
        // message was queued is not delivered.
        if (msg->lParam) {
            DispatchTimerMessage(msg->hwnd, msg->wParam, msg->lParam);
            return 0;
        }
        if (!GetTimerQueue().Exists(msg->hwnd, (UINT_PTR)msg->wParam))
            return 0;
    }
    if (!msg->hwnd)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DispatchMessageW(const MSG* msg) {
    return DispatchMessageA(msg);
}

DWORD GetMessageTime() {
    return g_lastMessageTime;
}

DWORD GetQueueStatus(UINT) {
    std::lock_guard<std::mutex> lk(g_queueLock);
    return g_queue.empty() ? 0 : 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    if (!hwnd) {
        // The whole desktop: every window of the program.
        HWND main = MainWindow();
        if (main && std::find(g_invalid.begin(), g_invalid.end(), main) == g_invalid.end())
            g_invalid.push_back(main);
        return TRUE;
    }
    if (!IsWindow(hwnd))
        return FALSE;
    if (std::find(g_invalid.begin(), g_invalid.end(), hwnd) == g_invalid.end())
        g_invalid.push_back(hwnd);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (std::find(g_invalid.begin(), g_invalid.end(), hwnd) != g_invalid.end())
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, void*, UINT flags) {
    InvalidateRect(hwnd, rect, FALSE);
    if (flags & RDW_UPDATENOW)
        UpdateWindow(hwnd);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    ValidateWindow(hwnd);
    if (ps) {
        *ps = PAINTSTRUCT{};
        GetClientRect(hwnd, &ps->rcPaint);
    }
    return (HDC)hwnd;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) {
    return TRUE;
}

SHORT GetKeyState(int virtKey) {
    if (virtKey < 0 || virtKey > 255)
        return 0;
    BYTE k = g_syncKeys[virtKey];
    return (SHORT)(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int virtKey) {
    if (virtKey < 0 || virtKey > 255)
        return 0;
    return (SHORT)((g_keys[virtKey] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(LPBYTE keyState) {
    if (!keyState)
        return FALSE;
    std::memcpy(keyState, g_syncKeys, sizeof(g_syncKeys));
    return TRUE;
}

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    switch (mapType) {
    case MAPVK_VK_TO_VSC:
        return ScanFromVk((int)code);
    case MAPVK_VSC_TO_VK_EX:
        return VkFromScan(code & 0xFF, (code & 0xFF00) == 0xE000);
    case MAPVK_VSC_TO_VK: {
        // Without the side distinction: the generic modifier codes.
        UINT vk = VkFromScan(code & 0xFF, (code & 0xFF00) == 0xE000);
        if (vk == VK_LSHIFT || vk == VK_RSHIFT)
            return VK_SHIFT;
        if (vk == VK_LCONTROL || vk == VK_RCONTROL)
            return VK_CONTROL;
        if (vk == VK_LMENU || vk == VK_RMENU)
            return VK_MENU;
        return vk;
    }
    case MAPVK_VK_TO_CHAR:
        if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || code == VK_SPACE)
            return code;
        return 0;
    default:
        return 0;
    }
}

// --- Accelerators
// -------------------------------------------------------------------------------------------

namespace {

struct AccelTable {
    std::vector<ACCEL> entries;
};

std::map<UINT, std::vector<ACCEL>> g_accelResources;
std::vector<AccelTable*> g_accelTables;

AccelTable* AccelFromHandle(HACCEL h) {
    for (AccelTable* t : g_accelTables)
        if ((HACCEL)t == h)
            return t;
    return nullptr;
}

} // namespace

HACCEL CreateAcceleratorTableA(LPACCEL accel, int count) {
    if (!accel || count <= 0)
        return nullptr;
    auto* t = new AccelTable;
    t->entries.assign(accel, accel + count);
    g_accelTables.push_back(t);
    return (HACCEL)t;
}

HACCEL CreateAcceleratorTableW(LPACCEL accel, int count) {
    return CreateAcceleratorTableA(accel, count);
}

BOOL DestroyAcceleratorTable(HACCEL accel) {
    AccelTable* t = AccelFromHandle(accel);
    if (!t)
        return FALSE;
    g_accelTables.erase(std::remove(g_accelTables.begin(), g_accelTables.end(), t), g_accelTables.end());
    delete t;
    return TRUE;
}

void RegisterAcceleratorResource(UINT resourceId, const ACCEL* accel, int count) {
    g_accelResources[resourceId].assign(accel, accel + std::max(count, 0));
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR resourceName) {
    if (!IS_INTRESOURCE(resourceName))
        return nullptr;
    auto it = g_accelResources.find((UINT)(ULONG_PTR)resourceName);
    if (it == g_accelResources.end() || it->second.empty())
        return nullptr;
    return CreateAcceleratorTableA(it->second.data(), (int)it->second.size());
}

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR resourceName) {
    return LoadAcceleratorsA(instance, (LPCSTR)resourceName);
}

int TranslateAcceleratorA(HWND hwnd, HACCEL accel, LPMSG msg) {
    AccelTable* t = AccelFromHandle(accel);
    if (!t || !msg || !hwnd)
        return 0;
    bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool charMsg = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !charMsg)
        return 0;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0 || (msg->lParam & ((LPARAM)1 << 29)) != 0;
    for (const ACCEL& a : t->entries) {
        if (a.fVirt & FVIRTKEY) {
            if (!keyDown || a.key != (WORD)msg->wParam)
                continue;
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        } else {
            if (!charMsg || a.key != (WORD)msg->wParam)
                continue;
            if (((a.fVirt & FALT) != 0) != alt)
                continue;
        }
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

int TranslateAcceleratorW(HWND hwnd, HACCEL accel, LPMSG msg) {
    return TranslateAcceleratorA(hwnd, accel, msg);
}

// --- Raw input
// -----------------------------------------------------------------------------------------------

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size) {
    if (!devices || size != sizeof(RAWINPUTDEVICE))
        return FALSE;
    for (UINT i = 0; i < count; ++i) {
        if (devices[i].usUsagePage != 1)
            return FALSE;
        bool on = !(devices[i].dwFlags & RIDEV_REMOVE);
        if (devices[i].usUsage == 6)
            g_rawKeyboard = on;
        else if (devices[i].usUsage == 2)
            g_rawMouse = on;
        else
            return FALSE;
    }
    return TRUE;
}

UINT GetRawInputData(HRAWINPUT rawInput, UINT command, void* data, UINT* size, UINT headerSize) {
    uintptr_t serial = (uintptr_t)rawInput;
    if (command != RID_INPUT || !size || headerSize != sizeof(RAWINPUTHEADER) || serial == 0 ||
        g_rawSerials[serial % kRawRing] != serial)
        return (UINT)-1;
    const RAWINPUT& r = g_rawPackets[serial % kRawRing];
    UINT need = r.header.dwSize;
    if (!data) {
        *size = need;
        return 0;
    }
    if (*size < need)
        return (UINT)-1;
    std::memcpy(data, &r, need);
    return need;
}

BOOL SystemParametersInfoW(UINT action, UINT, void* value, UINT) {
    if (!value)
        return FALSE;
    // No system keyboard settings here: the shortest delay setting but one and the fastest rate.
    if (action == SPI_GETKEYBOARDDELAY) {
        *static_cast<int*>(value) = 1;
        return TRUE;
    }
    if (action == SPI_GETKEYBOARDSPEED) {
        *static_cast<DWORD*>(value) = 31;
        return TRUE;
    }
    return FALSE;
}

UINT MapVirtualKeyA(UINT code, UINT mapType) {
    return MapVirtualKeyW(code, mapType);
}

int GetKeyNameTextW(LONG lParam, WCHAR* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    UINT scan = (UINT)(lParam >> 16) & 0xFF;
    bool extended = (lParam >> 24) & 1;
    int sdl = SdlScancodeFromScan(scan, extended);
    const char* name = sdl ? SDL_GetScancodeName((SDL_Scancode)sdl) : "";
    std::u16string w = Utf8ToUtf16(name ? name : "");
    int n = (int)std::min<size_t>(w.size(), (size_t)size - 1);
    std::copy(w.begin(), w.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}
