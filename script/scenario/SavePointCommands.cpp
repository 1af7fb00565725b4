#include "script/scenario/SavePointCommands.h"

#include "data/SaveImage.h"
#include "qlib/log.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/live2d/Faces.h"
#include "script/scenario/GameRestart.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/ScriptProcess.h"

#include <algorithm>
#include <cstddef>

namespace scenario {

bool battleVisible = false;

namespace {

constexpr size_t kMaxTitle = 63;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

std::u16string SavePointTitle(const char16_t* title) {
    std::u16string t = title ? title : u"";
    if (!t.empty() && t[0] == u'*')
        t.erase(0, 1);
    if (t.size() > kMaxTitle) {
        size_t cut = kMaxTitle;
        if (IsHighSurrogate(t[cut - 1]))
            --cut;
        t.resize(cut);
    }
    return t;
}

bool SavePointCommand(const char* label, const char16_t* title, int32_t kind) {
    if (scenarioLoading)
        return false;
    Script* core = Script::Get();
    const size_t depth = core ? core->stack.size() : 0;
    if (depth > 1) {
        const char16_t* name = Script::GetStackName(0);
        const char* at = Script::GetStackLabel(0);
        quillon::log_print_w(u"Save: warning. save nest(%d) \"%s\" [%S]", (int)depth, name ? name : u"",
                             at ? at : "");
        const char16_t* callerName = Script::GetStackName(1);
        const char* callerLabel = Script::GetStackLabel(1);
        quillon::log_print_w(u"                     caller \"%s\" [%S]", callerName ? callerName : u"",
                             callerLabel ? callerLabel : "");
        return false;
    }
    const std::u16string shown = SavePointTitle(title);
    ResetRecordedChoices();
    pageCounter = 0;
    // The counts start here, inside the running label.
    if (CScriptProcess* running = CScriptProcess::TopMost()) {
        running->pagesAtStart = 0;
        running->answersAtStart = 0;
    }
    const bool noLabel = !label || !*label;
    savePointWithoutLabel = noLabel;
    if (saveEnable == 1) {
        const int result =
            quillon::data::WriteSaveImage(shown.c_str(), noLabel ? nullptr : label, kind != 0, false, 0);
        if (result != 0)
            quillon::log_print("Save: the save point's image was not written (%d).", result);
    }
    return true;
}

void ResumeAtRunningLabelStart() {
    CScriptProcess* running = CScriptProcess::TopMost();
    if (scenarioLoading || !running)
        return;
    pageCounter = std::max<int32_t>(0, pageCounter - running->pagesAtStart);
    const size_t before = std::min(running->answersAtStart, recordedChoices.size());
    recordedChoices.erase(recordedChoices.begin(), recordedChoices.begin() + ptrdiff_t(before));
    running->pagesAtStart = 0;
    running->answersAtStart = 0;
    savePointWithoutLabel = true;
}

bool PlayMovieCommand(const char* name) {
    (void)name;
    live2d::SetFace(nullptr);
    RemoveObjects(nullptr);
    return false;
}

void InterruptSkipCommand() {
    replayInterrupted = 1;
}

void AbortSavePointCommand() {
    if (scenarioLoading && pageCounter < replayTargetPages)
        pageCounter = replayTargetPages;
}

} // namespace scenario
