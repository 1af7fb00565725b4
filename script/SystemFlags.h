// The numbered system flags scripts switch, the script debug message, the save-point snapshot request and
// the developer dump of the scenario player's state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Side effects of flags that belong to other parts of the scenario player; each empty hook does nothing.
struct SystemFlagHooks {
    std::function<void()> toggleSkipMode;                     // flags 14 and 23
    std::function<bool()> backlogOpen;                        // flag 5
    std::function<void()> closeBacklog;                       // flag 5
    std::function<void()> resetMessageWindows;                // flag 19: visibility 0, line count -1, reset
    std::function<void()> dumpScreenInfo;                     // the scenario state's own dump
    std::function<std::vector<std::u16string>()> choiceTexts; // the open choice menu's texts
};
void SetSystemFlagHooks(SystemFlagHooks hooks);
SystemFlagHooks& GetSystemFlagHooks();

// The save header last read or written, as the save system reports it.
struct SaveHeaderInfo {
    uint32_t size = 0;
    uint32_t version = 0;
    uint16_t productVersion = 0;
    std::u16string productName, fileName, label, autoSaveName;
};
void SetSaveHeaderSource(std::function<SaveHeaderInfo()> source);

// True when the variable held 1 before; ids 7, 14, 15, 22, 23 and above 26 return false.
bool SetSystemFlag(int32_t id, int32_t value);
bool GetSystemFlag(int32_t id);
// The log line of _DispDebugMsg (cut at 32,765 bytes), written while flag 26 is on.
void DispDebugMsg(const char* text);
void RequestSavePointSnapshot();
// Writes the flags, the process stack paired with the script stack and the scenario state to the log.
void DumpScenarioState();
// The names of the named flags in table order, each with one leading blank.
const char* SystemFlagName(int32_t id);
