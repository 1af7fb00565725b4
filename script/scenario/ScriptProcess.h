// The scenario player: the process named "Script" that exists once per running script label. Its update
// steps the scene below it, turns the player's mouse, keyboard and pad input into advances, cancels, mode
// changes and window toggles, reveals the text and runs the top script label; its draw puts the message
// windows over the scene.
#pragma once

#include "app/Process.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CScriptProcess : public CProcess {
  public:
    CScriptProcess();
    ~CScriptProcess() override;

    bool Update(double dt) override;
    bool Draw() override;
    int WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    std::string cancelLabel;
    bool cancelInput = false;
    // The page count and the answers given when this label started: a save that resumes at the label's start
    // counts its pages and answers from there.
    int32_t pagesAtStart = 0;
    size_t answersAtStart = 0;

    // The top-most scenario process, or null.
    static CScriptProcess* TopMost();
};

// Made by the script core when a label starts; CProcess puts it on top of the process stack.
CProcess* CreateScriptProcess();

namespace scenario {
void ToggleSkipMode();
void ToggleAutoMode();
} // namespace scenario
