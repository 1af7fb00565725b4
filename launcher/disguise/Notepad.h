// The notepad disguise: an untitled text editor over (or in place of) the game window, whose text is kept in
// the user's "memo.txt" from one disguise to the next.
#pragma once

#include "launcher/disguise/Disguise.h"

#include <string>

namespace launcher {

class TDISGUISE_NOTEPAD : public TDISGUISE {
  public:
    explicit TDISGUISE_NOTEPAD(bool fullScreen);
    ~TDISGUISE_NOTEPAD() override;
    bool End() override;
    int AskRestore(HWND owner, const char16_t* title, int iconId, bool appWindow) override;
    int AskQuit(HWND owner, const char16_t* title, int iconId, bool appWindow) override;
    LRESULT FilterMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    bool fullScreen_ = true;
    bool mainHidden_ = false;
    bool ended_ = false;
    int iconId_ = 101;
    HWND notepad_ = nullptr;
    RECT mainRect_{};
    ULONG_PTR notepadOldIcon_ = 0;
    bool memoLoaded_ = false;
};

class TDISGUISE_NOTEPAD_FULLSCREEN : public TDISGUISE_NOTEPAD {
  public:
    TDISGUISE_NOTEPAD_FULLSCREEN() : TDISGUISE_NOTEPAD(true) {}
};

class TDISGUISE_NOTEPAD_WINDOW : public TDISGUISE_NOTEPAD_FULLSCREEN {
  public:
    TDISGUISE_NOTEPAD_WINDOW() { fullScreen_ = false; }
};

using NotepadFactory = TDISGUISE_NOTEPAD* (*)();
TDISGUISE_NOTEPAD* MakeWindowNotepad();
TDISGUISE_NOTEPAD* MakeFullScreenNotepad();

// Runs the notepad until it is restored or the program is asked to end; false when a disguise was active
// already. The game does not advance meanwhile.
bool RunNotepadDisguise(NotepadFactory factory);

// Every line end (CR LF, CR or LF) as CR LF.
std::u16string NormalizeLineEnds(const std::u16string& text);
// The memo that could not be written yet, if any (with its byte-order mark).
bool MemoPending(std::u16string* text = nullptr);
void ForgetPendingMemo();

void RegisterNotepadResources();

} // namespace launcher
