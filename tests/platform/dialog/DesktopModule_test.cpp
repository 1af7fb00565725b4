// The desktop module (GTK, the indicator, libsecret): loaded only when one of its features is first used; a
// module that cannot be loaded is logged once and every feature answers as it does with no desktop.
#include "platform/dialog/DesktopModule.h"
#include "platform/secret/secret.h"
#include "platform/win32/debug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace DesktopModule_test {

namespace {

using platform::dialog::UseDesktopModuleForTesting;

// Whether a shared object whose file name starts with the prefix is mapped into this process.
bool Mapped(const std::string& prefix) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

TEST(DesktopModule, ALoadThatFailsIsLoggedOnceAndEveryFeatureAnswersAsWithoutADesktop) {
    const struct {
        const char* module;
        const char* logged;
    } cases[] = {
        {"/nonexistent/velmorra_desktop.so", "cannot be loaded"},
        // A real shared object, but not the module.
        {"libz.so.1", "has no velmorra_desktop_open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        std::vector<std::string> log;
        SetDebugOutputSink([&](const std::string& text) { log.push_back(text); });
        UseDesktopModuleForTesting(c.module);

        SIZE size{-1, -1};
        EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"text", 4, &size));
        EXPECT_FALSE(NotifyIconHostPresent());
        SetNotifyIconMenu(nullptr, 1, nullptr);
        NOTIFYICONDATAW icon{};
        icon.cbSize = sizeof icon;
        EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &icon));
        platform::SecretStore& store = platform::DesktopSecretStore();
        EXPECT_FALSE(store.Reachable());
        EXPECT_FALSE(store.Store("velmorra_test", "mia", "pw"));
        std::string found;
        EXPECT_FALSE(store.Lookup("velmorra_test", "mia", &found));
        // The password is kept for this run instead.
        platform::SetAccountSecretStore(nullptr);
        EXPECT_EQ(platform::StoreAccountSecret("velmorra_test", "mia", "pw"),
                  platform::SecretPlace::kSession);
        ASSERT_TRUE(platform::LookupAccountSecret("velmorra_test", "mia", &found));
        EXPECT_EQ(found, "pw");
        platform::EraseAccountSecret("velmorra_test", "mia");

        UseDesktopModuleForTesting(nullptr);
        SetDebugOutputSink({});
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(c.module), std::string::npos) << log[0];
        EXPECT_NE(log[0].find(c.logged), std::string::npos) << log[0];
    }
}

// In a process of its own: GTK is not mapped until text is measured, and the program's own module does it.
TEST(DesktopModule, GtkIsLoadedOnlyWithTheFirstFeatureThatNeedsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (Mapped("libgtk-3.so") || Mapped("libsecret-1.so") || Mapped("libayatana-appindicator3.so"))
                std::_Exit(1);
            SIZE size{};
            if (!GetTextExtentPoint32W(nullptr, u"text", 4, &size) || size.cx <= 0 || size.cy <= 0)
                std::_Exit(2);
            std::_Exit(Mapped("libgtk-3.so") && Mapped("velmorra_desktop.so") ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace DesktopModule_test
