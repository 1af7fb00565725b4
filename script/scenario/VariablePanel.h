// The developer's script-variable panel: the variables named in "_variable.esc" with their values in
// decimal and hexadecimal and a comment each, drawn at the lower right of the game picture. It never takes
// the focus (the story runs beneath it); a click on its close mark closes it.
#pragma once

#include "platform/windows.h"
#include "script/OverlayFont.h"

#include <string>
#include <vector>

namespace scenario {

struct VariableEntry {
    std::string name;
    std::u16string comment;
};

// The variable section of the file's text: after the marker token, names with the comment of the next "/",
// up to the name "end".
std::vector<VariableEntry> ParseVariableList(const std::u16string& text, const std::u16string& marker);

class VariablePanel {
  public:
    static VariablePanel& Instance();
    ~VariablePanel();

    // Opens the panel (reading the file); true when it opened now.
    bool Open();
    void Close();
    bool IsOpen() const { return open_; }
    // Rewrites the values (what the WM_USER refresh does).
    void Refresh();
    // A click on the close mark closes the panel; true when the click was the panel's.
    bool Click(POINT p);
    void Draw();
    // Lets the font go (before the device goes).
    void Shutdown();

    const std::vector<VariableEntry>& entries() const { return entries_; }
    // The rows as drawn: number, name, decimal, hexadecimal, comment.
    std::vector<std::vector<std::u16string>> Rows() const;
    RECT Bounds() const;
    RECT CloseMark() const;

  private:
    bool open_ = false;
    bool registered_ = false;
    std::vector<VariableEntry> entries_;
    std::vector<int32_t> values_;
    OverlayFont font_;
};

// The WM_USER refresh of the open panel.
void NotifyVariablePanel();

} // namespace scenario
