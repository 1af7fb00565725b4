// Which messages of each script the player has read, and which answers each choice was given, kept across
// runs in the user files 900 (read flags) and 901 (choice history) of the save folder.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scenario {

struct ReadFlagRecord {
    std::u16string name;
    std::vector<uint8_t> bits;
};

struct ChoiceRecord {
    std::u16string name;
    std::vector<std::vector<int32_t>> lists; // by choice number
};

struct ReadFlagState {
    std::vector<ReadFlagRecord> records;
    bool loaded = false;
    bool unread = false;
    bool dirty = false;
    int32_t lastIndex = -1;
};
struct ChoiceHistoryState {
    std::vector<ChoiceRecord> records;
    bool loaded = false;
};
ReadFlagState& ReadFlags();
ChoiceHistoryState& ChoiceHistory();

// True when the message was unread (and now is read).
bool MarkMessageRead(const char16_t* scriptPath, int32_t index);
// False only for a negative choice number or an unreadable file.
bool RememberChoice(const char16_t* scriptPath, int32_t choice, int32_t value);
bool LoadReadFlags(const char16_t* path);
bool SaveReadFlags(const char16_t* path);
bool LoadChoiceHistory(const char16_t* path);
bool SaveChoiceHistory(const char16_t* path);
void ClearReadFlags();
void ClearChoiceHistory();
// Saves the read flags (file 900) when some were set since the last save.
void SaveReadFlagsIfChanged();

// The file formats, for the readers' tests and fuzzing: false (records empty) for a damaged file.
bool ParseReadFlags(const uint8_t* data, size_t size, std::vector<ReadFlagRecord>& out);
std::vector<uint8_t> SerializeReadFlags(const std::vector<ReadFlagRecord>& records);
bool ParseChoiceHistory(const uint8_t* data, size_t size, std::vector<ChoiceRecord>& out);
std::vector<uint8_t> SerializeChoiceHistory(const std::vector<ChoiceRecord>& records);

} // namespace scenario
