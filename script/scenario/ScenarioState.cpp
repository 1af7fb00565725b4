#include "script/scenario/ScenarioState.h"

#include "qlib/LocalText.h"
#include "qlib/log.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/BacklogWindow.h"
#include "script/scenario/MessageWindow.h"

#include "app/D3DFont.h"

LogEntry::LogEntry() {
    lines.reserve(3);
}

void LogEntry::Clear() {
    lines.clear();
    const MessageWindow& w = scenario::CurrentWindow();
    font = w.font ? w.font->description : w.fontDescription;
    voices.clear();
    face.clear();
    speaker.clear();
}

bool IsBlankLine(const std::u16string& line) {
    std::u16string blanks = INTERNATIONAL::system_text.get(13);
    if (blanks.empty())
        blanks = u"\u3000 \t\r\n";
    return line.find_first_not_of(blanks) == std::u16string::npos;
}

bool LogEntry::HasContent() const {
    if (!voices.empty())
        return true;
    for (const auto& l : lines)
        if (!IsBlankLine(l))
            return true;
    return false;
}

void ScenarioState::Commit() {
    if (BacklogOpen() || scenario::recordDisabled)
        return;
    if (!current.HasContent()) {
        current.Clear();
        return;
    }
    log.emplace_back();
    std::swap(log.back(), current);
    current.Clear();
}

void ScenarioState::AddVoice(const char16_t* name) {
    if (BacklogOpen())
        return;
    current.voices.emplace_back(name ? name : u"");
}

void ScenarioState::Clear() {
    // A key held as the game shut down would otherwise make the next game's first press wait its repeat.
    scenario::ForgetBacklogKeyRepeat();
    logWindow.reset();
    current.Clear();
    log.clear();
}

ScenarioState& GetScenarioState() {
    static ScenarioState state;
    return state;
}
