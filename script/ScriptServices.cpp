#include "script/ScriptServices.h"

#include "app/ScriptHost.h"
#include "platform/d3dx9/d3dx9scenefx.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/SystemFlags.h"
#include "script/TextInputBox.h"
#include "script/scenario/FrameInput.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/BackVoices.h"
#include "script/scenario/BacklogWindow.h"
#include "script/scenario/NameTable.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/Voices.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioSprites.h"
#include "script/scenario/SceneDraw.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/ScriptProcess.h"
#include "script/scenario/SoundCommands.h"
#include "script/scenario/VariablePanel.h"
#include "script/scenario/TextPacing.h"

#include <lua.hpp>

namespace {

class ScriptHostImpl : public IScriptHost {
  public:
    std::vector<std::u16string> ScriptStack() override {
        std::vector<std::u16string> names;
        if (Script* core = Script::Get())
            for (const ScriptStackEntry& e : core->stack)
                names.push_back(e.name);
        return names;
    }
    void CollectGarbage() override {
        if (Script* core = Script::Get(); core && core->L)
            lua_gc(core->L, LUA_GCCOLLECT, 0);
    }
    bool SnapshotRequested() override { return scenario::snapshotRequest != 0; }
    void SnapshotForSave() override { scenario::SnapshotForSave(); }
    void SetAutoMode(bool on) override {
        if ((scenario::autoMode != 0) != on)
            scenario::ToggleAutoMode();
    }
    bool FastForwardOn() override { return scenario::skipMode != 0; }
    void ToggleFastForward() override { scenario::ToggleSkipMode(); }
    void ToggleAutoMode() override { scenario::ToggleAutoMode(); }
    bool AutoModeOn() override { return scenario::autoMode != 0; }
    void OpenBacklog() override { scenario::ToggleBacklogByKey(); }
    bool LoadAllowed() override { return scenario::loadEnable == 1; }
    bool SaveAllowed() override { return scenario::saveEnable == 1; }
    bool ReturnToTitleAllowed() override { return scenario::restartEnable == 1; }
    bool BacklogBlocked() override { return scenario::logForbidden == 1 || scenario::playerControlOff != 0; }
    int BacklogCount() override { return (int)GetScenarioState().log.size(); }
    bool ScenarioAllowsModes() override { return scenario::playerControlOff == 0; }
    void DumpScenarioState() override { ::DumpScenarioState(); }
    bool ScriptRunning() override { return Script::Get() != nullptr; }
    lua_State* LuaState() override {
        Script* core = Script::Get();
        return core ? core->L : nullptr;
    }
    int32_t GetWord(const std::string& name) override { return Script::GetWord(name.c_str()); }
};

ScriptHostImpl g_host;

// Both windows start over when the dual-window flag changes.
void ResetMessageWindows() {
    for (MessageWindow& w : scenario::messageWindows) {
        w.state = 0;
        w.lineCount = -1;
        w.Reset();
    }
}

// The scenario objects that hold device resources, let go before the device goes.
void ReleaseScenarioObjects() {
    scenario::DestroyEnterCursor();
    scenario::ReleaseFrameButtons();
    scenario::ClearGlyphEvents();
    scenario::MessageFontCache::Clear();
    for (MessageWindow& w : scenario::messageWindows)
        w.ReleaseObjects();
    scenario::ReleaseSnapshotTextures();
    RemoveObjects(nullptr);
}

} // namespace

namespace script {

void SetupScripts() {
    Script::SetupState(true, false);
}

bool StartScripts() {
    if (!Script::Get())
        return false;
    return ExecScript(ScriptFileName(u"trial").c_str(), "top");
}

void CloseScripts() {
    // The sounds go before the sound device does.
    scenario::StopAllVoices();
    scenario::DestroyBackVoices();
    scenario::StopLoopingSounds();
    // The backlog window holds a texture, which goes before the device does.
    GetScenarioState().logWindow.reset();
    TextInputBox::Instance().Shutdown();
    scenario::VariablePanel::Instance().Shutdown();
    Script::Shutdown();
    ReleaseScenarioObjects();
}

void ReadMessageFontSetting() {
    scenario::ReadMessageFontSetting();
    for (MessageWindow& w : scenario::messageWindows)
        w.Reset();
}

void InstallScriptServices() {
    SetScriptHost(&g_host);
    SetTextInputBox(&TextInputBox::Instance());
    SystemFlagHooks hooks;
    hooks.toggleSkipMode = &scenario::ToggleSkipMode;
    hooks.backlogOpen = [] { return scenario::BacklogOpen(); };
    hooks.closeBacklog = [] {
        if (auto& close = GetScenarioServices().closeBacklog)
            close();
    };
    hooks.resetMessageWindows = &ResetMessageWindows;
    SetSystemFlagHooks(hooks);
    scenario::InstallScenarioSprites();
    scenario::InstallSceneObjects();
    D3DXRegisterSceneEffects();
    scenario::InstallVoiceServices();
    scenario::InstallBacklog();
    GetScenarioHooks().updateBackVoices = &scenario::UpdateBackVoices;
    scenario::SetNameTable(&scenario::FindNameInfoInTable);
}

} // namespace script
