// Small helpers every launcher and settings dialog uses: hint balloons on controls, pages moved out of the
// tab control that made them, drop-down lists as wide as their widest item, the message-window colour from
// hue, saturation and value, and control fonts kept for their release.
#pragma once

#include "platform/dialog/dialog.h"

#include <cstdint>
#include <vector>

// The message-window colour as the setting "WndColorHSV" holds it.
struct HsvColour {
    int32_t hue = 0; // degrees, 0 to 359
    int32_t saturation = 0;
    int32_t value = 0;
    int32_t alpha = 0;
};

// 0xAARRGGBB of a colour (integer arithmetic; alpha shifted into the top byte as it stands).
uint32_t HsvToArgb(const HsvColour& colour);

// Gives a control a hint balloon: its procedure becomes HintWindowProc, which shows the text after
// "BalloonTime" ms while the pointer rests on the control ("BalloonEnable"). Returns the previous procedure,
// or null when nothing was attached (no procedure, or a hint already there: the first text stays).
WNDPROC AttachHintText(HWND control, const WCHAR* text);
LRESULT CALLBACK HintWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The tooltip window of a control's hint while it is up, else null (tests).
HWND HintTooltipOf(HWND control);

// Moves a page made inside a tab control to the dialog that holds the tab control, keeping its place on
// the screen. Returns the theme call's result, 0 here (there is no theme library to ask).
LRESULT ReparentSettingsPage(HWND page);

// Widens a combo box's drop-down list to its widest item plus a scroll bar, never narrower than it is.
// Returns the resulting width, or the item count when the box is empty or cannot be asked.
int FitComboDropWidth(HWND combo);

// The fonts given to controls, kept so they can be taken back and released.
class FontKeeper {
  public:
    FontKeeper() = default;
    FontKeeper(const FontKeeper&) = delete;
    FontKeeper& operator=(const FontKeeper&) = delete;
    ~FontKeeper();
    // Takes a control's font back (the control returns to its dialog's font) and deletes it.
    void Release(HWND control);
    void ReleaseAll();
    HFONT FontOf(HWND control) const;

  private:
    friend HFONT SetControlFont(FontKeeper& keeper, HWND control, const LOGFONTW& font, int height);
    struct Entry {
        HWND control;
        HFONT font;
    };
    std::vector<Entry> entries_;
};

// Keeps a slider and its number edit on one value: the new value clamped to 0..maximum moves the slider and
// rewrites the edit where they differ (an edit reading 0 is rewritten only for a value other than 0), and is
// stored. Returns whether the value changed.
bool SyncSliderAndEdit(HWND dialog, int slider, int edit, int32_t* value, int32_t newValue, int32_t maximum);

// Gives a control a new font of the logical font at a height in pixels scaled for the control's display;
// any font the keeper held for the control before is released. Returns the font, or null.
HFONT SetControlFont(FontKeeper& keeper, HWND control, const LOGFONTW& font, int height);
