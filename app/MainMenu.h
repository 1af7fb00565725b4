// The main menu of the window (one resource per interface family), its fix-up, the full-screen copy shown
// as a pop-up, and the state rules applied when one of its pop-ups opens.
#pragma once

#include "platform/windows.h"

#include <map>

// Menu resources of the interface families 0 to 3.
constexpr UINT kMainMenuResources[4] = {178, 151, 205, 232};

// Registers the four main menus as menu resources (idempotent).
void RegisterMainMenuResources();
// Deletes the items the program does not offer and names the two web-link items after the maker and the
// product.
void FixUpMenu(HMENU menu);
// Loads and fixes up the main menu of the family (0 to 3; others count as 0). Null when it is missing.
HMENU LoadMainMenu(int family);

// The window's main menu, loaded once for the current interface family.
HMENU MainMenu();
// Makes the full-screen menu when it does not exist yet: the pop-up "Menu" holding a fixed-up copy of the
// main menu followed by a separator and the "back" item CMD_MENU_BACK.
void EnsureFullScreenMenu();
// The copy shown as a context menu in full screen, or null before it is made.
HMENU FullScreenMenu();
// Frees both menus (shut-down and tests).
void ReleaseMainMenus();

// What the menu state rules look at.
struct MenuStateInput {
    bool windowed = true;
    bool disguiseActive = false;
    bool canToggleDisguise = false;
    bool fastForwardOn = false;
    bool autoModeOn = false;
    DWORD captureFormat = 3;
    bool saveLoadFree = true;
    bool loadAllowed = true;
    bool saveAllowed = true;
    bool returnToTitleAllowed = true;
    bool systemMenuOpen = false;
    bool quickSaveExists = false;
    bool quitConfirmationOpen = false;
    bool scriptOnTop = false;
    bool backlogBlocked = false;
    int backlogCount = 0;
    bool canOpenSystemMenu = false;
    bool scenarioAllowsModes = true;
    bool menusAllHidden = true;
    bool postingReady = false; // "ConnectNetwork" 1, a user account stored and the posting service there
};

// Pseudo ids of the File menu's load and save sub-menus (the sub-menus holding the first load and save
// slots).
constexpr UINT kLoadSubMenuItem = 0x10001;
constexpr UINT kSaveSubMenuItem = 0x10002;

struct MenuStateResult {
    // Every item of the opening pop-up first becomes enabled (false: disabled and greyed).
    bool enableAllFirst = true;
    std::map<UINT, bool> enabled; // by command id, applied after the pop-up's items, in id order
    std::map<UINT, bool> checked;
    std::u16string fullScreenText; // the text of CMD_DISPLAY_MODE
};

MenuStateResult ComputeMenuState(const MenuStateInput& in);
// Applies the rules to the opening pop-up and, by command id, to the whole menu it belongs to.
void ApplyMenuState(HMENU whole, HMENU popup, const MenuStateResult& result);
