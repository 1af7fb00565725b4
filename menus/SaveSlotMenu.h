// The save slots in the main window's menus (File, Load and Save lists: date, time and title of every slot,
// or the empty-slot text, the newest marked) and the save and load requests their commands make.
#pragma once

#include "platform/windows.h"

#include <string>

namespace menus {

// Updates the slot items of the File popup's Load and Save lists; null uses the popup of the last call.
void ScanSaveSlots(HMENU fileMenu);
// Replaces every default-marked item of the menu's sub-menus by a plain item with the same id.
void ClearDefaultMenuItems(HMENU menu);
void UpdateSlotMenuItems(HMENU menu, int slot, bool isNewest);
// "date time title" of a slot holding a save, else the empty-slot text.
std::u16string SlotMenuText(int slot);
// A popup of the main menu opens: the File popup, or one of its slot lists, gets fresh slot items.
void OnMenuPopup(HMENU whole, HMENU popup);

// A save (40400 + slot) or load (40200 + slot) command: saving over an occupied slot asks first.
void RequestSlotSaveLoad(int command);

} // namespace menus
