// The game-pad settings of the launcher's settings page: pads on or off, chosen automatically or by the
// player, the chosen device's identity, the two pad lists (XInput ports and DirectInput game controllers) and
// the page's pad controls; start-up opens the stored choice with the same readers.
#pragma once

#include "app/DIApplication.h"
#include "platform/dialog/dialog.h"
#include "platform/dinput/dinput.h"

#include <cstdint>
#include <vector>

namespace launcher {

struct PadSettings {
    bool enabled = true;
    int32_t chosen = 0; // 1: the player chooses one device
};

struct PadChoice {
    BYTE identity[16] = {};
    int32_t port = 0;
    // 0 automatic; 1 chosen without an identity; 2 an XInput port; 3 a DirectInput instance.
    int32_t kind = 0;
};

struct XInputPadEntry {
    XINPUT_CAPABILITIES caps{};
    int32_t port = 0;
    bool connected = false;
};

struct DirectInputPadEntry {
    DIDEVICEINSTANCEA instance{};
    DWORD joystickId = 0;
};

PadSettings ReadPadSettings();
PadChoice ReadPadIdentity(int32_t chosen);
// Writes "PadState"; a 0 where none is stored writes nothing. True when written or nothing had to be.
bool SetPadState(int32_t value);
// Fills the mode list 1349 ("automatic", "choose"), then the pad controls.
void FillPadModeCombo(HWND page);
// Sets 1283, 1349 and 1343 from the settings; with pads on and a device to choose, rebuilds both pad lists.
void FillPadControls(HWND page);

const std::vector<XInputPadEntry>& XInputPads();
const std::vector<DirectInputPadEntry>& DirectInputPads();
// The entry an item of the device list refers to (its item data), or null.
const XInputPadEntry* FindXInputPad(LPARAM itemData);
const DirectInputPadEntry* FindDirectInputPad(LPARAM itemData);

// Opens the pad the settings choose (none with pads off), as start-up does; the result of SetPadDevice.
HRESULT OpenStoredPad(DIApplication* input);

} // namespace launcher
