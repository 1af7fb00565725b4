// Start-up values: memory rules, the language applied to the process, the early font copies.
#include "qlib/StaticInit.h"

#include "qlib/File.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ProgramHome.h"

#include "platform/win32/codepage.h"
#include "platform/win32/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace StaticInit_test {

using namespace quillon;

TEST(StaticInitTest, ImageCacheBudgetAndLargeMemoryRules) {
    constexpr uint64_t MiB = 1ull << 20, GiB = 1ull << 30;
    struct {
        uint64_t physical, virtual_;
        uint64_t budget;
        uint32_t large;
    } cases[] = {
        {3 * GiB / 2, 4 * GiB, 192 * MiB, 1}, {512 * MiB, 4 * GiB, 128 * MiB, 0},
        {16 * GiB, 2 * GiB, 256 * MiB, 1},    {16 * GiB, 0x7FFFFFFE0000ull, 512 * MiB, 1},
        {GiB, 0x9FFFFFFFull, 128 * MiB, 1},   {GiB - 1, 0xA0000000ull, 128 * MiB, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(compute_image_cache_budget(c.physical, c.virtual_), c.budget) << c.physical;
        EXPECT_EQ(large_memory_flag(c.physical), c.large) << c.physical;
    }
}

TEST(StaticInitTest, JapaneseLanguageSetsTheThreadLocaleAndTheAnsiCodePage) {
    INTERNATIONAL::LocalizeInfoEx info(
        R"({"1041": {"langid": 1041, "codepage": 932, "clocale": "JPN_JPN", "tag": "ja-JP"}})",
        INTERNATIONAL::LocalizeInfoEx::environment{});
    apply_language(info);
    EXPECT_EQ(GetFileLanguageFolder(), u"ja-JP") << info.error;
    EXPECT_EQ(GetThreadLocale(), 1041u);
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_TRUE(runtime_locale == "ja_JP.UTF-8" || runtime_locale == "C.UTF-8") << runtime_locale;
    platform::SetAnsiCodePage(1252);
}

TEST(StaticInitTest, StaticInitialiseAppliesTheLanguageOfTheLocalizeFile) {
    testsupport::TempDir dir;
    testsupport::ScopedProgramRun run;
    dir.write("localize.json",
              R"({"2052": {"langid": 2052, "codepage": 936, "font": {"condensed": "Noto Sans CJK SC",
                  "proportional": {"face": "Noto Serif CJK SC", "weight": 300}}}})");
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    StaticInitialise();
    StaticInitialise();
    EXPECT_EQ(GetThreadLocale(), 2052u);
    EXPECT_EQ(GetACP(), 936u);
    EXPECT_EQ(std::u16string(INTERNATIONAL::first_interface_font.logfont.lfFaceName), u"Noto Sans CJK SC");
    EXPECT_EQ(std::u16string(INTERNATIONAL::message_font_25.logfont.lfFaceName), u"Noto Serif CJK SC");
    EXPECT_EQ(INTERNATIONAL::message_font_25.logfont.lfHeight, 25);
    EXPECT_EQ(INTERNATIONAL::message_font_25.logfont.lfWeight, 300);
    EXPECT_EQ(screen_width, 1280);
    EXPECT_EQ(screen_height, 720);
    EXPECT_GE(image_cache_budget, 128ull << 20);
    platform::SetAnsiCodePage(1252);
}

} // namespace StaticInit_test
