// The desktop module: the parts of the platform built on GTK, the notification-area indicator and libsecret
// (the dialogs' drawing, text measuring, the font chooser, the tray icon, the secret store). It is a shared
// module beside the program, loaded the first time one of them is used, so a start that needs none of them
// neither maps nor starts those libraries. Not for game code.
#pragma once

#include "platform/dialog/DialogInternal.h"
#include "platform/user/Menu.h"
#include "platform/user/UserInternal.h"
#include "platform/user/shellapi.h"
#include "platform/win32/codepage.h"

#include <cstdint>
#include <string>

namespace platform::dialog {

// What the module offers the program.
struct DesktopApi {
    uint32_t size = sizeof(DesktopApi); // a module from another build of the program is refused
    // The GTK view, once GTK could start on the display; null otherwise.
    View* (*view)() = nullptr;
    SIZE (*measureText)(const LOGFONTW* font, const std::u16string& text) = nullptr;
    BOOL (*chooseFont)(CHOOSEFONTW* choose, FontChooserFilter filter, void* filterData) = nullptr;
    BOOL (*notifyIcon)(DWORD message, NOTIFYICONDATAW* data) = nullptr;
    void (*setNotifyIconMenu)(HWND hwnd, UINT id, HMENU menu) = nullptr;
    bool (*notifyIconHostPresent)() = nullptr;
    // The desktop's secret store (see platform/secret).
    bool (*secretReachable)() = nullptr;
    bool (*secretStore)(const std::string& product, const std::string& user,
                        const std::string& secret) = nullptr;
    bool (*secretLookup)(const std::string& product, const std::string& user, std::string* secret) = nullptr;
    bool (*secretErase)(const std::string& product, const std::string& user) = nullptr;
};

// The program's functions the module calls: it links none of the program, so they come as this table.
struct DesktopHost {
    uint32_t size = sizeof(DesktopHost);
    decltype(&::PeekMessageW) peekMessageW;
    decltype(&::PostMessageW) postMessageW;
    decltype(&::SendMessageW) sendMessageW;
    decltype(&::PostQuitMessage) postQuitMessage;
    decltype(&::TranslateMessage) translateMessage;
    decltype(&::DispatchMessageW) dispatchMessageW;
    decltype(&::MultiByteToWideChar) multiByteToWideChar;
    decltype(&::GetDC) getDC;
    decltype(&::ReleaseDC) releaseDC;
    decltype(&::GetObjectW) getObjectW;
    decltype(&::GetCurrentObject) getCurrentObject;
    decltype(&::GetTextColor) getTextColor;
    decltype(&::LoadMenuW) loadMenuW;
    decltype(&::DestroyMenu) destroyMenu;
    decltype(&::GetMenuItemView) getMenuItemView;
    decltype(&platform::user::AddEventPoller) addEventPoller;
    decltype(&platform::user::RemoveEventPoller) removeEventPoller;
    decltype(&platform::user::DrawIconPixels) drawIconPixels;
    decltype(&platform::user::PresetMenuChoice) presetMenuChoice;
    decltype(&platform::dialog::Find) find;
    decltype(&platform::dialog::RootDialog) rootDialog;
    decltype(&platform::dialog::ClientOrigin) clientOrigin;
    decltype(&platform::dialog::Changed) changed;
    decltype(&platform::dialog::FindBitmap) findBitmap;
    decltype(&platform::dialog::DialogFace) dialogFace;
    decltype(&platform::dialog::StripMnemonics) stripMnemonics;
    decltype(&platform::dialog::Automation) automation;
    decltype(&platform::dialog::AutomationShowsWindows) automationShowsWindows;
    decltype(&platform::dialog::UserClick) userClick;
    decltype(&platform::dialog::UserSelect) userSelect;
    decltype(&platform::dialog::UserSetText) userSetText;
    decltype(&platform::dialog::UserLeave) userLeave;
    decltype(&platform::dialog::UserSlide) userSlide;
    decltype(&platform::dialog::UserDropDown) userDropDown;
    decltype(&platform::dialog::UserKey) userKey;
    decltype(&platform::dialog::UserClose) userClose;
    decltype(&::FontFamilyScalable) fontFamilyScalable;
};

// The module's one exported function: it keeps the host's table and answers its own, or null.
using DesktopOpen = const DesktopApi* (*)(const DesktopHost* host);
constexpr const char* kDesktopOpen = "velmorra_desktop_open";
// The module's file, in the program's folder.
constexpr const char* kDesktopModule = "velmorra_desktop.so";

// The module's functions, loaded on the first call; null when it cannot be loaded (logged once).
const DesktopApi* Desktop();
// The module's functions only when they are loaded already; null otherwise.
const DesktopApi* DesktopIfLoaded();
// Tests load the module from another file (null: the program's own again). A file once loaded stays loaded.
void UseDesktopModuleForTesting(const char* path);

} // namespace platform::dialog
