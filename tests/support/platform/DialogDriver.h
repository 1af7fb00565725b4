// Drives dialogs in tests: installed for its lifetime as the dialog automation, it records every dialog that
// opens and runs the test's steps when a dialog opens and on every turn of its modal loop.
#pragma once

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialogtest.h"

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class DialogDriver : public DialogAutomation {
  public:
    // showWindows: draw the dialogs with GTK too (window tests under Xvfb).
    explicit DialogDriver(bool showWindows = false);
    ~DialogDriver() override;
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Called when a dialog (or page) opens, with its template name.
    std::function<void(HWND dialog, const std::string& name)> onOpen;
    // Called on each turn of a modal loop; `turn` counts the turns of that dialog from 0.
    std::function<void(HWND dialog, int turn)> onIdle;
    // A safety net: a dialog whose loop runs this many turns is cancelled with its close box (0 = never).
    int turnLimit = 20000;

    // The names of the dialogs opened so far, in order, and the results of the modal ones that ended.
    std::vector<std::string> opened;
    std::vector<INT_PTR> results;

    void Opened(HWND dialog, const char* name, int templateId) override;
    void Idle(HWND dialog) override;
    void Closed(HWND dialog, INT_PTR result) override;

  private:
    std::vector<std::pair<HWND, int>> turns_;
};

// The text of a window (a dialog, a control).
std::u16string WindowText(HWND hwnd);
// The text of a dialog's control.
std::u16string ItemText(HWND dialog, int id);

} // namespace testsupport
