// The bodies of the script commands that ask the player something: _setlink and _startlink (links on the
// picture), _select and _param (the choice menu and its items), _SetMenuPos and _SetMenuColor (the next
// choice menu's place and colour). While a saved game is replayed, _startlink and _select take their
// answers from the recorded list instead of asking. Window thread only.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scenario {

// The item _select puts the cursor on when no default is given (the "!" marker of _param); -1 for none.
extern int32_t rememberedCursor;

// _setlink: up to five animation names, taken as states 0.. up to the first empty one.
void SetLinkCommand(const std::u16string& spriteName, int32_t code,
                    const std::vector<std::string>& animations);
void StartLinkCommand(bool cancelable, const std::u16string& target, const std::u16string& cancelTarget);
// _select: up to fifteen texts; a first text starting with "$" names the cursor hook instead.
void SelectCommand(int32_t choice, bool cancelable, int32_t defaultCursor,
                   const std::vector<std::u16string>& texts);
// _param: one item with its marker prefixes; an empty text (or one that is only markers) closes the menu.
void ParamCommand(const std::u16string& text, int32_t data);
// Destroys choiceMenu when it is still open.
void DestroyChoiceMenu();
void SetMenuPosCommand(float x, float y);
void SetMenuColorCommand(DWORD colour);

// Removes every link and forgets the choice being filled: the selection state, choiceMenu, the remembered
// cursor and the cursor hook go back to their start (the game's shut-down; every menu is destroyed there).
void ResetChoicesAndLinks();
// Fills the scenario hooks of the links (called once at start-up).
void InstallChoicesAndLinks();

} // namespace scenario
