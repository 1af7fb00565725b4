// Choosing and reading the language from "localize.json".
#include "qlib/LocalizeInfo.h"

#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <set>

namespace LocalizeInfo_test {

using INTERNATIONAL::LocalizeInfoEx;

namespace {

struct Env {
    int setting = -1; // -1: absent
    LANGID user = 0x0409;
    std::set<std::u16string> installed;

    LocalizeInfoEx::environment get() const {
        LocalizeInfoEx::environment e;
        e.language_setting = [this](DWORD* v) {
            if (setting < 0)
                return false;
            *v = (DWORD)setting;
            return true;
        };
        e.user_default_langid = [this] { return user; };
        e.language_installed = [this](const std::u16string& t) { return installed.count(t) != 0; };
        return e;
    }
};

const char* k_three = R"({
  "1033": {"caption": "English", "tag": "en-US", "langid": 1033, "codepage": 1252},
  "1041": {"caption": "日本語", "tag": "ja-JP", "langid": 1041, "codepage": 932, "clocale": "JPN_JPN",
           "font": {"charset": 128, "proportional": [{"face": "Noto Sans CJK JP", "weight": 500}]}},
  "2052": {"caption": "简体中文", "tag": "zh-CN", "langid": 2052, "codepage": 936},
  "2057": "1033"
})";

void expect_english(const LocalizeInfoEx& info) {
    EXPECT_EQ(info.caption, u"English");
    EXPECT_EQ(info.tag, u"en-US");
    EXPECT_EQ(info.langid, 0x0409);
    EXPECT_EQ(info.lcid, 0x0409u);
    EXPECT_EQ(info.codepage, 1252);
    EXPECT_EQ(info.clocale, "ENU_USA.1252");
    EXPECT_EQ(info.clocale_utf8, "ENU_USA.UTF8");
    EXPECT_EQ(info.density, 50u);
    EXPECT_EQ(info.consolesize, 14);
    EXPECT_TRUE(info.condensedinterfacep);
    ASSERT_EQ(info.proportional_fonts().size(), 1u);
    EXPECT_STREQ(info.proportional_fonts()[0].face, "Trebuchet MS");
    EXPECT_STREQ(info.console_fonts()[0].face, "Consolas");
    EXPECT_TRUE(info.monostep_fonts().empty());
}

} // namespace

TEST(LocalizeInfoTest, BuiltInEnglishCarriesTheReadError) {
    LocalizeInfoEx info("The system cannot find the file specified.");
    expect_english(info);
    EXPECT_EQ(info.error, "The system cannot find the file specified.");
    EXPECT_TRUE(info.languages.empty());
}

TEST(LocalizeInfoTest, SingleMemberIsTakenWhateverTheSetting) {
    Env env;
    env.setting = 1033;
    LocalizeInfoEx info(R"({"1041": {"caption": "日本語", "tag": "ja-JP", "langid": 1041, "codepage": 932}})",
                        env.get());
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.langid, 1041);
    EXPECT_EQ(info.codepage, 932);
    EXPECT_EQ(info.ui_kind, 1);
    EXPECT_EQ(info.tag, u"ja-JP");
}

TEST(LocalizeInfoTest, UnusableRootsFallBackToEnglishWithTheirMessage) {
    struct {
        const char* json;
        const char* error;
    } cases[] = {
        {"[1, 2]", "Root is not object."},
        {"{}", "Localaize data not found."},
        {R"({"1033": 5, "1041": "9999"})", "Localaize data is not object."},
    };
    Env env;
    for (auto c : cases) {
        LocalizeInfoEx info(c.json, env.get());
        EXPECT_EQ(info.error, c.error) << c.json;
        expect_english(info);
    }
    LocalizeInfoEx broken("{\"1033\": {\n\"caption\": }", env.get());
    EXPECT_EQ(broken.error.rfind("syntax error at line 2 near: ", 0), 0u) << broken.error;
    expect_english(broken);
}

TEST(LocalizeInfoTest, SelectionOrderSettingUserDefaultEnglishJapaneseFirst) {
    struct {
        int setting;
        LANGID user;
        const char* json;
        LANGID expected;
    } cases[] = {
        {1041, 0x0409, k_three, 1041}, // the setting rules
        {2057, 0x0411, k_three, 1033}, // a string alias followed to its member
        {0, 0x0804, k_three, 2052},    // setting 0 is ignored, the user default is there
        {-1, 0x0804, R"({"1033": {"langid": 1033}, "1041": {"langid": 1041}})", 1033},
        {-1, 0x0C04, R"({"1041": {"langid": 1041}, "3082": {"langid": 3082}})", 1041},
        {-1, 0x0C04, R"({"1028": {"langid": 1028}, "3082": {"langid": 3082}})", 1028}, // the first member
        {70000, 0x0411, k_three, 1041}, // a setting above 0xFFFF is ignored
        {3076, 0x0409, R"({"3076": 1028, "1028": {"langid": 1028}, "1033": {}})", 1028}, // a number alias
        {1041, 0x0409, R"({"1041": "4444", "1033": {"langid": 1033}})", 1033}, // an alias to nothing
    };
    for (auto c : cases) {
        Env env;
        env.setting = c.setting;
        env.user = c.user;
        LocalizeInfoEx info(c.json, env.get());
        EXPECT_EQ(info.error, "") << c.setting;
        EXPECT_EQ(info.langid, c.expected) << c.setting << " " << c.json;
    }
}

TEST(LocalizeInfoTest, InstalledLanguagesAreListedByCaption) {
    Env env;
    env.installed = {u"en-US", u"ja-JP", u"zh-CN"};
    LocalizeInfoEx info(
        R"({"1033": {"caption": "English", "tag": "en-US", "langid": 1033},
            "1041": {"caption": "Japanese", "tag": "ja-JP", "langid": 1041},
            "2052": {"caption": "Chinese", "tag": "zh-CN", "langid": 2052},
            "3082": {"caption": "Spanish", "tag": "es-ES", "langid": 3082},
            "4000": {"caption": "Nameless", "tag": "ja-JP"},
            "4001": {"caption": "", "tag": "ja-JP", "langid": 4001}})",
        env.get());
    std::vector<std::pair<std::u16string, LANGID>> expected = {
        {u"Chinese", 2052}, {u"English", 1033}, {u"Japanese", 1041}};
    EXPECT_EQ(info.languages, expected);
}

TEST(LocalizeInfoTest, ByteOrderMarkIsSkipped) {
    Env env;
    LocalizeInfoEx info("\xEF\xBB\xBF{\"1041\": {\"langid\": 1041}}", env.get());
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.langid, 1041);
}

TEST(LocalizeInfoTest, WrapForms) {
    struct {
        const char* wrap;
        bool first, second;
    } cases[] = {
        {"false", false, false},
        {"true", true, true},
        {"[false]", false, true},
        {"[false, false]", false, false},
        {"[true, false]", true, false},
        {"[]", true, true},
        {"7", true, true},
        {"[1, false]", true, false},
    };
    Env env;
    for (auto c : cases) {
        std::string json = std::string(R"({"1033": {"wrap": )") + c.wrap + "}}";
        LocalizeInfoEx info(json, env.get());
        EXPECT_EQ(info.wrap[0], c.first) << c.wrap;
        EXPECT_EQ(info.wrap[1], c.second) << c.wrap;
    }
}

TEST(LocalizeInfoTest, KeysAndTheirDefaults) {
    Env env;
    LocalizeInfoEx info(R"({"1042": {"caption": 5, "worddivider": false, "halfwidth": true, "density": 80.9,
                        "clocale": "KOR_KOR", "codepage": 949,
                        "font": {"monomessage": true, "monointerfacem": true, "condensedinterfacep": false,
                                 "consolesize": 16, "monospace": "Mono A", "monospace_wo_anti": ["Mono B"],
                                 "monostep": ["Step", 3, {"weight": 2}, {"face": "Step2", "weight": 300}]}}})",
                        env.get());
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.caption, u"English"); // a key of the wrong type counts as absent, and is noted
    EXPECT_EQ(info.warnings, std::vector<std::string>{"\"caption\" is not a text; its default is used"});
    EXPECT_EQ(info.langid, 1033); // no "langid"
    EXPECT_EQ(info.ui_kind, 0);
    EXPECT_FALSE(info.worddivider);
    EXPECT_TRUE(info.halfwidth);
    EXPECT_EQ(info.density, 80u);
    EXPECT_EQ(info.clocale, "KOR_KOR.949");
    EXPECT_EQ(info.clocale_utf8, "KOR_KOR.UTF8");
    EXPECT_TRUE(info.monomessage);
    EXPECT_TRUE(info.monointerfacem);
    EXPECT_FALSE(info.condensedinterfacep);
    EXPECT_EQ(info.consolesize, 16);
    // console copies monospace_wo_anti when it is given
    ASSERT_EQ(info.console_fonts().size(), 1u);
    EXPECT_STREQ(info.console_fonts()[0].face, "Mono B");
    auto step = info.monostep_fonts();
    ASSERT_EQ(step.size(), 2u);
    EXPECT_STREQ(step[0].face, "Step");
    EXPECT_EQ(step[0].weight, 400);
    EXPECT_EQ(std::string(step[1].face, step[1].length), "Step2");
    EXPECT_EQ(step[1].weight, 300);
    EXPECT_STREQ(info.condensed_fonts()[0].face, "Segoe UI");
}

TEST(LocalizeInfoTest, KeysOfTheWrongTypeAreNotedForTheChosenLanguageOnly) {
    Env env;
    LocalizeInfoEx info(R"({"1033": {"tag": ["en-US"], "codepage": "1252", "worddivider": 1, "wrap": "yes",
                                     "font": {"charset": true, "monomessage": "no"}},
                            "1041": {"caption": 7, "langid": "x"}})",
                        env.get());
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.tag, u"en-US");
    EXPECT_EQ(info.codepage, 1252);
    EXPECT_EQ(info.warnings, (std::vector<std::string>{
                                 "\"tag\" is not a text; its default is used",
                                 "\"codepage\" is not a number; its default is used",
                                 "\"wrap\" is not a boolean or an array of booleans; its default is used",
                                 "\"worddivider\" is not a boolean; its default is used",
                                 "\"monomessage\" is not a boolean; its default is used",
                                 "\"charset\" is not a number; its default is used",
                             }));
}

TEST(LocalizeInfoTest, LocaleBaseNameIsKeptInCodePage1252) {
    Env env;
    LocalizeInfoEx info(R"({"1036": {"langid": 1036, "clocale": "FRA_FRA\u20ac\u00e9"}})", env.get());
    EXPECT_EQ(info.clocale, "FRA_FRA\x80\xE9.1252");
    EXPECT_EQ(info.clocale_utf8, "FRA_FRA\x80\xE9.UTF8");
}

TEST(LocalizeInfoTest, UiKindByLanguageId) {
    Env env;
    struct {
        int langid, kind;
    } cases[] = {{2052, 2}, {3076, 3}, {1042, 0}, {1041, 1}, {4100, 2}, {1028, 3}, {5124, 3}, {31748, 3}};
    for (auto c : cases) {
        LocalizeInfoEx info("{\"1\": {\"langid\": " + std::to_string(c.langid) + "}}", env.get());
        EXPECT_EQ(info.ui_kind, c.kind) << c.langid;
    }
}

TEST(LocalizeInfoTest, NonWesternCharsetLeavesTheFamilyListsEmpty) {
    Env env;
    LocalizeInfoEx info(R"({"1041": {"langid": 1041, "font": {"charset": 128}}})", env.get());
    EXPECT_EQ(info.charset, 128);
    EXPECT_TRUE(info.proportional_fonts().empty());
    EXPECT_TRUE(info.condensed_fonts().empty());
    EXPECT_TRUE(info.traditional_fonts().empty());
    EXPECT_TRUE(info.monospace_fonts().empty());
    EXPECT_TRUE(info.console_fonts().empty());
    LocalizeInfoEx western(R"({"1033": {"font": {"monospace": "Mono"}}})", env.get());
    ASSERT_EQ(western.console_fonts().size(), 1u);
    EXPECT_STREQ(western.console_fonts()[0].face, "Mono");
}

TEST(LocalizeInfoTest, InstanceReadsTheFileBesideTheProgram) {
    testsupport::TempDir dir;
    testsupport::ScopedProgramRun run;
    dir.write("localize.json",
              R"({"1041": {"caption": "Japanese", "tag": "ja-JP", "langid": 1041, "codepage": 932},
                                   "1033": {"caption": "English", "tag": "en-US", "langid": 1033},
                                   "2052": {"caption": "Chinese", "tag": "../zh-CN", "langid": 2052}})");
    dir.write("JA-jp/local.json", "{}");
    dir.write("en-US.pak", "x");
    dir.write("zh-CN/local.json", "{}");
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    setenv("LANGUAGE", "ja_JP", 1);
    LocalizeInfoEx& info = LocalizeInfoEx::instance();
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.langid, 1041);
    std::vector<std::pair<std::u16string, LANGID>> expected = {{u"English", 1033}, {u"Japanese", 1041}};
    EXPECT_EQ(info.languages, expected);
    EXPECT_EQ(&LocalizeInfoEx::instance(), &info);
}

TEST(LocalizeInfoTest, MissingFileGivesEnglishWithTheSystemMessage) {
    testsupport::TempDir dir;
    testsupport::ScopedProgramRun run;
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    LocalizeInfoEx& info = LocalizeInfoEx::instance();
    EXPECT_EQ(info.error, "No such file or directory");
    EXPECT_EQ(info.langid, 0x0409);
}

TEST(LocalizeInfoTest, HostileJsonIsAnErrorNotACrash) {
    Env env;
    LocalizeInfoEx huge(R"({"1033": {"langid": 10e1033}})", env.get());
    EXPECT_EQ(huge.error, "A number is out of range.");
    expect_english(huge);
    LocalizeInfoEx deep(std::string(100000, '[') + std::string(100000, ']'), env.get());
    EXPECT_EQ(deep.error, "nesting deeper than 100 levels at line 1");
    expect_english(deep);
    // Objects nest as deep as arrays would; the file is refused before the reader runs out of stack.
    std::string objects;
    for (int i = 0; i < 60000; ++i)
        objects += "{\"a\":";
    LocalizeInfoEx deep_objects(objects + "1" + std::string(60000, '}'), env.get());
    EXPECT_EQ(deep_objects.error, "nesting deeper than 100 levels at line 1");
    expect_english(deep_objects);
}

} // namespace LocalizeInfo_test
