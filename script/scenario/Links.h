// Links: scene sprites or layers the player picks on the picture itself. The script declares them
// (_setlink) and starts a selection (_startlink); the player hovers them with the mouse, steps between them
// with the arrow keys, the pad or the wheel, chooses one with a click or Enter, or cancels. While a selection
// runs the top script label waits (scriptBusy). Window thread only.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CSprite;

namespace scenario {

struct ScenarioLink {
    std::u16string name; // the scene object (sprite or layer)
    int32_t code = 0;    // "Code" when chosen; links of one code are hovered and chosen together
    // Sprite animations by state: 0 normal, 1 hovered, 2 chosen, 3 entering hover, 4 leaving it.
    std::map<int32_t, std::string> animations;
};

extern std::vector<ScenarioLink> links;
extern int32_t linksActive;
extern BYTE linkCancelable;
// Set with linkCancelable when a selection starts: Escape and Space do not cancel until they (and pad
// button 1) have been released once.
extern BYTE linkCancelLatch;
extern int32_t hoveredLink;
// The link a cancel chooses; empty = a cancel chooses nothing.
extern std::u16string linkCancelTarget;
// Wheel movement not yet turned into key presses.
extern int32_t linkWheelSum;

void HoverLinks(int index);
void UnhoverLinks();
// Removes every link (hover and unhover end callbacks of their sprites are dropped first).
void ClearLinks();
// Ends the selection with link `index`, or with a cancel when it is negative.
void SelectLink(int index);
// The scenario player's share of WM_MOUSEMOVE, WM_KEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN and
// WM_MOUSEWHEEL: 0 consumed, 1 for a key it does not handle.
int LinkMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// After a sprite moved: when a link names its object, hovering is judged anew (a mouse move is sent).
void NotifyLinkedSpriteMoved(CSprite* sprite);
// Removes the links and puts the selection state back to its start (shut-down).
void ResetLinkState();

// The pointer in client coordinates while the main window is active, else (0x80000000, 0x80000000); and
// messages to the main window. Tests replace them; empty members restore the defaults.
struct LinkSystem {
    std::function<POINT()> pointer;
    std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)> post;
    std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)> send;
    // Whether the pointer is a virtual cursor the pad moves; the input layer has none (false).
    std::function<bool()> virtualCursorMode;
};
void SetLinkSystem(LinkSystem system);
POINT LinkPointer();
bool LinkVirtualCursorMode();
// Puts the system cursor on a client point and resets the virtual cursor.
void PutCursorOnClientPoint(POINT point);

// Fills the scenario hooks the player's update and window procedure reach the links through.
void InstallLinks();

} // namespace scenario
