#include "launcher/settings/PadControls.h"

#include "launcher/DialogUtilities.h"
#include "platform/win32/codepage.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"

#include <algorithm>
#include <cstring>

namespace launcher {

namespace {

using INTERNATIONAL::system_text;

std::vector<XInputPadEntry> g_xinput;
std::vector<DirectInputPadEntry> g_directInput;
int32_t g_fillGuard = 0;

// The guard of a fill, released on every way out.
struct FillGuard {
    FillGuard() { ++g_fillGuard; }
    ~FillGuard() { --g_fillGuard; }
};

struct FillContext {
    HWND combo = nullptr;
    LPARAM chosen = 0;
};

void AddPadItem(FillContext& context, LPARAM data, const std::u16string& text) {
    const std::u16string cut = text.substr(0, 1023);
    const int at = (int)SendMessageW(context.combo, CB_ADDSTRING, 0, (LPARAM)cut.c_str());
    if (at < 0)
        return;
    SendMessageW(context.combo, CB_SETITEMDATA, (WPARAM)at, data);
    if (data == context.chosen)
        SendMessageW(context.combo, CB_SETCURSEL, (WPARAM)at, 0);
}

struct EnumContext {
    IDirectInput8A* input = nullptr;
    std::vector<DirectInputPadEntry>* entries = nullptr;
};

BOOL EnumGameController(const DIDEVICEINSTANCEA* instance, void* data) {
    auto* context = static_cast<EnumContext*>(data);
    IDirectInputDevice8A* device = nullptr;
    if (SUCCEEDED(context->input->CreateDevice(instance->guidInstance, &device, nullptr)) && device) {
        DIPROPDWORD id{};
        id.diph.dwSize = sizeof id;
        id.diph.dwHeaderSize = sizeof id.diph;
        id.diph.dwObj = 0;
        id.diph.dwHow = DIPH_DEVICE;
        if (SUCCEEDED(device->GetProperty(DIPROP_JOYSTICKID, &id.diph)))
            context->entries->push_back({*instance, id.dwData});
    }
    if (device)
        device->Release();
    return DIENUM_CONTINUE;
}

} // namespace

PadSettings ReadPadSettings() {
    PadSettings s;
    DWORD enable = 1, state = 0;
    s.enabled = !RegReadValue(u"main", u"PadEnable", &enable, sizeof enable) || enable != 0;
    s.chosen = RegReadValue(u"main", u"PadState", &state, sizeof state) && state != 0 ? 1 : 0;
    return s;
}

PadChoice ReadPadIdentity(int32_t chosen) {
    PadChoice c;
    if (chosen < 1)
        return c;
    c.kind = 1;
    DWORD size = 0;
    if (RegReadValue(u"main", u"PadIdentity", c.identity, sizeof c.identity, &size)) {
        if (size == 4) {
            c.kind = 2;
            std::memcpy(&c.port, c.identity, 4);
        } else if (size == 16) {
            c.kind = 3;
        }
    }
    return c;
}

bool SetPadState(int32_t value) {
    if (value == 0 && !RegValueExists(u"main", u"PadState"))
        return true;
    return RegWriteDword((DWORD)value, u"main", u"PadState") != 0;
}

void FillPadModeCombo(HWND page) {
    {
        FillGuard guard;
        if (HWND mode = GetDlgItem(page, 1349)) {
            SendMessageW(mode, CB_RESETCONTENT, 0, 0);
            const uint32_t texts[2] = {INTERNATIONAL::SYSTEM_PAD_AUTOMATIC, INTERNATIONAL::SYSTEM_PAD_CHOOSE};
            for (int i = 0; i < 2; ++i) {
                const int at = (int)SendMessageW(mode, CB_ADDSTRING, 0, (LPARAM)system_text.get(texts[i]));
                SendMessageW(mode, CB_SETITEMDATA, (WPARAM)at, i);
            }
            FitComboDropWidth(mode);
        }
    }
    FillPadControls(page);
}

void FillPadControls(HWND page) {
    if (g_fillGuard != 0)
        return;
    FillGuard guard;
    const PadSettings settings = ReadPadSettings();
    CheckDlgButton(page, 1283, settings.enabled ? BST_CHECKED : BST_UNCHECKED);
    if (HWND mode = GetDlgItem(page, 1349)) {
        EnableWindow(mode, settings.enabled ? TRUE : FALSE);
        const LPARAM want = settings.chosen >= 1 ? 1 : 0;
        for (int i = 0, n = (int)SendMessageW(mode, CB_GETCOUNT, 0, 0); i < n; ++i)
            if (SendMessageW(mode, CB_GETITEMDATA, (WPARAM)i, 0) == want) {
                SendMessageW(mode, CB_SETCURSEL, (WPARAM)i, 0);
                break;
            }
    }
    HWND device = GetDlgItem(page, 1343);
    if (device) {
        EnableWindow(device, FALSE);
        SendMessageW(device, CB_RESETCONTENT, 0, 0);
    }
    if (!settings.enabled || settings.chosen < 1)
        return;
    const PadChoice choice = ReadPadIdentity(settings.chosen);
    // "PadState" is 0 while the lists are built: a run that ends now starts with the automatic choice.
    SetPadState(0);

    std::vector<XInputPadEntry> xinput;
    for (DWORD port = 0; port < 4; ++port) {
        XINPUT_CAPABILITIES caps{};
        const DWORD result = XInputGetCapabilities(port, XINPUT_FLAG_GAMEPAD, &caps);
        if (result == ERROR_SUCCESS || result == ERROR_DEVICE_NOT_CONNECTED)
            xinput.push_back({caps, (int32_t)port, result == ERROR_SUCCESS});
    }
    g_xinput = std::move(xinput);

    std::vector<DirectInputPadEntry> controllers;
    IDirectInput8A* input = nullptr;
    if (SUCCEEDED(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, (void**)&input, nullptr)) &&
        input) {
        EnumContext context{input, &controllers};
        input->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumGameController, &context, DIEDFL_ATTACHEDONLY);
        input->Release();
    }
    std::stable_sort(controllers.begin(), controllers.end(),
                     [](const DirectInputPadEntry& a, const DirectInputPadEntry& b) {
                         return a.joystickId < b.joystickId;
                     });
    g_directInput = std::move(controllers);

    FillContext context{device, 0};
    if (choice.kind == 2) {
        for (const XInputPadEntry& e : g_xinput)
            if (e.port == choice.port) {
                context.chosen = (LPARAM)&e;
                break;
            }
    } else if (choice.kind == 3) {
        for (const DirectInputPadEntry& e : g_directInput)
            if (std::memcmp(&e.instance.guidInstance, choice.identity, 16) == 0) {
                context.chosen = (LPARAM)&e;
                break;
            }
    }
    if (!device)
        return;
    for (const XInputPadEntry& e : g_xinput)
        AddPadItem(context, (LPARAM)&e,
                   INTERNATIONAL::format_local(
                       system_text.get(INTERNATIONAL::SYSTEM_PAD_PORT),
                       {(int64_t)(e.port + 1),
                        std::u16string_view(e.connected ? system_text.get(INTERNATIONAL::SYSTEM_PAD_CONNECTED)
                                                        : u"")}));
    for (const DirectInputPadEntry& e : g_directInput) {
        const char* name = e.instance.tszInstanceName;
        const int n = (int)strnlen(name, sizeof e.instance.tszInstanceName);
        std::u16string wide((size_t)std::max(0, MultiByteToWideChar(CP_ACP, 0, name, n, nullptr, 0)), u'\0');
        MultiByteToWideChar(CP_ACP, 0, name, n, wide.data(), (int)wide.size());
        AddPadItem(context, (LPARAM)&e, wide);
    }
    if (SendMessageW(device, CB_GETCURSEL, 0, 0) < 0)
        AddPadItem(context, 0, system_text.get(INTERNATIONAL::SYSTEM_PAD_PLEASE_CHOOSE));
    FitComboDropWidth(device);
    EnableWindow(device, TRUE);
    RegWriteDword(1, u"main", u"PadState");
}

const std::vector<XInputPadEntry>& XInputPads() {
    return g_xinput;
}

const std::vector<DirectInputPadEntry>& DirectInputPads() {
    return g_directInput;
}

const XInputPadEntry* FindXInputPad(LPARAM itemData) {
    for (const XInputPadEntry& e : g_xinput)
        if ((LPARAM)&e == itemData)
            return &e;
    return nullptr;
}

const DirectInputPadEntry* FindDirectInputPad(LPARAM itemData) {
    for (const DirectInputPadEntry& e : g_directInput)
        if ((LPARAM)&e == itemData)
            return &e;
    return nullptr;
}

HRESULT OpenStoredPad(DIApplication* input) {
    const PadSettings settings = ReadPadSettings();
    if (!settings.enabled)
        return S_FALSE;
    const PadChoice choice = ReadPadIdentity(settings.chosen);
    switch (choice.kind) {
    case 1:
        return input->SetPadDevice(nullptr, (DWORD)-1);
    case 2:
        return input->SetPadDevice(nullptr, (DWORD)choice.port);
    case 3: {
        GUID instance;
        std::memcpy(&instance, choice.identity, sizeof instance);
        return input->SetPadDevice(&instance, (DWORD)-1);
    }
    default: {
        HRESULT pad = input->SetPadDevice(nullptr, (DWORD)-1);
        if (FAILED(pad) || pad == S_FALSE)
            pad = input->SetPadDevice(nullptr, 0);
        return pad;
    }
    }
}

} // namespace launcher
