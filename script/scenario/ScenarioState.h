// What was said: the message entry being composed for the text on screen, every entry recorded since the
// game started, and the backlog window while it exists.
#pragma once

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
};

struct ScenarioState {
    std::unique_ptr<IBacklogWindow> logWindow;
    std::deque<LogEntry> log;
    LogEntry current;

    bool BacklogOpen() const { return logWindow && logWindow->IsOpen(); }
    // The end of a message: a current entry with content moves into the log.
    void Commit();
    void AddVoice(const char16_t* name);
    void AppendLogText(const std::u16string& text);
    // Writes the current entry to the log (after a text that could not be laid out).
    void DumpLog() const;
    // Shutting the game down: no backlog window, nothing recorded.
    void Clear();
};

ScenarioState& GetScenarioState();
// Whether every character of the line is in the blank set (text 13 of the group "system").
bool IsBlankLine(const std::u16string& line);
