// Pads on SDL2: game controllers answer as XInput users 0-3, other joysticks as DirectInput game controllers.
#include "platform/dinput/dinput.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/comobject.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

struct DIDATAFORMAT {
    DWORD size;
};
const DIDATAFORMAT c_dfDIJoystick2{sizeof(DIJOYSTATE2)};
const GUID IID_IDirectInput8A{0xBF798031, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

namespace {

std::recursive_mutex g_padLock;
bool g_started = false;
std::array<SDL_GameController*, XUSER_MAX_COUNT> g_users{};

bool StartPads() {
    if (g_started)
        return true;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    g_started = true;
    return true;
}

// Drops detached controllers and gives newly attached ones a user slot (their player index when free).
void RefreshUsers() {
    if (!StartPads())
        return;
    SDL_JoystickUpdate();
    for (auto& c : g_users) {
        if (c && !SDL_GameControllerGetAttached(c)) {
            SDL_GameControllerClose(c);
            c = nullptr;
        }
    }
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
        if (!SDL_IsGameController(i))
            continue;
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        bool open = false;
        for (auto* c : g_users)
            open |= c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
        if (open)
            continue;
        int slot = SDL_JoystickGetDevicePlayerIndex(i);
        if (slot < 0 || slot >= XUSER_MAX_COUNT || g_users[(size_t)slot]) {
            slot = -1;
            for (int k = 0; k < XUSER_MAX_COUNT && slot < 0; ++k)
                if (!g_users[(size_t)k])
                    slot = k;
        }
        if (slot < 0)
            break;
        g_users[(size_t)slot] = SDL_GameControllerOpen(i);
    }
}

SHORT Stick(Sint16 v) {
    return v;
}
SHORT StickUp(Sint16 v) {
    return v == -32768 ? 32767 : (SHORT)-v;
}
BYTE Trigger(Sint16 v) {
    return (BYTE)(std::max<int>(v, 0) * 255 / 32767);
}

GUID GuidFromSdl(const SDL_JoystickGUID& g) {
    GUID out;
    const Uint8* b = g.data;
    out.Data1 = le_u32(b);
    out.Data2 = le_u16(b + 4);
    out.Data3 = le_u16(b + 6);
    std::memcpy(out.Data4, b + 8, 8);
    return out;
}

// A device's instance identifier: the model's GUID folded with the device path, so two identical pads on
// different ports are told apart (the same pad may still change identity when it is plugged elsewhere).
GUID InstanceGuid(int deviceIndex) {
    GUID id = GuidFromSdl(SDL_JoystickGetDeviceGUID(deviceIndex));
    const char* path = SDL_JoystickPathForIndex(deviceIndex);
    if (!path || !*path)
        return id;
    uint64_t hash = 1469598103934665603ull;
    for (const char* p = path; *p; ++p)
        hash = (hash ^ (unsigned char)*p) * 1099511628211ull;
    for (int i = 0; i < 8; ++i)
        id.Data4[i] ^= (BYTE)(hash >> (8 * i));
    return id;
}

// A joystick that is not a game controller, as a DirectInput device.
class JoystickDevice final : public ComObject<IDirectInputDevice8A> {
  public:
    JoystickDevice(SDL_Joystick* j, int deviceIndex)
        : joystick_(j), index_(deviceIndex), instance_(InstanceGuid(deviceIndex)) {
        ranges_.fill({0, 65535});
    }
    ~JoystickDevice() {
        std::lock_guard<std::recursive_mutex> lk(g_padLock);
        SDL_JoystickClose(joystick_);
    }
    HRESULT GetCapabilities(DIDEVCAPS* caps) override {
        if (!caps)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> lk(g_padLock);
        DWORD size = caps->dwSize;
        *caps = DIDEVCAPS{};
        caps->dwSize = size;
        caps->dwFlags = SDL_JoystickGetAttached(joystick_) ? DIDC_ATTACHED : 0;
        caps->dwDevType = DI8DEVTYPE_JOYSTICK | (1 << 8);
        caps->dwAxes = (DWORD)std::min(SDL_JoystickNumAxes(joystick_), 6);
        caps->dwButtons = (DWORD)std::min(SDL_JoystickNumButtons(joystick_), 128);
        caps->dwPOVs = (DWORD)std::min(SDL_JoystickNumHats(joystick_), 4);
        caps->dwFirmwareRevision = SDL_JoystickGetFirmwareVersion(joystick_);
        caps->dwHardwareRevision = SDL_JoystickGetProductVersion(joystick_);
        return S_OK;
    }
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* ref, DWORD flags) override {
        if (!callback)
            return E_INVALIDARG;
        if (!(flags & DIDFT_AXIS))
            return S_OK;
        int axes = std::min(SDL_JoystickNumAxes(joystick_), 6);
        for (int i = 0; i < axes; ++i) {
            DIDEVICEOBJECTINSTANCEA obj{};
            obj.dwSize = sizeof obj;
            obj.dwOfs = (DWORD)(i * 4);
            obj.dwType = DIDFT_AXIS | ((DWORD)i << 8);
            std::snprintf(obj.tszName, sizeof obj.tszName, "Axis %d", i);
            if (callback(&obj, ref) == DIENUM_STOP)
                break;
        }
        return S_OK;
    }
    HRESULT GetProperty(const GUID* prop, DIPROPHEADER* header) override {
        if (!header)
            return E_POINTER;
        if (prop == DIPROP_JOYSTICKID) {
            reinterpret_cast<DIPROPDWORD*>(header)->dwData = (DWORD)index_;
            return S_OK;
        }
        if (prop == DIPROP_RANGE) {
            int axis = AxisOf(header);
            if (axis < 0)
                return E_INVALIDARG;
            auto* r = reinterpret_cast<DIPROPRANGE*>(header);
            r->lMin = ranges_[(size_t)axis].first;
            r->lMax = ranges_[(size_t)axis].second;
            return S_OK;
        }
        return E_NOTIMPL;
    }
    HRESULT SetProperty(const GUID* prop, const DIPROPHEADER* header) override {
        if (!header || prop != DIPROP_RANGE)
            return E_NOTIMPL;
        auto* r = reinterpret_cast<const DIPROPRANGE*>(header);
        if (r->lMin >= r->lMax)
            return E_INVALIDARG;
        if (header->dwHow == DIPH_DEVICE) {
            ranges_.fill({r->lMin, r->lMax});
            return S_OK;
        }
        int axis = AxisOf(header);
        if (axis < 0)
            return E_INVALIDARG;
        ranges_[(size_t)axis] = {r->lMin, r->lMax};
        return S_OK;
    }
    HRESULT Acquire() override {
        acquired_ = true;
        return S_OK;
    }
    HRESULT Unacquire() override {
        bool was = acquired_;
        acquired_ = false;
        return was ? S_OK : S_FALSE;
    }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (!data || size != sizeof(DIJOYSTATE2))
            return E_INVALIDARG;
        if (!acquired_)
            return DIERR_NOTACQUIRED;
        std::lock_guard<std::recursive_mutex> lk(g_padLock);
        if (!SDL_JoystickGetAttached(joystick_))
            return DIERR_UNPLUGGED;
        DIJOYSTATE2 st{};
        LONG* axes[6] = {&st.lX, &st.lY, &st.lZ, &st.lRx, &st.lRy, &st.lRz};
        for (int i = 0; i < std::min(SDL_JoystickNumAxes(joystick_), 6); ++i) {
            long v = SDL_JoystickGetAxis(joystick_, i) + 32768L; // 0 .. 65535
            auto [lo, hi] = ranges_[(size_t)i];
            *axes[i] = (LONG)(lo + (long long)v * (hi - lo) / 65535);
        }
        for (int i = 0; i < 4; ++i)
            st.rgdwPOV[i] = 0xFFFFFFFF;
        for (int i = 0; i < std::min(SDL_JoystickNumHats(joystick_), 4); ++i)
            st.rgdwPOV[i] = HatToPov(SDL_JoystickGetHat(joystick_, i));
        for (int i = 0; i < std::min(SDL_JoystickNumButtons(joystick_), 128); ++i)
            st.rgbButtons[i] = SDL_JoystickGetButton(joystick_, i) ? 0x80 : 0;
        std::memcpy(data, &st, sizeof st);
        return S_OK;
    }
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        return format && format->size == sizeof(DIJOYSTATE2) ? S_OK : E_INVALIDARG;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return S_OK; }
    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* info) override {
        if (!info)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> lk(g_padLock);
        info->guidInstance = instance_;
        info->guidProduct = GuidFromSdl(SDL_JoystickGetGUID(joystick_));
        info->dwDevType = DI8DEVTYPE_JOYSTICK | (1 << 8);
        const char* name = SDL_JoystickName(joystick_);
        std::snprintf(info->tszInstanceName, sizeof info->tszInstanceName, "%s", name ? name : "");
        std::snprintf(info->tszProductName, sizeof info->tszProductName, "%s", name ? name : "");
        return S_OK;
    }
    HRESULT Poll() override {
        if (!acquired_)
            return DIERR_NOTACQUIRED;
        std::lock_guard<std::recursive_mutex> lk(g_padLock);
        SDL_JoystickUpdate();
        return SDL_JoystickGetAttached(joystick_) ? S_OK : DIERR_UNPLUGGED;
    }

  private:
    static DWORD HatToPov(Uint8 hat) {
        switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return 0xFFFFFFFF;
        }
    }
    int AxisOf(const DIPROPHEADER* header) const {
        if (header->dwHow != DIPH_BYID)
            return -1;
        int axis = (int)((header->dwObj >> 8) & 0xFF);
        return axis < 6 ? axis : -1;
    }

    SDL_Joystick* joystick_;
    int index_;
    GUID instance_;
    std::array<std::pair<LONG, LONG>, 6> ranges_;
    bool acquired_ = false;
};

class DirectInput final : public ComObject<IDirectInput8A, IID_IDirectInput8A> {
  public:
    HRESULT CreateDevice(const GUID& instance, IDirectInputDevice8A** device, IUnknown*) override {
        if (!device)
            return E_POINTER;
        *device = nullptr;
        std::lock_guard<std::recursive_mutex> lk(g_padLock);
        if (!StartPads())
            return E_FAIL;
        for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
            if (SDL_IsGameController(i) || InstanceGuid(i) != instance)
                continue;
            SDL_Joystick* j = SDL_JoystickOpen(i);
            if (!j)
                return E_FAIL;
            *device = new JoystickDevice(j, i);
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT EnumDevices(DWORD devClass, LPDIENUMDEVICESCALLBACKA callback, void* ref, DWORD) override {
        if (!callback)
            return E_INVALIDARG;
        if (devClass != DI8DEVCLASS_GAMECTRL)
            return S_OK;
        std::vector<DIDEVICEINSTANCEA> found;
        {
            std::lock_guard<std::recursive_mutex> lk(g_padLock);
            if (!StartPads())
                return S_OK;
            SDL_JoystickUpdate();
            for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
                if (SDL_IsGameController(i))
                    continue;
                DIDEVICEINSTANCEA d{};
                d.dwSize = sizeof d;
                d.guidInstance = InstanceGuid(i);
                d.guidProduct = GuidFromSdl(SDL_JoystickGetDeviceGUID(i));
                d.dwDevType = DI8DEVTYPE_JOYSTICK | (1 << 8);
                const char* name = SDL_JoystickNameForIndex(i);
                std::snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "%s", name ? name : "");
                std::snprintf(d.tszProductName, sizeof d.tszProductName, "%s", name ? name : "");
                found.push_back(d);
            }
        }
        for (const auto& d : found)
            if (callback(&d, ref) == DIENUM_STOP)
                break;
        return S_OK;
    }

  private:
};

} // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, const GUID& iid, void** out, IUnknown*) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION || iid != IID_IDirectInput8A)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lk(g_padLock);
    if (!StartPads())
        return E_FAIL;
    *out = static_cast<IDirectInput8A*>(new DirectInput);
    return S_OK;
}

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    if (!state || userIndex >= XUSER_MAX_COUNT)
        return ERROR_BAD_ARGUMENTS;
    std::lock_guard<std::recursive_mutex> lk(g_padLock);
    RefreshUsers();
    SDL_GameController* c = g_users[userIndex];
    if (!c)
        return ERROR_DEVICE_NOT_CONNECTED;
    static DWORD packet = 0;
    XINPUT_GAMEPAD g{};
    struct Map {
        SDL_GameControllerButton b;
        WORD bit;
    } const map[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    };
    for (const Map& m : map)
        if (SDL_GameControllerGetButton(c, m.b))
            g.wButtons |= m.bit;
    g.bLeftTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    g.bRightTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    g.sThumbLX = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
    g.sThumbLY = StickUp(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    g.sThumbRX = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
    g.sThumbRY = StickUp(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    state->dwPacketNumber = ++packet;
    state->Gamepad = g;
    return ERROR_SUCCESS;
}

DWORD XInputGetCapabilities(DWORD userIndex, DWORD, XINPUT_CAPABILITIES* caps) {
    if (!caps || userIndex >= XUSER_MAX_COUNT)
        return ERROR_BAD_ARGUMENTS;
    std::lock_guard<std::recursive_mutex> lk(g_padLock);
    RefreshUsers();
    if (!g_users[userIndex])
        return ERROR_DEVICE_NOT_CONNECTED;
    *caps = XINPUT_CAPABILITIES{};
    caps->Type = XINPUT_DEVTYPE_GAMEPAD;
    caps->SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
    return ERROR_SUCCESS;
}
