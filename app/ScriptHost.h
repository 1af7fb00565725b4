// What the shell asks of the script host and scenario player. Until the script host exists, no script runs:
// labels do not start, the script stack is empty, the scenario modes are off.
#pragma once

#include "platform/windows.h"

#include <cstdint>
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
};

void SetScriptHost(IScriptHost* host);
IScriptHost& ScriptHost();
