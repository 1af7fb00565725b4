// The name display table "mainName.dat": per speaker, how the name is shown (a format whose "%s" stands for
// the name), how far it is shifted and the colour of the name plate. Record 0 is the default.
#pragma once

#include "script/scenario/PageCommands.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scenario {

// Size of one record: name (32 UTF-16 units), format (32 units), shift, colour.
constexpr size_t kNameRecordBytes = 136;

// The records of a file's bytes (a remainder shorter than a record is ignored); the default record alone
// when no whole record is there.
std::vector<NameInfo> ParseNameTable(const uint8_t* data, size_t size);
// The record of a speaker from index 1 on (exact comparison), else record 0; the file is read once.
NameInfo FindNameInfoInTable(const std::u16string& speaker);
// Forgets the table read (tests).
void ResetNameTableForTesting();

} // namespace scenario
