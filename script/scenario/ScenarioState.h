// What was said: the message entry being composed for the text on screen, every entry recorded since the
// game started, and the backlog window while it exists.
#pragma once

#include "platform/windows.h"
#include "qlib/FontDesc.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

struct LogEntry {
    LogEntry();
    // Empties the entry; its font becomes the current message window's.
    void Clear();
    // Voices, or a line with a character outside the blank set.
    bool HasContent() const;
    // Writes the entry to the log file.
    void Dump() const;

    std::u16string speaker;
    std::u16string face;
    std::vector<std::u16string> voices;
    INTERNATIONAL::font_description font{};
    std::vector<std::u16string> lines;
};

// The backlog window (its own part of the program); only whether it is open is asked here.
class IBacklogWindow {
  public:
    virtual ~IBacklogWindow() = default;
    virtual bool IsOpen() const = 0;
    // The entries of the four slots, top to bottom (null for an empty slot).
    virtual std::vector<const LogEntry*> VisibleEntries() const { return {}; }
};

struct ScenarioState {
    std::unique_ptr<IBacklogWindow> logWindow;
    std::deque<LogEntry> log;
    LogEntry current;

    bool BacklogOpen() const { return logWindow && logWindow->IsOpen(); }
    // The end of a message: a current entry with content moves into the log.
    void Commit();
    void AddVoice(const char16_t* name);
    // Appends a piece of message text; after a line left inside an open colour the piece gets "[]" first.
    void AppendLogText(const std::u16string& text);
    // Records a whole text as one entry (lines cut, markup and blank lines dropped, folded into three
    // lines); the message being composed is left as it was. Nothing while the backlog window is open.
    void RecordLog(const char16_t* text, const char16_t* speaker, const char16_t* voice,
                   const char16_t* face);
    // The face of the message being composed (unless the backlog window is open).
    void SetLogFace(const char16_t* text);
    // Writes the recorded entries to the log ("<none>" when there is none).
    void DumpLog() const;
    // The backlog window (BacklogWindow.cpp, BacklogDraw.cpp). Modes of Up/Down: 0 a step by key, 1 a step
    // by wheel or arrow button, 2 a page, 3 home or end.
    void OpenBacklog(bool atStart);
    void CloseBacklog();
    bool BacklogUp(int mode);
    bool BacklogDown(int mode);
    bool BacklogScrollTo(int offset);
    int LayoutBacklog();
    void RefreshBacklogScroll();
    // Once per frame from the scenario update: the pointer in client pixels, the frame time (made negligible
    // while the window is active) and whether the input was taken.
    void BacklogInput(POINT pointer, double& dt, bool& handled);
    void DrawBacklog();
    // Shutting the game down: no backlog window, no key held for it, nothing recorded.
    void Clear();
};

ScenarioState& GetScenarioState();
// Whether every character of the line is in the blank set (text 13 of the group "system").
bool IsBlankLine(const std::u16string& line);
