// What the shell asks of the script host and scenario player. Until the script host exists, no script runs:
// labels do not start, the script stack is empty, the scenario modes are off.
#pragma once

#include "platform/windows.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct lua_State;

class IScriptHost {
  public:
    virtual ~IScriptHost() = default;
    // Calls a label of a script (path, or empty for the default); non-zero when the call started.
    virtual int CallLabel(const std::u16string& scriptPath, const std::string& label) {
        (void)scriptPath, (void)label;
        return 0;
    }
    // The names on the script stack, bottom first; empty while no script runs.
    virtual std::vector<std::u16string> ScriptStack() { return {}; }
    virtual void SetAutoMode(bool on) { (void)on; }
    virtual bool FastForwardOn() { return false; }
    virtual void ToggleFastForward() {}
    // A full garbage collection of the Lua state, when one exists.
    virtual void CollectGarbage() {}
    // The script host's Lua state; null while no script state exists.
    virtual lua_State* LuaState() { return nullptr; }
    // An integer script word (a named script variable such as "Difficulty"); 0 when it does not exist.
    virtual int32_t GetWord(const std::string& name) {
        (void)name;
        return 0;
    }
    // The scenario player's modes and permissions, as the main window and its menu ask for them.
    virtual void ToggleAutoMode() {}
    virtual bool AutoModeOn() { return false; }
    virtual void OpenBacklog() {}
    virtual bool LoadAllowed() { return true; }
    virtual bool SaveAllowed() { return true; }
    virtual bool ReturnToTitleAllowed() { return true; }
    virtual bool BacklogBlocked() { return false; }
    virtual int BacklogCount() { return 0; }
    virtual bool ScenarioAllowsModes() { return true; }
    virtual void DumpScenarioState() {}
    // Whether the scripts run (the frame then draws the top process).
    virtual bool ScriptRunning() { return false; }
    // The save-point snapshot: whether the frame should take the save thumbnail at its end, and taking it.
    virtual bool SnapshotRequested() { return false; }
    virtual void SnapshotForSave() {}

    // ---- what saves and loads need ----
    using VarCell = std::array<uint8_t, 8>;
    using VarStore = std::map<std::string, VarCell>;
    // A copy of the script-variable store (names in byte order, cells as the store holds them); false when
    // no store exists. SetVariables replaces the store's content.
    virtual bool GetVariables(VarStore& out) {
        (void)out;
        return false;
    }
    virtual void SetVariables(VarStore store) { (void)store; }
    // The names on the memory-variable list, in list order.
    virtual std::vector<std::string> MemoryVariableNames() { return {}; }
    // The script file name and label at the top of the script stack; false when no script runs.
    virtual bool ScriptStackTop(std::u16string& fileName, std::string& label) {
        (void)fileName, (void)label;
        return false;
    }
    // Whether a script of this base name exists in the script folder or the archives.
    virtual bool ScriptExists(const std::u16string& baseName) {
        (void)baseName;
        return false;
    }
    // Whether the script of that base name answers for the label; true when it cannot tell (no script state,
    // or a script without the answer).
    virtual bool LabelExists(const std::u16string& baseName, const std::string& label) {
        (void)baseName, (void)label;
        return true;
    }
    // Ends the running game (scripts, scenes) before a load.
    virtual void ShutdownGame() {}
    // Script::Init, then ExecScript of the script of that base name at the label; false when it does not run.
    virtual bool RestartScript(const std::u16string& scriptName, const std::string& label) {
        (void)scriptName, (void)label;
        return false;
    }
    // Calls a global script function without arguments.
    virtual void CallFunction(const std::string& name) { (void)name; }
    // A save image is being built that resumes at the start of the running label: the scenario player's
    // resume state then counts from that label's start.
    virtual void ResumeAtRunningLabelStart() {}
    // The scenario player's resume state: the step count to save (0 when its last save point had a label or
    // it replays) and its 8-byte records; Resume hands a loaded state back and starts the catch-up replay.
    virtual uint32_t ResumeStepCount() { return 0; }
    virtual std::vector<VarCell> ResumeRecords() { return {}; }
    virtual void Resume(uint32_t stepCount, const std::vector<VarCell>& records) {
        (void)stepCount, (void)records;
    }
    // After a load: the scenario player's load/save/title permissions on, music restarted on next request.
    virtual void AfterLoad() {}
    // Restarts the game from the main script at the end of the frame: the running game shuts down, then the
    // main script starts at its label "restart".
    virtual void RestartGame() {}
    // A load asked for while the running scripts cannot be taken down (inside a call into Lua or the scenario
    // player's update): true when the host keeps the command and runs it at the end of the frame.
    virtual bool DeferLoad(int command) {
        (void)command;
        return false;
    }
    // What waits for the end of the frame (a restart or a load asked for while scripts ran), and running it.
    virtual bool DeferredWorkPending() { return false; }
    virtual void RunDeferredWork() {}
    // Slot thumbnails from the scenario player's snapshot: written now from the current snapshot, or queued
    // for the next one (an automatic save; nothing is queued while the player replays).
    virtual void WriteSlotThumbnail(int slot) { (void)slot; }
    virtual void QueueSlotThumbnail(int slot) { (void)slot; }
};

void SetScriptHost(IScriptHost* host);
IScriptHost& ScriptHost();
