// The message tab of the settings sheet: the message window's background density, the display speed with a
// live sample, automatic advance, the fast-forward, ruby, read-colour and button options, and the message
// font; and the reading of the stored message font that start-up shares.
#pragma once

#include "platform/dialog/dialog.h"

#include <cstdint>

namespace launcher {

INT_PTR CALLBACK MessageSettingsPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Reads "MessageFont" into the scenario player's message font: a 92-byte record keeps its face and weight
// (height and width 0) with the rendering mode by weight and face; any other size, or none, gives the
// language's default message font. The message windows then make their font again.
void LoadMessageFont();

// The automatic-advance row of a speed unit: the first whose unit is not above it, else the unit 60 row,
// else the middle one.
int FindAutoSpeedIndex(int32_t unit);

// Seconds per character of a display speed step (steps above 12 count as 12; 0 shows all at once).
double SampleSecondsPerCharacter(uint32_t speed);

// The speed sample: how many graphemes show after some seconds more.
class MessageSample {
  public:
    void Reset() {
        shown_ = 0;
        elapsed_ = 0;
    }
    // Adds the seconds; returns the graphemes shown of `total` at `perCharacter` seconds each (a whole text
    // stays 0.5 s, then the sample begins again from none).
    int Advance(double seconds, double perCharacter, int total);
    int Shown() const { return shown_; }

  private:
    int shown_ = 0;
    double elapsed_ = 0;
};

// The player's choice in the font dialog: italic, underline and strike-out go; the language's default face
// at its weight deletes "MessageFont", anything else stores the record; then LoadMessageFont.
void ApplyChosenMessageFont(LOGFONTW font);
// Whether the font dialog offers a face: no slanted styles and no vertical ("@") faces.
bool MessageFontFaceAllowed(const char* family, bool slanted);

} // namespace launcher
