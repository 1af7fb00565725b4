// Localised text groups: file texts, defaults, lazy decoding, the keyboard group and the safe use of texts.
#include "qlib/LocalText.h"

#include "qlib/FileName.h"
#include "qlib/log.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"

#include "platform/win32/wstring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace LocalText_test {

using namespace INTERNATIONAL;

namespace {

// Captures the log lines written while it lives.
class LogCapture {
  public:
    LogCapture() : path_(dir_.path() / "test.log") {
        std::u16string wide = Utf8ToUtf16(path_.string());
        quillon::LOG::SetLogFileNameForTesting(wide.c_str());
    }
    ~LogCapture() { quillon::LOG::SetLogFileNameForTesting(u""); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const std::string utf8 = testsupport::ReadLogFile(path_);
        std::istringstream s(utf8);
        std::string line;
        while (std::getline(s, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            out.push_back(line);
        }
        return out;
    }

  private:
    testsupport::TempDir dir_;
    std::filesystem::path path_;
};

struct Source {
    std::string json;
    bool readable = true;
    bool ready = true;
    int reads = 0;
    LocalJson make() {
        return LocalJson(
            [this](std::string* bytes) {
                ++reads;
                *bytes = json;
                return readable;
            },
            [this] { return ready; });
    }
};

const WCHAR* const k_defaults_texts[] = {u"zero", u"one", nullptr, u"three", nullptr};
const default_list k_defaults = {k_defaults_texts, 5};

std::u16string s16(const WCHAR* t) {
    return t ? std::u16string(t) : std::u16string(u"<null>");
}

} // namespace

TEST(LocalTextTest, FileTextsFirstThenDefaultsThenEmpty) {
    Source src;
    src.json =
        R"({"app": ["A0", null, "A2", [], ["first", "second"], 12, true, 1.5, {"k": [1, 2]}, [[1]], -7]})";
    LocalJson json = src.make();
    LocalText group("app", &json);
    LogCapture log;
    struct {
        uint32_t id;
        std::u16string text;
    } cases[] = {
        {0, u"A0"},    {1, u"one"}, {2, u"A2"},   {3, u"three"}, // [] is a decode error
        {4, u"first"}, {5, u"12"},  {6, u"true"}, {7, u"1.5"},   {8, u"{\"k\":[1,2]}"},
        {9, u"[1]"},   {10, u"-7"}, {11, u""},    {99, u""},
    };
    for (auto c : cases)
        EXPECT_EQ(s16(group.get(k_defaults, c.id)), c.text) << c.id;
    EXPECT_EQ(group.state(), GROUP_LOADED);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Error: 'local.json': app: 3: Decode error. (0x8000000b)"});
    // The same text object every time.
    EXPECT_EQ(group.get(k_defaults, 0), group.get(k_defaults, 0));
    EXPECT_EQ(src.reads, 1);
}

TEST(LocalTextTest, MissingGroupUsesTheDefaultsWithoutALogLine) {
    Source src;
    src.json = R"({"app": ["x"], "system": {"not": "an array"}})";
    LocalJson json = src.make();
    LogCapture log;
    LocalText saveload("saveload", &json);
    LocalText system("system", &json);
    EXPECT_EQ(s16(saveload.get(k_defaults, 1)), u"one");
    EXPECT_EQ(s16(system.get(k_defaults, 0)), u"zero");
    EXPECT_EQ(saveload.state(), GROUP_UNAVAILABLE);
    EXPECT_EQ(system.state(), GROUP_UNAVAILABLE);
    EXPECT_TRUE(log.lines().empty());
}

TEST(LocalTextTest, UnreadableOrBrokenFilesAreLoggedOnceAndGiveDefaults) {
    struct {
        std::string json;
        bool readable;
        std::string line;
    } cases[] = {
        {"", false, "Error: local.json: Could not load file."},
        {"[1]", true, "Error: local.json: Root was not a JSON object."},
        {"{\n\"app\": [1,]}", true, "Error: local.json: syntax error at line 2 near: ]}"},
    };
    for (auto& c : cases) {
        Source src;
        src.json = c.json;
        src.readable = c.readable;
        LocalJson json = src.make();
        LogCapture log;
        LocalText app("app", &json);
        LocalText other("system", &json);
        EXPECT_EQ(s16(app.get(k_defaults, 0)), u"zero");
        EXPECT_EQ(s16(other.get(k_defaults, 3)), u"three");
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line}) << c.json;
        EXPECT_EQ(src.reads, 1);
    }
}

TEST(LocalTextTest, BeforeTheArchivesAreReadyDefaultsAndALaterLoad) {
    Source src;
    src.json = R"({"app": ["file"]})";
    src.ready = false;
    LocalJson json = src.make();
    LocalText app("app", &json);
    EXPECT_EQ(s16(app.get(k_defaults, 0)), u"zero");
    EXPECT_EQ(app.state(), GROUP_NOT_LOADED);
    EXPECT_EQ(src.reads, 0);
    src.ready = true;
    EXPECT_EQ(s16(app.get(k_defaults, 0)), u"file");
}

TEST(LocalTextTest, FindReportsMissingEntries) {
    Source src;
    src.json = R"({"app": ["a", null, [], "\u00e9"]})";
    LocalJson json = src.make();
    LocalText app("app", &json);
    app.load();
    bool missing = true;
    EXPECT_EQ(s16(app.find(0, &missing)), u"a");
    EXPECT_FALSE(missing);
    EXPECT_EQ(app.find(1, &missing), nullptr);
    EXPECT_FALSE(missing);
    EXPECT_EQ(app.find(2, &missing), nullptr);
    EXPECT_TRUE(missing);
    EXPECT_EQ(app.find(4, &missing), nullptr);
    EXPECT_TRUE(missing);
    EXPECT_EQ(s16(app.find(3, &missing)), u"\u00e9");
}

TEST(LocalTextTest, IllFormedUtf8IsADecodeErrorWithTheConversionCode) {
    Source src;
    src.json = "{\"app\": [\"ok\", \"bad \xC3\x28 byte\"]}";
    LocalJson json = src.make();
    LocalText app("app", &json);
    LogCapture log;
    EXPECT_EQ(s16(app.get(k_defaults, 1)), u"one");
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Error: 'local.json': app: 1: Decode error. (0x80070459)"});
}

TEST(LocalTextTest, ElementDecodingRules) {
    struct {
        const char* json;
        HRESULT status;
        std::u16string text;
    } cases[] = {
        {"\"t\"", 0, u"t"},
        {"null", 1, u""},
        {"[]", (HRESULT)0x8000000B, u""},
        {"[null]", 1, u""},
        {"[false, 1]", 0, u"false"},
        {"1234567", 0, u"1234567"},
        {"0.1", 0, u"0.1"},
        {"1234567.5", 0, u"1.23457e+06"},
        {"{}", 0, u"{}"},
        {"[{\"a\": 1}]", 0, u"{\"a\":1}"},
    };
    for (auto c : cases) {
        picojson::value v;
        std::string err = picojson::parse(v, std::string(c.json));
        ASSERT_TRUE(err.empty()) << c.json;
        std::u16string text = u"junk";
        EXPECT_EQ(decode_text_element(v, &text), c.status) << c.json;
        EXPECT_EQ(text, c.text) << c.json;
    }
}

TEST(LocalTextTest, GroupsDecodeConcurrentlyAndKeepTheFirstResult) {
    Source src;
    std::string arr = "[";
    for (int i = 0; i < 200; ++i)
        arr += (i ? "," : "") + std::string("\"t") + std::to_string(i) + "\"";
    src.json = "{\"app\": " + arr + "]}";
    LocalJson json = src.make();
    LocalText app("app", &json);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    std::vector<const WCHAR*> seen(4 * 200);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const WCHAR* text = app.get(k_defaults, (uint32_t)i);
                seen[t * 200 + i] = text;
                if (std::u16string(text) != u"t" + Utf8ToUtf16(std::to_string(i)))
                    ++wrong;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int i = 0; i < 200; ++i)
        for (int t = 1; t < 4; ++t)
            EXPECT_EQ(seen[i], seen[t * 200 + i]);
    EXPECT_EQ(src.reads, 1);
}

TEST(LocalKeyTextTest, KeyNamesNumbersDuplicatesAndUnknownKeys) {
    Source src;
    src.json = R"({"keyboard": {" VK_SPACE ": "Space bar", "32": "duplicate", "VK_ENTER": "Enter",
                   "-1": "minus one", "FOO": "x", "  ": "blank", "65": ["A key", "x"], "66": null, "67": []}})";
    LocalJson json = src.make();
    LocalKeyText keyboard("keyboard", &json);
    LogCapture log;
    keyboard.load();
    bool missing = true;
    EXPECT_EQ(s16(keyboard.find(0x20, &missing)), u"Space bar");
    EXPECT_FALSE(missing);
    EXPECT_EQ(s16(keyboard.find(0x0D, &missing)), u"Enter");
    EXPECT_EQ(s16(keyboard.find(0xFFFFFFFFu, &missing)), u"minus one");
    EXPECT_EQ(s16(keyboard.find(65, &missing)), u"A key");
    EXPECT_EQ(keyboard.find(66, &missing), nullptr);
    EXPECT_FALSE(missing);
    EXPECT_EQ(keyboard.find(67, &missing), nullptr);
    EXPECT_TRUE(missing);
    EXPECT_EQ(keyboard.find(0x41 + 100, &missing), nullptr);
    EXPECT_TRUE(missing);
    // Members come in byte order: " VK_SPACE " sorts before "32" and is kept.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Error: 'local.json': keyboard: 32: Key is duplicated. (before: VK_SPACE )",
                               "Error: 'local.json': keyboard: FOO: Unknown key.",
                               "Error: 'local.json': keyboard: 67: Decode error. (0x8000000b)",
                           }));
}

TEST(LocalKeyTextTest, NumbersMustFillTheNameAndFitIn32Bits) {
    Source src;
    src.json = R"({"keyboard": {"2147483647": "max", "-2147483648": "min", "2147483648": "over", "12a": "x",
                   "-": "y", "0x20": "z"}})";
    LocalJson json = src.make();
    LocalKeyText keyboard("keyboard", &json);
    LogCapture log;
    keyboard.load();
    EXPECT_EQ(s16(keyboard.find(2147483647u, nullptr)), u"max");
    EXPECT_EQ(s16(keyboard.find(0x80000000u, nullptr)), u"min");
    EXPECT_EQ(log.lines().size(), 4u);
}

TEST(LocalKeyTextTest, MissingGroupIsUnavailable) {
    Source src;
    src.json = R"({"keyboard": ["not", "an object"]})";
    LocalJson json = src.make();
    LocalKeyText keyboard("keyboard", &json);
    keyboard.load();
    EXPECT_EQ(keyboard.state(), GROUP_UNAVAILABLE);
    bool missing = false;
    EXPECT_EQ(keyboard.find(0x20, &missing), nullptr);
    EXPECT_TRUE(missing);
}

TEST(KeyNameTableTest, BuiltInNamesAndTheKeyNameList) {
    bool missing = true;
    EXPECT_EQ(s16(key_name_table.find(0x13, &missing)), u"Pause");
    EXPECT_FALSE(missing);
    EXPECT_EQ(s16(key_name_table.find(0xC3, &missing)), u"NumPadEnter");
    EXPECT_EQ(s16(key_name_table.find(0x6F, &missing)), u"NumPadDivide");
    EXPECT_EQ(key_name_table.find(0x41, &missing), nullptr);
    EXPECT_TRUE(missing);
    EXPECT_EQ(key_name_table.find(0, &missing), nullptr);
    EXPECT_TRUE(missing);
    int count = 0;
    for (const key_name* k = key_names; k->name; ++k)
        ++count;
    EXPECT_EQ(count, 194 + 18);
    EXPECT_STREQ(key_names[0].name, "VK_LBUTTON");
    EXPECT_EQ(key_names[193].value, 0xFEu);
    EXPECT_STREQ(key_names[194].name, "VK_ENTER");
    EXPECT_STREQ(key_names[211].name, "VK_PGDN");
    EXPECT_EQ(key_names[211].value, 0x22u);
}

TEST(LocalTextTest, BuiltInDefaultListsOfTheProgramsGroups) {
    EXPECT_EQ(default_app.count, 25u);
    EXPECT_EQ(default_system.count, 251u);
    EXPECT_EQ(default_saveload.count, 63u);
    EXPECT_EQ(default_pad_dinput.count, 21u);
    EXPECT_EQ(default_pad_xinput.count, 11u);
    EXPECT_EQ(default_system.texts[250], nullptr);
    EXPECT_NE(default_app.texts[24], nullptr);
    EXPECT_EQ(s16(default_system.texts[SYSTEM_YES]), u"はい");
    EXPECT_EQ(s16(default_system.texts[SYSTEM_TITLE_INFORMATION]), u"Information");
    EXPECT_EQ(s16(default_pad_dinput.texts[19]), u"20");
    EXPECT_EQ(s16(default_pad_xinput.texts[0]), u"[67ff00]A[]");
    EXPECT_EQ(s16(default_pad_xinput.texts[9]), u"RStick");
    // the conversion tables pair up one to one
    EXPECT_EQ(std::u16string(default_system.texts[241]).size(),
              std::u16string(default_system.texts[242]).size());
    EXPECT_EQ(std::u16string(default_system.texts[243]).size(),
              std::u16string(default_system.texts[244]).size());
    EXPECT_EQ(s16(default_system.texts[SYSTEM_WHITE_SPACE]), u"\u3000 \t\r\n");
}

TEST(LocalTextSafetyTest, TranslatedFormatsSubstituteOnlyTheirPlaceholders) {
    // Every case gets the same three arguments: "Aya", 3 and 2.5.
    struct {
        std::u16string format;
        std::u16string expected;
    } cases[] = {
        {u"%s has %d HP (%.1f%%)", u"Aya has 3 HP (2.5%)"},
        {u"%5s|%-4d|", u"  Aya|3   |"},
        {u"%n%n%n", u"%n%n%n"},                              // never written through
        {u"%s %s %s %s %s", u"Aya 3 2.5 %s %s"},             // no argument left: stays as written
        {u"%999999999s", std::u16string(61, u' ') + u"Aya"}, // widths are limited to 64
        {u"%x|%s|%d", u"Aya|3|2.5"},                         // a kind that does not fit shows the plain text
        {u"100%", u"100%"},
        {u"%I64d %ls", u"Aya 3"},
        {u"%*d", u"%*d"},
    };
    for (auto& c : cases) {
        std::u16string got = format_local(c.format, {std::u16string_view(u"Aya"), int64_t(3), 2.5});
        EXPECT_EQ(Utf16ToUtf8(got), Utf16ToUtf8(c.expected)) << Utf16ToUtf8(c.format);
    }
    EXPECT_EQ(format_local(u"%08.3f|%x|%X|%c", {3.14159, int64_t(255), uint64_t(255), int64_t(u'あ')}),
              u"0003.142|ff|FF|あ");
    EXPECT_EQ(format_local(u"%u", {int64_t(-1)}), u"4294967295");
}

TEST(LocalTextSafetyTest, TranslatedTextsInPatternsMatchOnlyThemselves) {
    // A word divider or other text from local.json placed in a pattern is taken literally.
    const char16_t* texts[] = {u".", u"[", u"a|b", u"(x)*", u"\\d", u"^$", u"-", u"]", u"{2}", u"?"};
    for (const char16_t* t : texts) {
        std::string escaped = Utf16ToUtf8(regex_escape(t));
        std::string literal = Utf16ToUtf8(t);
        std::regex whole(escaped);
        EXPECT_TRUE(std::regex_match(literal, whole)) << literal;
        EXPECT_FALSE(std::regex_match(std::string("ab"), whole)) << literal;
        std::regex in_class("[" + escaped + "]+");
        EXPECT_TRUE(std::regex_match(literal, in_class)) << literal;
        EXPECT_FALSE(std::regex_match(std::string("z"), in_class)) << literal;
    }
    EXPECT_EQ(regex_escape(u"日本_a1"), u"日本_a1");
}

TEST(LocalTextTest, TheProgramsGroupsReadLocalJsonOfTheLanguageFolder) {
    testsupport::TempDir dir;
    testsupport::ScopedProgramRun run;
    dir.write("en-US/data/local.json", R"({"system": [null, "file text"], "keyboard": {"VK_F1": "Help"}})");
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    EXPECT_EQ(s16(system_text.get(1)), u"file text");
    EXPECT_EQ(s16(system_text.get(SYSTEM_YES)), u"はい");
    EXPECT_EQ(s16(saveload_text.get(0)), u"");
    EXPECT_EQ(s16(pad_dinput_text.get(0)), u"1");
    EXPECT_EQ(local_saveload.state(), GROUP_UNAVAILABLE);
    local_keyboard.load();
    EXPECT_EQ(s16(local_keyboard.find(0x70, nullptr)), u"Help");
}

TEST(LocalTextTest, OutOfRangeNumbersAndDeepNestingGiveTheDefaults) {
    std::string deep_objects;
    for (int i = 0; i < 60000; ++i)
        deep_objects += "{\"app\":";
    for (std::string text : {std::string(R"({"app": [1e999]})"), std::string(5000, '['), deep_objects}) {
        Source src;
        src.json = text;
        LocalJson json = src.make();
        LocalText app("app", &json);
        LogCapture log;
        EXPECT_EQ(s16(app.get(k_defaults, 0)), u"zero");
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

TEST(LocalTextTest, EntriesAreDecodedOnlyWhenFirstAskedFor) {
    Source src;
    src.json = R"({"app": [[], "fine", {"deep": [[]]}, []]})";
    LocalJson json = src.make();
    LocalText app("app", &json);
    LogCapture log;
    EXPECT_EQ(s16(app.get(k_defaults, 1)), u"fine");
    EXPECT_TRUE(log.lines().empty()) << "the broken entries were not touched yet";
    EXPECT_EQ(s16(app.get(k_defaults, 3)), u"three");
    EXPECT_EQ(s16(app.get(k_defaults, 3)), u"three");
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Error: 'local.json': app: 3: Decode error. (0x8000000b)"});
}

} // namespace LocalText_test
