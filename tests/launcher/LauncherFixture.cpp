#include "tests/launcher/LauncherFixture.h"

#include "launcher/DialogTemplates.h"
#include "platform/user/shellapi.h"
#include "platform/win32/registry.h"
#include "qlib/FileName.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/RegistrySettings.h"
#include "qlib/log.h"
#include "tests/support/platform/WaitFor.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace testsupport {

void LauncherTest::SetUp() {
    if (!showWindows_)
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("VELMORRA_PROGRAM_DIR", (home.path() / "game").c_str(), 1);
    std::filesystem::create_directories(home.path() / "game" / "doc");
    platform::ResetRegistryForTesting();
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    launcher::RegisterLauncherTemplates();
    // The shell's program writes each address it is given as one line of a file.
    const std::filesystem::path script =
        home.write("open.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    chmod(script.c_str(), 0755);
    SetShellOpenProgram(script.c_str());
    auto& info = INTERNATIONAL::LocalizeInfoEx::instance();
    savedLanguages_ = info.languages;
    savedLangid_ = info.langid;
    savedKind_ = info.ui_kind;
}

void LauncherTest::TearDown() {
    auto& info = INTERNATIONAL::LocalizeInfoEx::instance();
    info.languages = savedLanguages_;
    info.langid = savedLangid_;
    info.ui_kind = savedKind_;
    SetShellOpenProgram(nullptr);
    SetMessageBoxHook(nullptr);
}

std::vector<std::string> LauncherTest::Opened(size_t count) {
    const auto file = home.path() / "opened.txt";
    std::vector<std::string> lines;
    testsupport::WaitFor([&] {
        lines.clear();
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines.size() >= count;
    });
    return lines;
}

void LauncherTest::SetLanguages(const std::vector<std::pair<std::u16string, LANGID>>& languages,
                                LANGID current) {
    auto& info = INTERNATIONAL::LocalizeInfoEx::instance();
    info.languages = languages;
    info.langid = current;
    info.ui_kind = INTERNATIONAL::ui_kind_of(current);
}

DWORD LauncherTest::Setting(const char16_t* name, DWORD fallback) {
    DWORD v = fallback;
    RegReadValue(u"main", name, &v, sizeof v);
    return v;
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += (char)std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace testsupport
