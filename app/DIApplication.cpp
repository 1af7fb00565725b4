#include "app/DIApplication.h"

#include "app/WndProc.h"
#include "qlib/HResult.h"
#include "qlib/LocalText.h"
#include "qlib/Lock.h"
#include "qlib/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

BYTE g_padReady = 0;

namespace {

DIApplication* g_input = nullptr;
CriticalSection& InputLock() {
    static CriticalSection lock;
    return lock;
}
// Key names: the "keyboard" group, then the built-in names.
std::u16string DefaultKeyText(UINT vk) {
    bool missing = false;
    INTERNATIONAL::local_keyboard.load();
    const WCHAR* t = INTERNATIONAL::local_keyboard.find(vk, &missing);
    if (!t || !*t)
        t = INTERNATIONAL::key_name_table.find(vk, &missing);
    return t ? std::u16string(t) : std::u16string();
}

std::u16string DefaultPadText(const char* group, int id) {
    const INTERNATIONAL::LocalTextRef& ref = std::strcmp(group, "pad_dinput") == 0
                                                 ? INTERNATIONAL::pad_dinput_text
                                                 : INTERNATIONAL::pad_xinput_text;
    const WCHAR* t = id >= 0 ? ref.get((uint32_t)id) : nullptr;
    return t ? std::u16string(t) : std::u16string();
}

KeyNameSource g_names{DefaultKeyText, DefaultPadText};

std::unordered_map<UINT, DWORD> g_vkTable;   // vk -> scan | flags << 16
std::unordered_map<DWORD, UINT> g_scanTable; // (flags & 6) << 16 | scan -> vk
bool g_tablesBuilt = false;

std::vector<BYTE> g_rawBuffer;

void DiApplicationLogFailure(const char* prefix, HRESULT hr) {
    quillon::log_print("%s: 0x%08X", prefix, (unsigned)hr);
}

bool IsMouseOrPadKey(UINT v) {
    return v == 1 || v == 2 || v == 4 || v == 5 || v == 6 || (v >= 0xC3 && v <= 0xDA);
}

void SetByte(BYTE& b, BYTE value, int32_t& changed) {
    if (b != value) {
        b = value;
        changed = 1;
    }
}

// Stamp rule: 0 up; pressed -> -(t + delay); held -> |stamp|, and a due repeat -> -(t + interval).
void Stamp(double& s, bool down, bool wasDown, double t, double delay, double interval) {
    if (!down) {
        s = 0;
        return;
    }
    if (!wasDown)
        s = -(t + delay);
    else
        s = std::fabs(s);
    if (s > 0 && s <= t)
        s = -(t + interval);
}

std::u16string Ascii(const char* s) {
    return std::u16string(s, s + std::strlen(s));
}

std::u16string Hex2(const char* prefix, UINT a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02X", prefix, a);
    return Ascii(buf);
}

// "^\s*(Left|Right)\s+(.+)$", case-insensitive: the name without its side word.
bool StripSideWord(const std::u16string& text, std::u16string* rest) {
    size_t i = 0;
    auto space = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C;
    };
    while (i < text.size() && space(text[i]))
        ++i;
    auto word = [&](const char* w) {
        size_t n = std::strlen(w);
        if (text.size() - i < n)
            return false;
        for (size_t k = 0; k < n; ++k) {
            char16_t c = text[i + k];
            if (c >= u'A' && c <= u'Z')
                c = (char16_t)(c - u'A' + u'a');
            if (c != (char16_t)w[k])
                return false;
        }
        return true;
    };
    size_t len = word("left") ? 4 : word("right") ? 5 : 0;
    if (!len)
        return false;
    i += len;
    size_t spaces = i;
    while (i < text.size() && space(text[i]))
        ++i;
    if (i == spaces || i >= text.size())
        return false;
    *rest = text.substr(i);
    return !rest->empty();
}

} // namespace

void SetKeyNameSource(const KeyNameSource& source) {
    g_names = source;
}

DIApplication* DIApplication::Get() {
    return g_input;
}

void reset_joystick_state(DIJOYSTATE2* state) {
    std::memset(state, 0, sizeof *state);
    for (DWORD& pov : state->rgdwPOV)
        pov = 0xFFFFFFFF;
}

void DIApplication::ClearPad(PadState& p) {
    std::memset(&p, 0, sizeof p);
    reset_joystick_state(&p.js);
}

HRESULT DIApplication::Initialize() {
    CriticalSectionLock lk(InputLock());
    Release();
    auto* d = new DIApplication;
    ClearPad(d->pad_state_);
    ClearPad(d->previousPad_);
    BuildKeyTables();
    g_input = d;
    HRESULT hr = DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                    (void**)&d->directInput_, nullptr);
    if (FAILED(hr)) {
        Release();
        DiApplicationLogFailure("DIApplication::Initialize", hr);
        return hr;
    }
    return hr;
}

void DIApplication::Release() {
    CriticalSectionLock lk(InputLock());
    DIApplication* d = g_input;
    if (!d)
        return;
    RAWINPUTDEVICE rid{1, 6, RIDEV_REMOVE, nullptr};
    RegisterRawInputDevices(&rid, 1, sizeof rid);
    delete d->keyboard_;
    rid.usUsage = 2;
    RegisterRawInputDevices(&rid, 1, sizeof rid);
    delete d->mouse_;
    if (d->pad_) {
        d->pad_->Unacquire();
        d->pad_->Release();
    }
    delete d->xinput_;
    if (d->directInput_)
        d->directInput_->Release();
    delete d;
    g_input = nullptr;
}

HRESULT DIApplication::SetMouseDevice() {
    CriticalSectionLock lk(InputLock());
    RAWINPUTDEVICE rid{1, 2, 0, nullptr};
    bool raw = RegisterRawInputDevices(&rid, 1, sizeof rid) != 0;
    if (!raw)
        quillon::log_print("%s: RawInput initialize error. 0x%08x", "DIApplication::SetMouseDevice",
                           (unsigned)HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
    delete mouse_;
    mouse_ = new MouseInput{};
    mouse_->raw = raw ? 1 : 0;
    swapButtons_ = GetSystemMetrics(SM_SWAPBUTTON);
    bool wheel = GetSystemMetrics(SM_MOUSEWHEELPRESENT) != 0;
    wheelStep_ = wheel ? 120 : 0;
    halfWheelStep_ = wheel ? 60 : 0;
    halfWheelStepMinusOne_ = wheel ? 59 : 0;
    return raw ? S_OK : S_FALSE;
}

HRESULT DIApplication::SetKeyboardDevice() {
    CriticalSectionLock lk(InputLock());
    RAWINPUTDEVICE rid{1, 6, 0, nullptr};
    bool raw = RegisterRawInputDevices(&rid, 1, sizeof rid) != 0;
    if (!raw)
        quillon::log_print("%s: RawInput initialize error. 0x%08x", "DIApplication::SetKeyboardDevice",
                           (unsigned)HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
    delete keyboard_;
    keyboard_ = new KeyboardInput{};
    keyboard_->raw = raw ? 1 : 0;
    int delay = 0;
    DWORD speed = 0;
    repeatDelay_ = SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0) ? (delay + 1) * 0.25 : 0.5;
    repeatInterval_ =
        SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &speed, 0) ? 1.2 / (speed * 27.5 / 31.0 + 2.5) : 0.04;
    return raw ? S_OK : S_FALSE;
}

void DIApplication::KeyEvent(UINT vk, UINT scan, bool e0, bool released, bool shortcut) {
    if (!keyboard_ || vk < 1 || vk > 254 || IsMouseOrPadKey(vk))
        return;
    if (vk == VK_RETURN || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        UINT t = ScanToVirtualKey(scan, e0 ? 2 : 0);
        if (t) {
            if (t > 255)
                return;
            vk = t;
        }
    }
    // Alt+Return belongs to the window (it switches the display mode); its Return is no press of the
    // game's, also when the key still goes down as the mode change ends.
    if (released)
        shortcutKeys_[vk] = 0;
    else if (shortcut)
        shortcutKeys_[vk] = 1;
    if (shortcutKeys_[vk])
        return;
    SetByte(keyboard_->keys[vk], released ? 0 : 0x80, changed_);
}

bool DIApplication::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INPUTLANGCHANGE:
        BuildKeyTables();
        return false;
    case WM_INPUT: {
        UINT size = 0;
        if (GetRawInputData((HRAWINPUT)lParam, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0)
            return false;
        if (g_rawBuffer.size() < size)
            g_rawBuffer.resize(size + 64);
        if (GetRawInputData((HRAWINPUT)lParam, RID_INPUT, g_rawBuffer.data(), &size,
                            sizeof(RAWINPUTHEADER)) == (UINT)-1)
            return true;
        RAWINPUT r;
        std::memcpy(&r, g_rawBuffer.data(), std::min<size_t>(size, sizeof r));
        if (r.header.dwType == RIM_TYPEMOUSE && size >= sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE) && mouse_ &&
            mouse_->raw) {
            mouse_->dx += r.data.mouse.lLastX;
            mouse_->dy += r.data.mouse.lLastY;
            static const USHORT pairs[5][2] = {
                {0x1, 0x2}, {0x4, 0x8}, {0x10, 0x20}, {0x40, 0x80}, {0x100, 0x200}};
            for (int b = 0; b < 5; ++b) {
                USHORT f = r.data.mouse.usButtonFlags;
                if (f & pairs[b][1])
                    SetByte(mouse_->buttons[b], 0, changed_);
                else if (f & pairs[b][0])
                    SetByte(mouse_->buttons[b], 0x80, changed_);
            }
            if (r.data.mouse.usButtonFlags & RI_MOUSE_WHEEL)
                mouse_->wheel += (SHORT)r.data.mouse.usButtonData;
        } else if (r.header.dwType == RIM_TYPEKEYBOARD &&
                   size >= sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD) && keyboard_ && keyboard_->raw) {
            KeyEvent(r.data.keyboard.VKey, r.data.keyboard.MakeCode, (r.data.keyboard.Flags & RI_KEY_E0) != 0,
                     (r.data.keyboard.Flags & RI_KEY_BREAK) != 0,
                     r.data.keyboard.VKey == VK_RETURN && r.data.keyboard.Message == WM_SYSKEYDOWN);
        }
        return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (keyboard_ && !keyboard_->raw)
            KeyEvent((UINT)wParam, (UINT)(lParam >> 16) & 0xFF, (lParam >> 24) & 1, msg == WM_KEYUP);
        return false;
    default:
        break;
    }
    if (!mouse_ || mouse_->raw)
        return false;
    auto button = [&](int index, bool down) { SetByte(mouse_->buttons[index], down ? 0x80 : 0, changed_); };
    switch (msg) {
    case WM_MOUSEMOVE: {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        int lx = mouse_->hasPosition ? GET_X_LPARAM(mouse_->lastPosition) : 0;
        int ly = mouse_->hasPosition ? GET_Y_LPARAM(mouse_->lastPosition) : 0;
        mouse_->dx += x - lx;
        mouse_->dy += y - ly;
        mouse_->lastPosition = (DWORD)lParam;
        mouse_->hasPosition = true;
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        button(swapButtons_ ? 1 : 0, msg == WM_LBUTTONDOWN);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        button(swapButtons_ ? 0 : 1, msg == WM_RBUTTONDOWN);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        button(2, msg == WM_MBUTTONDOWN);
        break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP: {
        int index = HIWORD(wParam) + 2;
        if (index >= 3 && index <= 4)
            button(index, msg == WM_XBUTTONDOWN);
        break;
    }
    case WM_MOUSEWHEEL:
        mouse_->wheel += GET_WHEEL_DELTA_WPARAM(wParam);
        break;
    default:
        break;
    }
    return false;
}

HRESULT DIApplication::Poll(DWORD) {
    CriticalSectionLock lk(InputLock());
    if (++pollCount_ == 0)
        pollCount_ = 1;
    bool inactive = window_ && GetActiveWindow() != window_;
    HRESULT hr = S_OK;
    if (inactive) {
        std::memcpy(previousKeys_, keys_, 256);
        std::memset(keys_, 0, 256);
        if (keyboard_)
            std::memset(keyboard_->keys, 0, 256);
        previousMouse_ = mouse_state_;
        mouse_state_ = MouseState{};
        if (mouse_) {
            mouse_->dx = mouse_->dy = mouse_->wheel = 0;
            std::memset(mouse_->buttons, 0, 8);
            mouse_->lastPosition = 0;
            mouse_->hasPosition = false;
        }
        if (xinput_) {
            xinput_->previous = xinput_->current;
            xinput_->current = XInputGamepadState{};
        }
        if (xinput_ || pad_) {
            previousPad_ = pad_state_;
            ClearPad(pad_state_);
        }
    } else {
        std::memcpy(previousKeys_, keys_, 256);
        if (keyboard_)
            std::memcpy(keys_, keyboard_->keys, 256);
        previousMouse_ = mouse_state_;
        if (mouse_) {
            mouse_state_.dx = mouse_->dx;
            mouse_state_.dy = mouse_->dy;
            mouse_state_.wheel = mouse_->wheel;
            std::memcpy(mouse_state_.buttons, mouse_->buttons, 8);
            mouse_->dx = mouse_->dy = mouse_->wheel = 0;
            if (swapButtons_)
                std::swap(mouse_state_.buttons[0], mouse_state_.buttons[1]);
        }
        hr = PollPad();
        if (FAILED(hr) && hr != E_ACCESSDENIED && hr != DIERR_UNPLUGGED) {
            DiApplicationLogFailure("DIApplication::Poll", hr);
            return hr;
        }
    }
    RepeatStamps();
    return hr;
}

HRESULT DIApplication::PollPad() {
    HRESULT result = S_OK;
    if (pad_) {
        previousPad_ = pad_state_;
        HRESULT hr = pad_->Poll();
        if (FAILED(hr))
            hr = pad_->Acquire();
        if (FAILED(hr)) {
            ClearPad(pad_state_);
            return hr;
        }
        pad_->Poll();
        DIJOYSTATE2 js;
        hr = pad_->GetDeviceState(sizeof js, &js);
        if (FAILED(hr)) {
            ClearPad(pad_state_);
            return hr;
        }
        pad_state_.js = js;
    } else if (xinput_) {
        xinput_->previous = xinput_->current;
        XINPUT_STATE st{};
        DWORD err = XInputGetState(xinput_->userIndex, &st);
        bool ok = err == ERROR_SUCCESS;
        XInputGamepadState& g = xinput_->current;
        if (ok) {
            const XINPUT_GAMEPAD& p = st.Gamepad;
            g.buttons = p.wButtons;
            g.leftTrigger = p.bLeftTrigger;
            g.rightTrigger = p.bRightTrigger;
            g.lx = p.sThumbLX;
            g.ly = p.sThumbLY;
            g.rx = p.sThumbRX;
            g.ry = p.sThumbRY;
            g.buttonWord =
                p.wButtons | (p.bLeftTrigger > 30 ? 0x10000u : 0) | (p.bRightTrigger > 30 ? 0x20000u : 0);
            bool l = p.wButtons & XINPUT_GAMEPAD_DPAD_LEFT, r = p.wButtons & XINPUT_GAMEPAD_DPAD_RIGHT;
            bool u = p.wButtons & XINPUT_GAMEPAD_DPAD_UP, d = p.wButtons & XINPUT_GAMEPAD_DPAD_DOWN;
            if (l || r || u || d) {
                int32_t px = (r ? 32767 : 0) + (l ? -32768 : 0);
                int32_t py = (u ? 32767 : 0) + (d ? -32768 : 0);
                MergeAxes(p.sThumbLX, p.sThumbLY, px, py, -32768, 32767, &g.combinedX, &g.combinedY);
            } else {
                g.combinedX = p.sThumbLX;
                g.combinedY = p.sThumbLY;
            }
        } else {
            g = XInputGamepadState{};
            result = err == ERROR_DEVICE_NOT_CONNECTED ? S_FALSE : HRESULT_FROM_WIN32(err);
        }
        previousPad_ = pad_state_;
        ClearPad(pad_state_);
        if (!ok)
            return result;
        DIJOYSTATE2& js = pad_state_.js;
        auto scaleX = [&](int v) -> LONG {
            return v < 0 ? -(LONG)((long long)v * rangeMin_ / 32768)
                         : (LONG)((long long)v * rangeMax_ / 32767);
        };
        auto scaleY = [&](int v) -> LONG {
            return v < 0 ? (LONG)((long long)v * rangeMax_ / -32768)
                         : (LONG)((long long)v * rangeMin_ / 32767);
        };
        js.lX = scaleX(g.lx);
        js.lRx = scaleX(g.rx);
        js.lY = scaleY(g.ly);
        js.lRy = scaleY(g.ry);
        int dz = (int)g.leftTrigger - (int)g.rightTrigger;
        js.lZ = dz > 0 ? (LONG)(dz * rangeMax_ / 255) : dz < 0 ? (LONG)(dz * rangeMin_ / -255) : 0;
        bool l = g.buttons & XINPUT_GAMEPAD_DPAD_LEFT, r = g.buttons & XINPUT_GAMEPAD_DPAD_RIGHT;
        bool u = g.buttons & XINPUT_GAMEPAD_DPAD_UP, d = g.buttons & XINPUT_GAMEPAD_DPAD_DOWN;
        if (l && r)
            l = r = false;
        if (u && d)
            u = d = false;
        static const DWORD pov[3][3] = {{31500, 0, 4500}, {27000, 0xFFFFFFFF, 9000}, {22500, 18000, 13500}};
        js.rgdwPOV[0] = pov[u ? 0 : d ? 2 : 1][l ? 0 : r ? 2 : 1];
        static const WORD bits[10] = {XINPUT_GAMEPAD_A,
                                      XINPUT_GAMEPAD_B,
                                      XINPUT_GAMEPAD_X,
                                      XINPUT_GAMEPAD_Y,
                                      XINPUT_GAMEPAD_LEFT_SHOULDER,
                                      XINPUT_GAMEPAD_RIGHT_SHOULDER,
                                      XINPUT_GAMEPAD_BACK,
                                      XINPUT_GAMEPAD_START,
                                      XINPUT_GAMEPAD_LEFT_THUMB,
                                      XINPUT_GAMEPAD_RIGHT_THUMB};
        for (int i = 0; i < 10; ++i)
            js.rgbButtons[i] = (g.buttons & bits[i]) ? 0x80 : 0;
    } else {
        return S_OK;
    }
    // Combined axes: the stick merged with the first POV.
    PadState& p = pad_state_;
    if (padCaps_.dwPOVs == 0 || (p.js.rgdwPOV[0] & 0xFFFF) == 0xFFFF) {
        p.povX = p.povY = 0;
        p.combinedX = p.js.lX;
        p.combinedY = p.js.lY;
    } else {
        double angle = ((double)p.js.rgdwPOV[0] / 100.0 + 270.0) * M_PI / 180.0;
        double cx = std::cos(angle), cy = std::sin(angle);
        p.povX = (int32_t)(cx >= 0 ? cx * rangeMax_ : cx * std::abs(rangeMin_));
        p.povY = (int32_t)(cy >= 0 ? cy * rangeMax_ : cy * std::abs(rangeMin_));
        MergeAxes(p.js.lX, p.js.lY, p.povX, p.povY, rangeMin_, rangeMax_, &p.combinedX, &p.combinedY);
    }
    return result;
}

void DIApplication::RepeatStamps() {
    double t = clock_;
    for (int i = 0; i < 256; ++i)
        Stamp(keyRepeat_[i], keys_[i] & 0x80, previousKeys_[i] & 0x80, t, repeatDelay_, repeatInterval_);
    for (int i = 0; i < 8; ++i)
        Stamp(mouseRepeat_[i], mouse_state_.buttons[i] & 0x80, previousMouse_.buttons[i] & 0x80, t,
              repeatDelay_, repeatInterval_);
    for (int i = 0; i < 128; ++i)
        Stamp(padRepeat_[i], pad_state_.js.rgbButtons[i] & 0x80, previousPad_.js.rgbButtons[i] & 0x80, t,
              repeatDelay_, repeatInterval_);
    if (xinput_)
        for (int i = 0; i < 32; ++i)
            Stamp(xinput_->repeat[i], (xinput_->current.buttonWord >> i) & 1,
                  (xinput_->previous.buttonWord >> i) & 1, t, repeatDelay_, repeatInterval_);
    int32_t th = threshold_;
    const PadState &c = pad_state_, &p = previousPad_;
    Stamp(stickRepeat_[0], c.combinedX < -th, p.combinedX < -th, t, repeatDelay_, repeatInterval_);
    Stamp(stickRepeat_[1], c.combinedX > th, p.combinedX > th, t, repeatDelay_, repeatInterval_);
    Stamp(stickRepeat_[2], c.combinedY < -th, p.combinedY < -th, t, repeatDelay_, repeatInterval_);
    Stamp(stickRepeat_[3], c.combinedY > th, p.combinedY > th, t, repeatDelay_, repeatInterval_);
}

HRESULT DIApplication::Refresh(bool clear) {
    {
        CriticalSectionLock lk(InputLock());
        if (mouse_) {
            mouse_->dx = mouse_->dy = mouse_->wheel = 0;
            static const int vks[5] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
            for (int i = 0; i < 8; ++i)
                SetByte(mouse_->buttons[i],
                        (!clear && i < 5 && (GetAsyncKeyState(vks[i]) & 0x8000)) ? 0x80 : 0, changed_);
        }
        if (keyboard_) {
            SetByte(keyboard_->keys[0], 0, changed_);
            for (int i = 1; i < 256; ++i) {
                const bool down = (GetAsyncKeyState(i) & 0x8000) != 0;
                if (!down)
                    shortcutKeys_[i] = 0; // let go where no release reached us
                SetByte(keyboard_->keys[i], (!clear && down && !shortcutKeys_[i]) ? 0x80 : 0, changed_);
            }
        }
    }
    return Poll(7);
}

bool DIApplication::IsKeyTrigger(UINT vk) const {
    return vk <= 255 && (keys_[vk] & 0x80) && !(previousKeys_[vk] & 0x80);
}

bool DIApplication::IsPadButtonTrigger(UINT button) const {
    return button <= 127 && (pad_state_.js.rgbButtons[button] & 0x80) &&
           !(previousPad_.js.rgbButtons[button] & 0x80);
}

DWORD DIApplication::GetPadFlags() const {
    return xinput_ ? (xinput_->current.buttonWord >> 16) & 3 : 0;
}

void poll_input_and_menu_button() {
    DIApplication* in = DIApplication::Get();
    if (!in)
        return;
    in->Poll(7);
    if (in->IsPadButtonTrigger(9))
        if (HWND main = GetMainWindow())
            PostMessageA(main, WM_COMMAND, 41020, 0);
}

HRESULT DIApplication::SetPadDevice(const GUID* instance, DWORD userIndex) {
    CriticalSectionLock lk(InputLock());
    padCaps_ = DIDEVCAPS{};
    padButtons_ = 0;
    if (pad_) {
        pad_->Unacquire();
        pad_->Release();
        pad_ = nullptr;
    }
    delete xinput_;
    xinput_ = nullptr;

    bool useXInput = userIndex < 4;
    DWORD xuser = userIndex;
    if (!instance && userIndex >= 4) {
        for (DWORD u = 0; u < 4 && !useXInput; ++u) {
            XINPUT_CAPABILITIES caps;
            if (XInputGetCapabilities(u, XINPUT_FLAG_GAMEPAD, &caps) == ERROR_SUCCESS) {
                useXInput = true;
                xuser = u;
            }
        }
    }
    if (useXInput) {
        xinput_ = new XInputPad{};
        xinput_->userIndex = xuser;
        XINPUT_CAPABILITIES caps;
        DWORD err = XInputGetCapabilities(xuser, XINPUT_FLAG_GAMEPAD, &caps);
        if (err == ERROR_SUCCESS || err == ERROR_DEVICE_NOT_CONNECTED) {
            padCaps_.dwSize = sizeof padCaps_;
            padCaps_.dwDevType = 0x215;
            padCaps_.dwAxes = 5;
            padCaps_.dwButtons = 10;
            padCaps_.dwPOVs = 1;
            padCaps_.dwFlags = err == ERROR_SUCCESS ? 1 : 0;
            padButtons_ = 10;
        }
        SetPadRange();
        return S_OK;
    }
    if (!directInput_)
        return E_FAIL;
    IDirectInputDevice8A* device = nullptr;
    if (instance) {
        HRESULT hr = directInput_->CreateDevice(*instance, &device, nullptr);
        if (FAILED(hr)) {
            DiApplicationLogFailure("DIApplication::SetPadDevice", hr);
            return hr;
        }
    } else {
        struct Ctx {
            IDirectInput8A* di;
            IDirectInputDevice8A* best;
            DWORD bestId;
        } ctx{directInput_, nullptr, 0xFFFFFFFF};
        directInput_->EnumDevices(
            DI8DEVCLASS_GAMECTRL,
            [](const DIDEVICEINSTANCEA* d, void* ref) -> BOOL {
                auto* c = static_cast<Ctx*>(ref);
                IDirectInputDevice8A* dev = nullptr;
                if (FAILED(c->di->CreateDevice(d->guidInstance, &dev, nullptr)))
                    return DIENUM_CONTINUE;
                DIPROPDWORD prop{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 0};
                if (FAILED(dev->GetProperty(DIPROP_JOYSTICKID, &prop.diph)) || prop.dwData >= c->bestId) {
                    dev->Release();
                    return DIENUM_CONTINUE;
                }
                if (c->best)
                    c->best->Release();
                c->best = dev;
                c->bestId = prop.dwData;
                return prop.dwData == 0 ? DIENUM_STOP : DIENUM_CONTINUE;
            },
            &ctx, DIEDFL_ATTACHEDONLY);
        device = ctx.best;
        if (!device)
            return S_FALSE;
    }
    HRESULT hr = device->SetDataFormat(&c_dfDIJoystick2);
    if (SUCCEEDED(hr))
        hr = device->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    DIDEVICEINSTANCEA info{};
    if (SUCCEEDED(hr))
        hr = device->GetDeviceInfo(&info);
    if (SUCCEEDED(hr)) {
        padCaps_.dwSize = sizeof padCaps_;
        hr = device->GetCapabilities(&padCaps_);
    }
    if (FAILED(hr)) {
        device->Release();
        DiApplicationLogFailure("DIApplication::SetPadDevice", hr);
        return hr;
    }
    padButtons_ = (int32_t)padCaps_.dwButtons;
    pad_ = device;
    HRESULT acquired;
    do
        acquired = pad_->Acquire();
    while (acquired == DIERR_INPUTLOST);
    if (FAILED(acquired) && acquired != E_ACCESSDENIED)
        DiApplicationLogFailure("DIApplication::SetAcquire", acquired);
    SetPadRange();
    return acquired;
}

HRESULT DIApplication::SetPadRange() {
    CriticalSectionLock lk(InputLock());
    if (xinput_) {
        rangeMin_ = -1000;
        rangeMax_ = 1000;
        return S_OK;
    }
    if (!pad_)
        return E_FAIL;
    struct Ctx {
        IDirectInputDevice8A* dev;
        LONG lo, hi;
        HRESULT hr;
    } ctx{pad_, -1000, 1000, S_OK};
    auto setAll = [](Ctx& c) {
        c.dev->EnumObjects(
            [](const DIDEVICEOBJECTINSTANCEA* o, void* ref) -> BOOL {
                auto* c = static_cast<Ctx*>(ref);
                DIPROPRANGE r{
                    {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), o->dwType, DIPH_BYID}, c->lo, c->hi};
                c->hr = c->dev->SetProperty(DIPROP_RANGE, &r.diph);
                if (FAILED(c->hr)) {
                    DiApplicationLogFailure("DIApplication::SetPadRange", c->hr);
                    return DIENUM_STOP;
                }
                return DIENUM_CONTINUE;
            },
            &c, DIDFT_AXIS);
    };
    setAll(ctx);
    if (FAILED(ctx.hr)) {
        HRESULT failed = ctx.hr;
        Ctx back{pad_, rangeMin_, rangeMax_, S_OK};
        setAll(back);
        return failed;
    }
    rangeMin_ = -1000;
    rangeMax_ = 1000;
    return S_OK;
}

HRESULT DIApplication::SetAcquire(DWORD mask, bool acquire) {
    CriticalSectionLock lk(InputLock());
    if (pad_ && (mask & 4)) {
        HRESULT hr;
        do
            hr = acquire ? pad_->Acquire() : pad_->Unacquire();
        while (hr == DIERR_INPUTLOST);
        if (FAILED(hr) && hr != E_ACCESSDENIED)
            DiApplicationLogFailure("DIApplication::SetAcquire", hr);
        return hr;
    }
    return S_OK;
}

void DIApplication::LogPad() const {
    const char* typeName = "unknown";
    if (xinput_) {
        quillon::log_print("Game Controller: XInput");
        quillon::log_print("  User index: %d", (int)xinput_->userIndex);
        typeName = "game pad";
    } else if (!pad_) {
        quillon::log_print("Game Controller: No devices.");
        return;
    } else {
        DIDEVICEINSTANCEA info{};
        pad_->GetDeviceInfo(&info);
        quillon::log_print("Game Controller: DirectInput");
        quillon::log_print("  Device name: %s(%s)", info.tszProductName, info.tszInstanceName);
        quillon::log_print("  Firmware Revision: %d", (int)padCaps_.dwFirmwareRevision);
        quillon::log_print("  Hardware Revision: %d", (int)padCaps_.dwHardwareRevision);
        quillon::log_print("  Driver Version: %d", (int)padCaps_.dwFFDriverVersion);
        static const char* names[] = {"mouse",          "keyboard",
                                      "joystick",       "game pad",
                                      "steering type",  "for Flight Simulator",
                                      "for 1st person", "unknown",
                                      "screen pointer", "remote control device",
                                      "supplemental"};
        BYTE type = padCaps_.dwDevType & 0xFF;
        if (type >= 0x12 && type <= 0x1C)
            typeName = names[type - 0x12];
    }
    quillon::log_print("  Device Type: %s (0x%02x, sub:0x%02x)", typeName,
                       (unsigned)(padCaps_.dwDevType & 0xFF), (unsigned)((padCaps_.dwDevType >> 8) & 0xFF));
    quillon::log_print("  Axes: %d", (int)padCaps_.dwAxes);
    quillon::log_print("  Buttons: %d", (int)padCaps_.dwButtons);
    quillon::log_print("  POVs: %d", (int)padCaps_.dwPOVs);
}

void DIApplication::BuildKeyTables() {
    for (UINT s = 0; s < 256; ++s) {
        for (UINT prefix : {0xE0u, 0u}) {
            UINT v = MapVirtualKeyA(prefix << 8 | s, MAPVK_VSC_TO_VK_EX);
            if (v == 0 || v == 0xFF || IsMouseOrPadKey(v))
                continue;
            DWORD flags = prefix ? 2 : 0;
            if (v == VK_RETURN && prefix)
                v = VK_NUMPAD_ENTER;
            g_vkTable.emplace(v, s | flags << 16);
            g_scanTable.emplace(flags << 16 | s, v);
        }
    }
    g_tablesBuilt = true;
}

UINT DIApplication::ScanToVirtualKey(UINT scan, UINT flags) {
    if (!g_tablesBuilt) {
        CriticalSectionLock lk(InputLock());
        BuildKeyTables();
    }
    auto it = g_scanTable.find((flags & 6) << 16 | scan);
    return it == g_scanTable.end() ? 0 : it->second;
}

KeyInfo DIApplication::GetKeyInfo(LONG code) {
    KeyInfo k{};
    bool extended = (code >> 24) & 1;
    UINT scan = (UINT)(code >> 16) & 0xFF;
    k.prefix = extended ? 0xE0 : 0;
    k.vk = MapVirtualKeyA(scan | (extended ? 0xE000 : 0),
                          ((code >> 25) & 1) ? MAPVK_VSC_TO_VK : MAPVK_VSC_TO_VK_EX);
    k.scanWord = scan | (extended ? 0x20000 : 0);
    return k;
}

std::u16string DIApplication::GetKeyName(LONG code, UINT vk) {
    KeyInfo info = GetKeyInfo(code);
    if (vk == 0)
        vk = info.vk;
    if (g_names.keyText) {
        std::u16string t = g_names.keyText(vk);
        if (!t.empty())
            return t;
    }
    WCHAR buf[256];
    int n = GetKeyNameTextW(code, buf, 256);
    if (n <= 0) {
        if (vk)
            return Hex2("Vk", vk);
        if (info.scanWord & 0xFFFF) {
            char s[24];
            std::snprintf(s, sizeof s, "Sc%02X.%02X", (unsigned)(info.scanWord & 0xFF),
                          (unsigned)info.prefix);
            return Ascii(s);
        }
        return u"";
    }
    std::u16string text(buf, (size_t)n);
    switch (vk) {
    case VK_LWIN:
    case VK_RWIN:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU: {
        std::u16string rest;
        if (StripSideWord(text, &rest))
            return rest;
        return text;
    }
    default:
        return text;
    }
}

std::u16string DIApplication::GetVirtualKeyName(UINT vk) {
    if (vk == VK_SHIFT)
        vk = VK_LSHIFT;
    else if (vk == VK_CONTROL)
        vk = VK_LCONTROL;
    else if (vk == VK_MENU)
        vk = VK_LMENU;
    if (!g_tablesBuilt) {
        CriticalSectionLock lk(InputLock());
        BuildKeyTables();
    }
    LONG code = 0;
    auto it = g_vkTable.find(vk);
    if (it != g_vkTable.end()) {
        DWORD scan = it->second & 0xFFFF;
        if ((it->second >> 16) & 2)
            scan |= 0x100;
        code = (LONG)(scan << 16);
    }
    return GetKeyName(code, vk);
}

std::u16string DIApplication::GetPadButtonName(int button, int style) const {
    if (button == -1)
        return u"";
    const char* group = nullptr;
    if (style == 0)
        group = (pad_ && !xinput_) ? "pad_dinput" : "pad_xinput";
    else if (style == 1)
        group = "pad_dinput";
    else if (style == 2)
        group = "pad_xinput";
    if (group && g_names.padText) {
        std::u16string t = g_names.padText(group, button);
        if (!t.empty())
            return t;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", button);
    return Ascii(buf);
}

WPARAM GetMouseKeyFlags() {
    WPARAM f = 0;
    if (GetKeyState(VK_LBUTTON) & 0x8000)
        f |= 1;
    if (GetKeyState(VK_RBUTTON) & 0x8000)
        f |= 2;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        f |= 4;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        f |= 8;
    if (GetKeyState(VK_MBUTTON) & 0x8000)
        f |= 16;
    if (GetKeyState(VK_XBUTTON1) & 0x8000)
        f |= 32;
    if (GetKeyState(VK_XBUTTON2) & 0x8000)
        f |= 64;
    return f;
}

uint32_t quillon::input_info::twin_key(uint32_t code) {
    switch (code & 0xFF) {
    case VK_LWIN:
        return VK_RWIN;
    case VK_RWIN:
        return VK_LWIN;
    case VK_LSHIFT:
        return VK_RSHIFT;
    case VK_RSHIFT:
        return VK_LSHIFT;
    case VK_LCONTROL:
        return VK_RCONTROL;
    case VK_RCONTROL:
        return VK_LCONTROL;
    case VK_LMENU:
        return VK_RMENU;
    case VK_RMENU:
        return VK_LMENU;
    default:
        return 0;
    }
}

void fold_right_modifier_key(BYTE* out, UINT vk) {
    switch (vk) {
    case VK_RWIN:
        *out = VK_LWIN;
        break;
    case VK_RSHIFT:
        *out = VK_LSHIFT;
        break;
    case VK_RCONTROL:
        *out = VK_LCONTROL;
        break;
    case VK_RMENU:
        *out = VK_LMENU;
        break;
    default:
        *out = (BYTE)vk;
        break;
    }
}

void MergeAxes(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t minimum, int32_t maximum, int32_t* outX,
               int32_t* outY) {
    auto deflected = [&](int32_t v) { return v < 0 ? v < minimum / 3 : v > maximum / 3; };
    auto merge = [&](int32_t a, int32_t b) {
        int32_t r;
        if (deflected(a) && deflected(b))
            r = (int32_t)(((int64_t)a + b) / 2);
        else if (deflected(a))
            r = a;
        else
            r = b;
        return std::clamp(r, minimum, maximum);
    };
    *outX = merge(x, x2);
    *outY = merge(y, y2);
}
