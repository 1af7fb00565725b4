#include "qlib/IntegerConversion.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"
#include "script/api/ApiBodies.h"
#include "script/scenario/GameRestart.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/SavePointCommands.h"

using quillon::truncate_to_int32;

bool api_save(const char* label, const char* title, double kind) {
    const std::u16string wideTitle = title ? ToWideChar(title) : u"";
    return scenario::SavePointCommand(label ? label : "", wideTitle.c_str(), truncate_to_int32(kind));
}

bool api_playmovie(const char* name) {
    return scenario::PlayMovieCommand(name ? name : "");
}

void api_InterruptSkip() {
    scenario::InterruptSkipCommand();
}

void api_abort_save_point() {
    scenario::AbortSavePointCommand();
}

// A script name without folder or extension; empty: the script of the running label.
double api_CallVisual(const char* script, const char* label) {
    if (!script || !*script)
        return scenario::CallLabel(nullptr, label ? label : "");
    const std::u16string path = ScriptFileNameA(script);
    return scenario::CallLabel(path.c_str(), label ? label : "");
}

double api_MeCall(const char* label) {
    return scenario::CallLabel(nullptr, label ? label : "");
}

// The restart shuts the script state down, so it waits for the end of the scenario player's frame.
bool api_FromStartScript() {
    scenario::restartRequested = true;
    return true;
}

void api_BTL_SetVisible(bool visible) {
    scenario::battleVisible = visible;
}
