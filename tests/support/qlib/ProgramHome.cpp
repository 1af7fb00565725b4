#include "tests/support/qlib/ProgramHome.h"

#include "platform/win32/registry.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/PackArchive.h"
#include "qlib/RegistrySettings.h"
#include "qlib/SystemInformation.h"
#include "qlib/SystemServices.h"
#include "qlib/log.h"

#include <cstdlib>

namespace testsupport {

void UseProgramHome(const std::filesystem::path& home, const std::filesystem::path& programFolder) {
    const std::filesystem::path program = programFolder.empty() ? home / "game" : programFolder;
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("VELMORRA_PROGRAM_DIR", program.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The first-start dialogs answer as a player who starts at once: the offered language, no network, start.
    setenv("VELMORRA_DIALOG_ANSWERS", "language=1,consent=7,launcher=1", 1);
    std::filesystem::create_directories(home / "run");
    std::filesystem::create_directories(program);
    ForgetEarlierRuns();
}

void ForgetEarlierRuns() {
    ResetSettingsForTesting();
    quillon::LOG::SetLogFileNameForTesting(nullptr);
    INTERNATIONAL::LocalizeInfoEx::forget_instance_for_testing();
    INTERNATIONAL::LocalJson::forget_program_for_testing();
    ForgetSystemInformationForTesting();
    ForgetReportedLibrariesForTesting();
    ClosePackArchives();
}

std::filesystem::path ProgramDataFolder(const std::filesystem::path& home) {
    return home / "data" / "Orvendale" / "velmorra_2_trial";
}

DWORD MainSetting(const char16_t* name) {
    platform::ResetRegistryForTesting();
    DWORD v = 0xFFFFFFFF;
    RegReadValue(u"main", name, &v, sizeof v);
    return v;
}

} // namespace testsupport
