#include "script/ScriptServices.h"

#include "app/Music.h"
#include "app/Process.h"
#include "app/ScriptHost.h"
#include "app/ShellServices.h"
#include "data/GameState.h"
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "data/SlotThumbnails.h"
#include "platform/d3dx9/d3dx9scenefx.h"
#include "platform/win32/byteorder.h"
#include "qlib/File.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/SystemFlags.h"
#include "script/TextInputBox.h"
#include "script/scenario/FrameInput.h"
#include "script/scenario/GameRestart.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/BackVoices.h"
#include "script/scenario/BacklogWindow.h"
#include "script/scenario/ChoiceCommands.h"
#include "script/scenario/NameTable.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/Voices.h"
#include "script/scenario/SavePointCommands.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/ScenarioSprites.h"
#include "script/scenario/SceneDraw.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/ScriptProcess.h"
#include "script/scenario/SoundCommands.h"
#include "script/scenario/VariablePanel.h"
#include "script/scenario/TextPacing.h"

#include <lua.hpp>

#include <cstring>
#include <utility>

namespace {

void ResetMessageWindows();

IScriptHost::VarCell CellOf(const ScriptWord& word) {
    IScriptHost::VarCell cell{};
    put_le_u32(cell.data(), (uint32_t)word.first);
    put_le_u32(cell.data() + 4, (uint32_t)word.second);
    return cell;
}

ScriptWord WordOf(const IScriptHost::VarCell& cell) {
    return ScriptWord{(int32_t)le_u32(cell.data()), (int32_t)le_u32(cell.data() + 4)};
}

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

    // ---- saves and loads ----
    bool GetVariables(VarStore& out) override {
        out.clear();
        for (const auto& [name, word] : ScriptVariables)
            out.emplace_hint(out.end(), name, CellOf(word));
        return true;
    }
    void SetVariables(VarStore store) override {
        ScriptVariables.clear();
        for (const auto& [name, cell] : store)
            ScriptVariables.emplace_hint(ScriptVariables.end(), name, WordOf(cell));
    }
    std::vector<std::string> MemoryVariableNames() override { return Script::GlobalVarNames; }
    bool ScriptStackTop(std::u16string& fileName, std::string& label) override {
        Script* core = Script::Get();
        if (!core || core->stack.empty())
            return false;
        fileName = core->stack.back().name;
        label = core->stack.back().label;
        return true;
    }
    bool ScriptExists(const std::u16string& baseName) override {
        const std::u16string path = ScriptFileName(baseName.c_str());
        return !path.empty() && FileExists(path.c_str());
    }
    bool LabelExists(const std::u16string& baseName, const std::string& label) override {
        return LabelMayExist(ScriptFileName(baseName.c_str()).c_str(), label.c_str());
    }
    // The running game ends before a load (or a restart): the whole scenario side returns to its start.
    void ShutdownGame() override { scenario::ShutdownGame(); }
    bool RestartScript(const std::u16string& scriptName, const std::string& label) override {
        Script::Init();
        return ExecScript(ScriptFileName(scriptName.c_str()).c_str(), label.c_str());
    }
    void CallFunction(const std::string& name) override { Script::CallFunction(name.c_str()); }
    void AfterLoad() override {
        scenario::loadEnable = 1;
        scenario::saveEnable = 1;
        scenario::restartEnable = 1;
        StopMusic();
        // The loaded scene's music plays even when it has the number that played before the load.
        scenario::musicRestart = true;
    }
    int CallLabel(const std::u16string& scriptPath, const std::string& label) override {
        return scenario::CallLabel(scriptPath.empty() ? nullptr : scriptPath.c_str(), label.c_str());
    }
    void ResumeAtRunningLabelStart() override { scenario::ResumeAtRunningLabelStart(); }
    uint32_t ResumeStepCount() override { return scenario::ResumeStepCount(); }
    std::vector<VarCell> ResumeRecords() override {
        std::vector<VarCell> cells;
        cells.reserve(scenario::recordedChoices.size());
        for (const scenario::RecordedChoice& c : scenario::recordedChoices) {
            VarCell cell{};
            put_le_u32(cell.data(), (uint32_t)c.first);
            put_le_u32(cell.data() + 4, (uint32_t)c.second);
            cells.push_back(cell);
        }
        return cells;
    }
    void Resume(uint32_t stepCount, const std::vector<VarCell>& records) override {
        std::vector<int32_t> pairs;
        pairs.reserve(records.size() * 2);
        for (const VarCell& cell : records) {
            pairs.push_back((int32_t)le_u32(cell.data()));
            pairs.push_back((int32_t)le_u32(cell.data() + 4));
        }
        scenario::ResumeFromSave(stepCount, pairs.data(), records.size());
    }
    // The restart takes down every process and menu, also the one whose answer asked for it: it always runs
    // at the end of the frame.
    void RestartGame() override { deferredRestart_ = true; }
    bool DeferLoad(int command) override {
        if (!scenario::GameSwitchMustWait())
            return false;
        deferredLoad_ = command;
        return true;
    }
    bool DeferredWorkPending() override { return deferredRestart_ || deferredLoad_ != 0; }
    void RunDeferredWork() override {
        if (scenario::GameSwitchMustWait())
            return;
        if (deferredRestart_) {
            deferredRestart_ = false;
            deferredLoad_ = 0;
            scenario::RestartGame();
            return;
        }
        if (const int command = std::exchange(deferredLoad_, 0))
            if (const auto& request = GetSystemMenuServices().requestSaveLoad)
                request(command, 1, -1);
    }
    void WriteSlotThumbnail(int slot) override { scenario::WriteSaveThumbnail(slot); }
    void QueueSlotThumbnail(int slot) override { scenario::pendingSaves.push_back(slot); }

  private:
    bool deferredRestart_ = false;
    int deferredLoad_ = 0;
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

void ShutdownGame() {
    // Nothing to take down when the scripts never started.
    if (Script::Get())
        scenario::ShutdownGame();
}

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
    scenario::InstallChoicesAndLinks();
    GetScenarioHooks().updateBackVoices = &scenario::UpdateBackVoices;
    GetScenarioHooks().leaveScenarioScreen = &scenario::LeaveScenarioScreen;
    GetScenarioHooks().restartGame = [] { scenario::RestartGame(); };
    scenario::SetNameTable(&scenario::FindNameInfoInTable);
    // The saves' part of the scenario player's services.
    ScenarioServices& services = GetScenarioServices();
    services.loadGlobalSaveData = [] { return quillon::data::LoadMemoryVariables(); };
    services.resetGameState = [] { quillon::data::reset_game_state(); };
    services.deleteSaveImage = [](int slot) { return quillon::data::DeleteSlotThumbnail(slot); };
    services.writeSavePicture = [](D3DTexture* thumbnail, int slot, bool mosaic, const std::u16string& text) {
        return quillon::data::SaveSlotThumbnail(slot, thumbnail, mosaic ? 1 : 0, text);
    };
}

} // namespace script
