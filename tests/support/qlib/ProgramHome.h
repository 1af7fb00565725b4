// The folders of a program run inside a test's temporary home, set through the environment the program reads
// (so forked and executed copies see the same folders): settings in home/config, user data in home/data, the
// runtime folder (the single-instance lock) in home/run, the program folder home/game unless another is
// given; audio goes to SDL's dummy driver.
#pragma once

#include "platform/windows.h"

#include <filesystem>

namespace testsupport {

// Sets the environment, makes the runtime and program folders and drops the settings read so far.
void UseProgramHome(const std::filesystem::path& home, const std::filesystem::path& programFolder = {});

// The program's own data folder under that home: its log, saves and the lock's fall-back.
std::filesystem::path ProgramDataFolder(const std::filesystem::path& home);

// A DWORD of the settings' "main" key as the settings file holds it now; 0xFFFFFFFF when it is absent.
DWORD MainSetting(const char16_t* name);

} // namespace testsupport
