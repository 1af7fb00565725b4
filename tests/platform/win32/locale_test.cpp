// The user's language comes from the locale environment; runtime locale names map to installed ones.
#include "platform/win32/locale.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstdlib>
#include <string>
#include <thread>

namespace locale_test {

namespace {

// Sets the four locale variables for one test and puts the old values back.
class LocaleEnv {
  public:
    LocaleEnv() {
        for (int i = 0; i < 4; ++i) {
            const char* v = std::getenv(k_names[i]);
            saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(k_names[i]);
        }
    }
    ~LocaleEnv() {
        for (int i = 0; i < 4; ++i) {
            if (saved_[i])
                setenv(k_names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(k_names[i]);
        }
    }
    static constexpr const char* k_names[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

  private:
    std::optional<std::string> saved_[4];
};

} // namespace

TEST(LocaleTest, UserLanguageFromLocaleNames) {
    struct {
        const char* name;
        LANGID id;
    } cases[] = {
        {"ja_JP.UTF-8", 0x0411}, {"ja", 0x0411},         {"zh_CN.UTF-8", 0x0804},
        {"zh_SG", 0x1004},       {"zh_TW.Big5", 0x0404}, {"zh_HK.UTF-8", 0x0C04},
        {"en_GB.UTF-8", 0x0409}, {"de_DE@euro", 0x0409}, {"C", 0x0409},
        {"POSIX", 0x0409},       {"", 0x0409},           {"ja_JP:en_US", 0x0411},
    };
    for (auto c : cases)
        EXPECT_EQ(LangIdFromLocaleName(c.name), c.id) << c.name;
}

TEST(LocaleTest, UserDefaultTakesTheFirstSetVariable) {
    LocaleEnv env;
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    setenv("LANG", "zh_TW.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0404);
    setenv("LC_MESSAGES", "zh_CN.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0804);
    setenv("LC_ALL", "", 1); // empty values are skipped
    EXPECT_EQ(GetUserDefaultLangID(), 0x0804);
    setenv("LANGUAGE", "ja", 1);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
}

TEST(LocaleTest, ThreadLocaleIsPerThread) {
    EXPECT_EQ(GetThreadLocale(), 0x0409u);
    EXPECT_TRUE(SetThreadLocale(0x0411));
    EXPECT_EQ(GetThreadLocale(), 0x0411u);
    LCID other = 0;
    std::thread([&] { other = GetThreadLocale(); }).join();
    EXPECT_EQ(other, 0x0409u);
    EXPECT_FALSE(SetThreadLocale(0));
    SetThreadLocale(0x0409);
}

TEST(LocaleTest, LanguageNamesInEnglish) {
    WCHAR name[64];
    DWORD n = VerLanguageNameW(0x0409, name, 64);
    EXPECT_EQ(std::u16string(name, n), u"English (United States)");
    n = VerLanguageNameW(0x0411, name, 64);
    EXPECT_EQ(std::u16string(name, n), u"Japanese (Japan)");
    WCHAR small[5];
    EXPECT_EQ(VerLanguageNameW(0x0409, small, 5), 4u);
    EXPECT_EQ(std::u16string(small), u"Engl");
    EXPECT_EQ(VerLanguageNameW(0x0409, nullptr, 5), 0u);
}

TEST(LocaleTest, RuntimeLocaleNamesMapToInstalledUtf8Locales) {
    // C.UTF-8 is always there; the others only when installed, so accept either answer for them.
    EXPECT_EQ(MapRuntimeLocaleName(".UTF8"), "C.UTF-8");
    EXPECT_EQ(MapRuntimeLocaleName(nullptr), "C.UTF-8");
    std::string en = MapRuntimeLocaleName("ENU_USA.1252");
    EXPECT_TRUE(en == "en_US.UTF-8" || en == "C.UTF-8") << en;
    std::string ja = MapRuntimeLocaleName("JPN_JPN.UTF8");
    EXPECT_TRUE(ja == "ja_JP.UTF-8" || ja == "C.UTF-8") << ja;
}

} // namespace locale_test
