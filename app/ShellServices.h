// What the main window and its procedure ask of the rest of the program (the screen disguise, input, the
// frame-window menus, the scenario player, the system menus, sounds, screenshots and the settings dialogs).
// Every operation has the answer of a program in which that service is absent; start-up installs the real
// services and tests install recording fakes.
#pragma once

#include "platform/windows.h"

#include <functional>

class IShellServices {
  public:
    virtual ~IShellServices() = default;

    // Screen disguise.
    virtual bool DisguiseActive() { return false; }
    // 0 when the disguise consumed the message.
    virtual LRESULT DisguiseFilter(HWND, UINT, WPARAM, LPARAM) { return 1; }
    // 1 ignore the close, 2 ask as without a disguise, other values close at once.
    virtual int DisguiseCloseDecision() { return 2; }
    // The show command to use when the window is deactivated; offered the default.
    virtual int DisguiseShowCommand(int offered) { return offered; }
    virtual void DisguiseSizeChanged() {}
    virtual bool CanToggleDisguise() { return false; }
    virtual void ToggleDisguise() {}
    virtual int DisguiseTypeFullScreen() { return 2; }

    // Input (true when the input layer exists).
    virtual bool InputExists() { return false; }
    // 1 when the input consumed the message; may change the message's parameters.
    virtual bool InputHandleMessage(HWND, UINT*, WPARAM*, LPARAM*) { return false; }
    virtual void InputRefresh(bool clear) { (void)clear; }
    virtual void InputSetAcquire(int mask, bool acquire) { (void)mask, (void)acquire; }

    // Frame-window menus: 0 when they consumed the message.
    virtual LRESULT MenusHandleMessage(UINT, WPARAM, LPARAM) { return 1; }
    virtual bool MenusAllHidden() { return true; }

    // Scenario player.
    virtual void ToggleFastForward() {}
    virtual void ToggleAutoMode() {}
    virtual void OpenBacklog() {}
    virtual bool FastForwardOn() { return false; }
    virtual bool AutoModeOn() { return false; }
    virtual bool SystemMenuKeyAllowed() { return true; }
    virtual bool LoadAllowed() { return true; }
    virtual bool SaveAllowed() { return true; }
    virtual bool ReturnToTitleAllowed() { return true; }
    virtual bool BacklogBlocked() { return false; }
    virtual int BacklogCount() { return 0; }
    virtual bool ScenarioAllowsModes() { return true; }
    virtual void DumpScenarioState() {}
    virtual void PauseVoices(bool paused) { (void)paused; }
    virtual void RestartGame() {}

    // Title, system menus and saving.
    virtual void RequestSaveLoad(int command, int direction, int quick) {
        (void)command, (void)direction, (void)quick;
    }
    virtual void ConfirmReturnToTitle() {}
    virtual void ConfirmQuit() {}
    virtual bool OpenSystemMenu() { return false; }
    virtual bool SystemMenuOpen() { return false; }
    virtual bool IsQuitConfirmationOpen() { return false; }
    virtual bool CanOpenSystemMenu() { return false; }
    virtual bool IsSaveLoadFree() { return true; }
    virtual bool QuickSaveExists() { return false; }

    // Sounds of the menus (the name of a sound in the sound folder).
    virtual void PlayMenuSound(const char* name) { (void)name; }
    // Music, looping sounds and voices follow the pause state.
    virtual void PauseSound(bool paused) { (void)paused; }

    // Screenshots: true when one was saved; the file name is returned through `path`.
    virtual bool SaveScreenshot(char16_t* path, size_t capacity) {
        (void)path, (void)capacity;
        return false;
    }
    virtual void OpenScreenshotFolder() {}
    virtual bool PostingAvailable() { return false; }
    virtual void OpenPostingDialog(const char16_t* path) { (void)path; }
    virtual void ToggleFrameRateOverlay() {}

    // Cursor.
    virtual bool CursorHasPicture() { return false; }
    virtual bool HardwareCursor() { return false; }
    virtual void ShowHardwareCursor(bool show) { (void)show; }
    virtual void SetCursorType(int type) { (void)type; }

    // Settings, dialogs and web links.
    virtual void ShowSettingsSheet(int command) { (void)command; }
    virtual void ShowVersionDialog() {}
    virtual int ShowDisplayModeFailureDialog(bool windowFailed) {
        (void)windowFailed;
        return IDOK;
    }
    virtual void ShowTextInputDialog() {}
    virtual void ComposeSupportMail() {}
    virtual void OpenUrl(const char* url) { (void)url; }

    // Device.
    virtual bool DeviceExists() { return false; }
    virtual bool DeviceReady() { return false; }
    virtual bool Windowed() { return true; }
    virtual bool ToggleDisplayMode() { return false; }
    virtual void SaveWindowRect() {}
    virtual void FitWindowToScreen() {}
};

void SetShellServices(IShellServices* services);
IShellServices& ShellServices();

// The title-and-system-menu services (the quit and return-to-title confirmations, the system menu and the
// save-load service). The program installs them before WinMain; an empty member keeps the shell's own answer.
struct SystemMenuServices {
    std::function<void(int command, int direction, int quick)> requestSaveLoad;
    std::function<void()> confirmReturnToTitle;
    std::function<void()> confirmQuit;
    std::function<bool()> openSystemMenu;
    std::function<bool()> systemMenuOpen;
    std::function<bool()> quitConfirmationOpen;
    std::function<bool()> canOpenSystemMenu;
    std::function<bool()> saveLoadFree;
    // Whether the quick-save slot holds a save (quick load needs one).
    std::function<bool()> quickSaveExists;
    // The frame buttons' way into the system menus: toggling the system menu, closing every system menu, the
    // save and load screens, and the save-and-load commands (40400 quick save, 40200 quick load).
    std::function<bool()> toggleSystemMenu;
    std::function<bool()> closeSystemMenus;
    std::function<bool()> openSaveMenu;
    std::function<bool()> openLoadMenu;
    std::function<void(int command, int a, int b)> runSaveLoadCommand;
    // A pop-up of the main menu opens (after the menu state rules): the save slot lists refresh.
    std::function<void(HMENU whole, HMENU popup)> menuPopup;
    // Marks a picture or motion (narrow name) as seen for the gallery.
    std::function<void(const char* name, int flag)> setMeFlag;
};
void SetSystemMenuServices(SystemMenuServices services);
const SystemMenuServices& GetSystemMenuServices();

// The launcher's dialogs that the main window opens: the version dialog, the dialog after a failed switch of
// the display mode and the support mail. The program installs them before WinMain; an empty member keeps the
// shell's own answer.
struct LauncherShellServices {
    std::function<void(HWND owner)> showVersionDialog;
    // IDOK to go on, IDNO to quit; windowFailed when the switch to window mode failed.
    std::function<int(HWND owner, bool windowFailed)> showModeFailedDialog;
    std::function<void(HWND owner)> sendSupportMail;
    // The posting dialog for a screenshot just saved.
    std::function<void(HWND owner, const char16_t* path)> openPostingDialog;
    // The settings sheet over the main window, on the tab of a settings command.
    std::function<void(int command)> openSettingsSheet;
    // The screen disguise (the shell's disguise operations answer through these when they are set).
    std::function<bool()> disguiseActive;
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> disguiseFilter;
    // 1 ignores the close, 0 closes at once.
    std::function<int()> disguiseAskQuit;
    std::function<int(int offered)> disguisePassValue;
    std::function<void()> disguiseWindowMoved;
    std::function<bool()> disguiseAvailable;
    std::function<void()> toggleDisguise;
    // Covers the frame with black before it ends; true lets it be shown.
    std::function<bool()> disguiseDrawCover;
};
void SetLauncherShellServices(LauncherShellServices services);
const LauncherShellServices& GetLauncherShellServices();

// Listeners of the system menu (the scene cores): called with 1 when a system menu opens and 0 when it
// closes. The system menu process notifies; without it nothing is ever called.
typedef void (*SystemMenuListener)(int opened, void* data);
void RegisterSystemMenuListener(SystemMenuListener listener, void* data);
// Removes the first equal pair.
void UnregisterSystemMenuListener(SystemMenuListener listener, void* data);
void NotifySystemMenuListeners(int opened);
