// The voice tab of the settings sheet: each character's voice on or off and its volume (set in a small
// slider dialog that previews one of the character's lines), the gender switches and the option that stops
// the voice when the message advances.
#pragma once

#include "platform/dialog/dialog.h"

#include <cstdint>

namespace launcher {

INT_PTR CALLBACK VoiceSettingsPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// What the volume dialog works on: the row, its on flag and the volume it changes.
struct VoiceVolumeParam {
    HWND page = nullptr;
    int row = 0;
    bool on = true;
    int32_t volume = 100;
};
INT_PTR CALLBACK VoiceVolumeDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows a row's state on the page: its box (label, enabled by its gender, checked while on) and its volume
// button ("%d %").
void RefreshVoiceRow(HWND page, int row, bool maleOn, bool femaleOn);
// The "male" and "female" switches of section "voice" (1 when absent).
void ReadVoiceGroupSwitches(bool* maleOn, bool* femaleOn);

} // namespace launcher
