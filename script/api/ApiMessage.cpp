#include "qlib/IntegerConversion.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/api/ApiBodies.h"
#include "script/live2d/Faces.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/TextPacing.h"

using quillon::truncate_to_int32;

void api_text(const char* text) {
    scenario::CurrentWindow().texts.emplace_back(ToWideChar(text));
}

// The speaker's name also chooses the face beside the text ("face\<name>"; none when there is no such
// picture).
void api_name(const char* name) {
    scenario::CurrentWindow().speakerName = ToWideChar(name);
    live2d::SetFace(scenario::CurrentWindow().speakerName.c_str());
}

void api_frame(const char* frame, const char* back, bool force) {
    scenario::FrameCommand(frame, back, force);
}

void api_page(double page, bool markRead, double wait) {
    scenario::PageCommand(truncate_to_int32(page), markRead, wait);
}

double api_GetMsgLength(const char* text, bool graphemes) {
    std::u16string expanded = scenario::ExpandGlobalWords(ToWideChar(text));
    return scenario::MessageLength(expanded.c_str(), -1, graphemes ? 2 : 1);
}

void api_SetTextDrawTime(double seconds) {
    scenario::textDrawTime = seconds;
}

void api_SetTextColumn(double columns) {
    scenario::textColumns = truncate_to_int32(columns);
}

void api_SetTextDrawPoint(double x, double y) {
    scenario::textDrawPoint = POINT{truncate_to_int32(x), truncate_to_int32(y)};
}

void api_SetEnterCursor(bool shown, bool followsText, bool plain) {
    scenario::enterCursorShown = shown;
    scenario::enterCursorFollowsText = followsText;
    scenario::enterCursorPlain = plain;
}

void api_InitVar(bool newGame) {
    Script::SetupState(newGame, false);
}

void api_snapshot_for_save(bool force) {
    if (!force) {
        if (scenario::snapshotRequest)
            scenario::SnapshotForSave();
        return;
    }
    const int32_t locked = scenario::snapshotLocked, disabled = scenario::savePointDisabled;
    scenario::snapshotLocked = 0;
    scenario::savePointDisabled = 0;
    scenario::snapshotRequest = 1;
    scenario::snapshotArmed = 1;
    scenario::UpdateSnapshotState();
    scenario::SnapshotForSave();
    scenario::snapshotLocked = locked;
    scenario::savePointDisabled = disabled;
}
