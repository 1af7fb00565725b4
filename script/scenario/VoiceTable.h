// The voice table: which character group a voice file belongs to (by the prefix of its name), the player's
// volume and switches per group (section "voice" of the settings) and the last speaker heard per group.
// Window thread only.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <map>
#include <string>

namespace scenario {

struct VoiceRow {
    int32_t controlId;         // check box of the row on the voice settings page
    int32_t flags;             // kVoiceRowFemale: the row belongs to the "female" group, else "male"
    const char16_t* code;      // file-name prefix, compared without regard to case
    const char16_t* valueName; // name of the row's values in section "voice"
    const char16_t* sample;    // what the settings page plays to try the row ("*" and null: nothing)
    const char16_t* label;     // text of the row's check box
};
constexpr int32_t kVoiceRowFemale = 0x100;

// The rows, ended by a row of nulls.
extern const VoiceRow kVoiceTable[];

// Per row index (the last entry for names of no row): pending = no stored value read yet; value bits 0-15
// the volume in percent (signed 16-bit), bit 16 the row's own switch off, bit 17 its group's switch off.
struct VoiceSetting {
    int32_t pending = 1;
    int32_t value = 100;
};
constexpr int32_t kVoiceRowOff = 0x10000;
constexpr int32_t kVoiceGroupOff = 0x20000;
VoiceSetting& VoiceSettingAt(int index);

// The number of rows before the end row.
int VoiceRowCount();
// The first row whose code is a case-insensitive prefix of the name; VoiceRowCount() for none.
int FindVoiceRow(const char16_t* name);
// Whether `prefix` begins `name`, without regard to case.
bool StartsWithIgnoringCase(const char16_t* name, const char16_t* prefix);
// The group switch of a row ("male"/"female" in section "voice"; 1 when absent).
DWORD VoiceGroupSwitch(int index);
// Fills the settings of the rows from section "voice" (start-up): a stored value clears pending; the group
// switches set bit 17.
void ReadVoiceSettings();

// The last full speaker name heard per row; read from the settings on first use ("S_" + value name) and
// written back at exit.
std::map<int, std::u16string>& RememberedSpeakers();
// Writes the remembered speakers to the settings now (exit does the same).
void WriteRememberedSpeakers();
// Forgets the remembered speakers without writing them (read again on next use), so that a test's run leaves
// nothing to be written at the process's exit, when its settings folder is long removed.
void ForgetRememberedSpeakersForTesting();

// Volume 0..100 of a voice file name (0 = silent); remembers the speaker when asked.
int GetCharacterVoiceVolume(const char16_t* name, bool remember);

// Tests: every setting back to (pending, 100) and the remembered speakers forgotten (nothing written).
void ResetVoiceSettingsForTesting();

} // namespace scenario
