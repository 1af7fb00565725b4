// The screen disguise: at F1 the game hides behind a black screen, the notification area or a notepad, with
// every sound silenced and the music paused, until F1 again (or the disguise's own command) brings it back.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <string>

namespace launcher {

// What a disguise changes of the running game. The program's host acts on the game; tests put a recorder in
// its place.
class DisguiseHost {
  public:
    virtual ~DisguiseHost() = default;
    virtual HWND MainWindow();
    virtual bool Windowed();
    // "WindowDisguiseType" or "FullScreenDisguiseType".
    virtual int DisguiseType(bool windowed);
    virtual int32_t SoundVolumeLimit();
    virtual void SetSoundVolumeLimit(int32_t limit);
    // The music's level cap and its current (fading) level.
    virtual int MusicLevel();
    virtual void SetMusicLevel(int level);
    virtual int MusicFadeLevel();
    // A message to the music window (WM_MUSIC_PAUSE, WM_MUSIC_VOLUME).
    virtual void SendMusicMessage(UINT msg, WPARAM wParam);
    // The device's dialog mode around a question.
    virtual void DialogMode(bool on);
    // Clears the frame being drawn to opaque black; false without a device.
    virtual bool ClearFrame();
    virtual std::u16string AppTitle();
};
// Null puts the program's own host back.
void SetDisguiseHost(DisguiseHost* host);
DisguiseHost& GetDisguiseHost();

class _TDISGUISE {
  public:
    virtual ~_TDISGUISE() = default;
};

class TDISGUISE : public _TDISGUISE {
  public:
    // Silences the game and puts the title (when given) and the icon (102 for 0) on the main window.
    TDISGUISE(const char16_t* title, int iconId);
    ~TDISGUISE() override;
    TDISGUISE(const TDISGUISE&) = delete;
    TDISGUISE& operator=(const TDISGUISE&) = delete;

    virtual bool MayAsk() { return true; }
    // Deletes the active disguise and clears it.
    virtual bool End();
    // 1 keeps the disguise, 0 ends it.
    virtual int AskRestore(HWND owner, const char16_t* title, int iconId, bool appWindow);
    // 1 ignores the close, 0 quits.
    virtual int AskQuit(HWND owner, const char16_t* title, int iconId, bool appWindow);
    virtual LRESULT PassValue(LRESULT value) { return value; }
    virtual void OnWindowMoved() {}
    // Covers the frame with black; called after the scene, before it ends.
    virtual bool DrawCover();
    // 1 lets the main window's message pass, 0 swallows it.
    virtual LRESULT FilterMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    const std::u16string& Title() const { return title_; }

  protected:
    // Question 136 or 137 with the defaults filled in; 1 for "no", 0 for "yes".
    int Ask(uint32_t textId, HWND owner, const char16_t* title, int iconId, bool appWindow);

  private:
    int32_t savedLimit_ = 0;
    int savedMusic_ = 0;
    std::u16string title_;
    HWND titleWindow_ = nullptr;
    std::u16string oldTitle_;
    HWND iconWindow_ = nullptr;
    ULONG_PTR oldIcon_ = 0;
};

class TDISGUISE_BLACK : public TDISGUISE {
  public:
    TDISGUISE_BLACK() : TDISGUISE(u"", 0) {}
};

// Hidden in the notification area.
class TDISGUISE_HIDE : public TDISGUISE {
  public:
    TDISGUISE_HIDE(bool fullScreen);
    ~TDISGUISE_HIDE() override;
    bool MayAsk() override { return !(hidden_ && fullScreenAtStart_); }
    LRESULT PassValue(LRESULT) override { return 0; }
    LRESULT FilterMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    bool trayAdded_ = false;
    bool hidden_ = false;
    bool fullScreenAtStart_ = false;
    int reentry_ = 0;
};

// The notification icon's callback message and id.
constexpr UINT kTrayMessage = WM_USER + 11;
constexpr UINT kTrayIconId = 1;
// The quit request the main window takes without asking again.
constexpr UINT kQuitRequest = WM_USER + 10;
// Commands of the menus.
constexpr UINT kCommandDisguise = 41027, kCommandRestore = 41032, kCommandExit = 41003,
               kCommandTrayRestore = 41030, kCommandTrayExit = 41031;

// The disguise now hiding the game, or null.
TDISGUISE* ActiveDisguise();
void SetActiveDisguise(TDISGUISE* disguise);
// Starts a disguise when none is active, else asks to end it; true when something started or ended.
bool ToggleDisguise();
// An active disguise, or a disguise mode other than 0 for the current screen mode.
bool IsDisguiseAvailable();

// Registers the question and notepad dialogs, their menus and the notepad's accelerator table (once).
void RegisterDisguiseResources();

} // namespace launcher
