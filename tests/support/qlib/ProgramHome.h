// The folders of a program run inside a test's temporary home, set through the environment the program reads
// (so forked and executed copies see the same folders): settings in home/config, user data in home/data, the
// runtime folder (the single-instance lock) in home/run, the program folder home/game unless another is
// given; audio goes to SDL's dummy driver.
#pragma once

#include "platform/windows.h"

#include <filesystem>

namespace testsupport {

// Sets the environment, makes the runtime and program folders and forgets earlier runs (ForgetEarlierRuns).
void UseProgramHome(const std::filesystem::path& home, const std::filesystem::path& programFolder = {});

// What a run of the program keeps until its process ends, forgotten, so that the next run in this process
// (another test, with folders of its own) starts as a new process would: the settings read and the reports
// held for the log, the log path, the language and what is made from it, the system information block
// written, the libraries reported missing and the archives opened.
void ForgetEarlierRuns();

// For a test whose own "run" reads the program's files from folders of its own: forgets earlier runs when
// made, and again when it goes, so that nothing read from the test's folders outlives it.
class ScopedProgramRun {
  public:
    ScopedProgramRun() { ForgetEarlierRuns(); }
    ~ScopedProgramRun() { ForgetEarlierRuns(); }
    ScopedProgramRun(const ScopedProgramRun&) = delete;
    ScopedProgramRun& operator=(const ScopedProgramRun&) = delete;
};

// The program's own data folder under that home: its log, saves and the lock's fall-back.
std::filesystem::path ProgramDataFolder(const std::filesystem::path& home);

// A DWORD of the settings' "main" key as the settings file holds it now; 0xFFFFFFFF when it is absent.
DWORD MainSetting(const char16_t* name);

} // namespace testsupport
