// The program's command ids (the low word of WM_COMMAND): the items of the main menu and its full-screen
// copy, the accelerators, and the commands posted to the main window. Every command number lives here.
#pragma once

#include "platform/windows.h"

enum CommandId : UINT {
    // File menu: the save slots (load items first..last, save items first..last) and the quick items.
    CMD_LOAD_SLOT_FIRST = 40200,
    CMD_LOAD_SLOT_LAST = 40310,
    CMD_SAVE_SLOT_FIRST = 40400,
    CMD_SAVE_SLOT_LAST = 40499,
    CMD_QUICK_LOAD = 41000,
    CMD_QUICK_SAVE = 41001,
    CMD_RETURN_TO_TITLE = 41002,
    CMD_EXIT = 41003, // Alt+F4
    CMD_RESTART = 41036,

    // View menu.
    CMD_DISPLAY_MODE = 41004,    // Alt+Enter: window or full screen
    CMD_SCREENSHOT = 41005,      // F12
    CMD_SCREENSHOT_POST = 41006, // Ctrl+F12: screenshot, then the posting dialog
    CMD_CAPTURE_JPEG = 41007,
    CMD_CAPTURE_PNG = 41008,
    CMD_CAPTURE_BMP = 41009,
    CMD_SCREENSHOT_FOLDER = 41010,
    CMD_FRAME_RATE = 41016,   // Shift+I
    CMD_DISGUISE = 41027,     // F1
    CMD_DISGUISE_OFF = 41032, // as CMD_DISGUISE, only while a disguise is active

    // Game menu.
    CMD_FAST_FORWARD = 41017, // F3
    CMD_AUTO_MODE = 41018,    // F4
    CMD_BACKLOG = 41019,      // F5
    CMD_SYSTEM_MENU = 41020,  // F6

    // Settings menu: the whole sheet and its pages, each command opening the sheet at the page it names.
    CMD_SETTINGS = 41050,
    CMD_SETTINGS_SYSTEM = 41011,  // F7: the system environment
    CMD_SETTINGS_SOUND = 41012,   // F8
    CMD_SETTINGS_MESSAGE = 41013, // F9
    CMD_SETTINGS_OTHER = 41014,   // F10
    CMD_SETTINGS_VOICE = 41015,   // F11
    CMD_SETTINGS_SHEET = 41051,   // the sheet at its first page; not on the menu

    // Help menu: web pages, mail and the version dialog.
    CMD_HOME_PAGE = 41021,
    CMD_PRODUCT_PAGE = 41022,
    CMD_APPEND = 41023,
    CMD_MANUAL = 41024,
    CMD_STORE_PAGE = 41025,
    CMD_SUPPORT_MAIL = 41026,
    CMD_UPDATES = 41028,
    CMD_VERSION = 41029,
    CMD_COMMUNITY = 41037,
    CMD_STORE_PAGE_2 = 41038,
    CMD_STORE_PAGE_3 = 41039,
    CMD_STORE_PAGE_4 = 41040,

    // The window's menu as a pop-up (lParam tells whether the menu key asked) and its "back" item.
    CMD_MENU = 41041,
    CMD_MENU_BACK = 41042,

    // Battle texts shown or hidden.
    CMD_BATTLE_TEXT = 1337,
};

// The high word of a save-slot command's wParam that fixes its direction.
constexpr WORD kSaveLoadDirectionLoad = 0x7F00;
constexpr WORD kSaveLoadDirectionSave = 0x7F01;
