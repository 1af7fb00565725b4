// The "other" tab of the settings sheet: the cursor's automatic movement and speed, explanation balloons,
// the cursor picture, the screen disguise kinds, texture filters, pausing, scenario effects, the picture
// cache and the battle options. Filters apply at once with a redraw; the rest is written when the page goes.
#pragma once

#include "platform/dialog/dialog.h"

#include <cstdint>

namespace launcher {

INT_PTR CALLBACK OtherSettingsPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The page's private message: wParam 1204 or 1207 refreshes that label and its slider.
constexpr UINT kRefreshOtherLabel = WM_USER + 24;

void FillBattleOptions(HWND page);
void WriteBattleOptions(HWND page);

// The filter numbers a device offers for minification (or magnification): point, linear, then the
// anisotropic ×2 to ×16 its maximum anisotropy reaches.
struct FilterCaps {
    uint32_t textureFilterCaps = 0;
    uint32_t maxAnisotropy = 0;
};
int OfferedFilters(const FilterCaps& caps, bool magnification, int* numbers);

} // namespace launcher
