// The small questions of a page's reveal and wait (does skipping apply, did the wheel ask for the next page,
// is text revealed glyph by glyph, have all glyph events fired, where does the text end) and the enter
// cursor after the page, which doubles as the indicator of the automatic and skip modes.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <memory>

class D3DFont;
class IScenarioSprite;

namespace scenario {

extern std::unique_ptr<IScenarioSprite> enterCursor;
// Bit 0: creation was attempted for the current frame build; bit 1: visible.
extern uint32_t enterCursorFlags;
extern bool enterCursorShown, enterCursorFollowsText, enterCursorPlain;
extern POINT textCursor;

bool IsSkipHeld();
bool IsWheelAdvance();
bool IsTextRevealGradual();
bool AreGlyphEventsDone();
void ClearGlyphEvents();
void RecordTextCursor(int x, int y, D3DFont* font, int count);
POINT GetTextEndPosition();

void UpdateModeIndicator();
void ModeIndicatorOn();
void ModeIndicatorOff();

bool CreateEnterCursor();
void DestroyEnterCursor();
void SetEnterCursorVisible(bool visible);
// Places and draws the enter cursor (the glyph "▼" without a sprite).
void UpdateEnterCursor();

} // namespace scenario
