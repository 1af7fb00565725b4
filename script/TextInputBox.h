// The in-game text box that answers the scripts' text-input requests: a panel over the game picture with the
// program title, the prompt and an edit line. While it is open it takes the keyboard (typed text arrives as
// characters, so input methods work), the scenario stands still, and Enter or Escape closes it.
#pragma once

#include "app/WndProc.h"
#include "script/GlobalHelpers.h"
#include "script/OverlayFont.h"

#include <memory>
#include <string>

class TextInputBox : public ITextInputBox, public IProgramDialog {
  public:
    ~TextInputBox() override;

    // Shows the request (a box still open gives up its own, unconfirmed).
    void Open(std::shared_ptr<INPUTTEXTINFO> request) override;
    bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Closes the box; with `accept` the edited text becomes the request's answer.
    void Close(bool accept);
    void Draw();
    // Closes the box and lets its font go (before the device goes).
    void Shutdown();

    bool IsOpen() const { return request_ != nullptr; }
    const std::u16string& text() const { return text_; }
    size_t caret() const { return caret_; }

    // The box of the running program.
    static TextInputBox& Instance();

  private:
    std::shared_ptr<INPUTTEXTINFO> request_;
    std::u16string text_;
    size_t caret_ = 0;
    bool registered_ = false;
    OverlayFont font_;
};
