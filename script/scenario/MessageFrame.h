// The frame of the message windows and the bar of eight frame buttons cut from the same sprite file: their
// build, states and animations, measuring on screen, the side of the screen the bar sits on and its slide.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <memory>

class IScenarioSprite;

namespace scenario {

enum FrameButton : int32_t { SKIP, AUTO, LOG, MENU, SAVE, QSAVE, LOAD, QLOAD, kNoButton = 8 };
enum FrameButtonState : int32_t { ENABLE = 0, OVER = 1, DOWN = 2, HELD = 3 };

extern std::unique_ptr<IScenarioSprite> frameButtons[8];
extern int32_t frameButtonState[8];
extern BYTE frameButtonEnabled[8];
extern double frameShowRatio;
// The y choice menus keep above while the frame is active.
extern int32_t choiceBottom;

// Builds the current window's frame when it has none; false when it gets no frame.
bool BuildMessageFrame();
void RefreshFrameButton(int button);
// False for a button above 7, a state above 3 or an unchanged state.
bool SetFrameButtonState(int button, int state);
bool GetFrameButtonRect(RECT* out, int button, bool keepOnFailure);
RECT GetFrameButtonArea(bool keepOnFailure);
// -2 left, -1 right, 1 top, 2 bottom edge; 0 when unknown.
int GetFrameSide();
void PlaceFrameButtons();
// Slides the bar in while the pointer is near it (auto-hide option), out otherwise; 0.2 s for a full slide.
void UpdateFrameSlide(POINT pointer, double dt);
// Whether the frame takes input: the current window shows a waiting page, nothing fades, no backlog.
bool IsFrameActive();
// Forgets the measured rectangles, the area, the side and the reveal zone.
void ResetFrameCaches();
// Deletes the button sprites.
void ReleaseFrameButtons();

// The interface rectangle and scale, the screen size.
RECT InterfaceRect();
double InterfaceScale();
int ScreenWidth();
int ScreenHeight();

} // namespace scenario
