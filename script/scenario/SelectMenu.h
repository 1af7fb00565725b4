// The choice menu: a frame menu with one row per answer, made and filled by the scripts' _select and
// _param, placed relative to the message window, and what an answer does: the script variables "Result"
// and "Code", the answer list of the save, the choice history, the backlog and the interface sound.
#pragma once

#include "platform/windows.h"
#include "ui/framemenu/FrameMenu.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

// A frame menu whose answers may also be chosen by their own keys.
class CSelectMenu : public CMenu {
  public:
    struct AnswerKey {
        int32_t item = 0;   // negative: the cursor's item
        BYTE lastState = 0; // the key's keyboard state at the last check
    };
    ~CSelectMenu() override;

    // Per virtual-key code; null until the first key is added.
    std::unique_ptr<std::map<BYTE, AnswerKey>> keys;
};

namespace scenario {

struct MenuPosition {
    float x = 0.5f, y = 0.5f;
};

// The menu being filled by _select and _param (null once _select has handed it to the frame menus).
extern CSelectMenu* choiceMenu;
extern int32_t choiceCancelable;
extern int32_t choiceId;
// A global script function called with (row, item data) whenever the choice cursor moves; empty = none.
extern std::string choiceCursorHook;
// Fractions of the interface rectangle and the frame colour for the next choice menu.
extern MenuPosition menuPosition;
extern DWORD menuColour;
// The position each open choice menu was made with.
extern std::map<const CMenu*, MenuPosition> menuPositions;

// A new choice menu, or null when the frame menus refuse it.
CSelectMenu* CreateChoiceMenu();
// Sizes and places choiceMenu between the top of the interface and the message window.
void PlaceChoiceMenu();
// The choice menu's frame-menu callback.
int ChoiceMenuCallback(CMenu* menu, int code, intptr_t argument, void* user);

// The keyboard the answer keys are read from (by default GetKeyboardState while the main window is in
// front); false when it cannot be read. Tests replace it; an empty function restores the default.
using KeyboardSource = std::function<bool(BYTE keys[256], bool* mainWindowInFront)>;
void SetChoiceKeyboardSource(KeyboardSource source);

} // namespace scenario
