// The settings sheet in a test: the launcher's surroundings, a main window that records what it is sent, a
// music window that records its level messages, a pumped sound device (no audio hardware), the dialog-box
// brackets counted, and runs of the sheet that act on its page.
#pragma once

#include "tests/launcher/LauncherFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class SheetTest : public LauncherTest {
  protected:
    explicit SheetTest(bool showWindows = false) : LauncherTest(showWindows) {}
    void SetUp() override;
    void TearDown() override;

    // Opens the sheet with a command and acts on it and its first page; the sheet is closed afterwards
    // unless `act` closed it. The result is the sheet's.
    INT_PTR RunSheet(int command, std::function<void(HWND sheet, HWND page)> act);
    // The page of the current tab, as the sheet shows it.
    static HWND Page();
    // Writes a small sample file (a WAV file) into the game folder.
    void WriteSample(const std::string& relative);

  public:
    // Messages the main window and the music window received: (message, wParam).
    static std::vector<std::pair<UINT, WPARAM>> mainMessages, musicMessages;

  protected:
    // EnableDialogBox's dialog-box mode switches: true and false in order.
    static std::vector<bool> dialogModes;
    // Question boxes get this answer; every box is recorded as "caption|text".
    static int boxAnswer;
    static std::vector<std::string> boxes;

    HWND mainWindow = nullptr, musicWindow = nullptr;
    // Turns of the modal loops of dialogs other than the sheet (a page's own dialogs).
    std::function<void(HWND dialog, int turn)> onOtherIdle;
};

} // namespace testsupport
