// Input on the frame buttons: when the frame takes input, which buttons may be used, what each does, the
// pointer moved over the bar by direction keys, and a mouse press that acts only when released over the same
// button.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <functional>

namespace scenario {

extern int32_t pressedFrameButton; // 8 = none

bool IsFrameButtonUsable(int button);
// Sets each button's enabled byte from IsFrameButtonUsable, refreshing the changed ones.
void RefreshFrameButtons();
// The button under the point (8 for none); sets the hover states on the way.
int HitTestFrameButtons(POINT point, bool force, bool ignoreUsable);
void HoverFrameButtonsAtCursor();
// Runs a button's action; false (with the refusal sound) when refused.
bool PressFrameButton(int button, bool activate);
bool ToggleBacklogByKey();
bool PointBesideFrameButton(POINT* out, POINT point);
bool MovePointerBesideFrameButton(POINT point, bool& inClient);
// One frame of frame-button input; `consumed` is the frame's block.
void HandleFrameInput(bool& consumed, POINT pointer, double dt, bool& inClient);

} // namespace scenario
