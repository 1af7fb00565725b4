// The demo's localisation files: every language other than the first (whose texts are the program's built-in
// ones) gives each text the player meets in the opening, so none shows in the built-in language.
#include "qlib/SystemTextIds.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace DemoTexts_test {

namespace {

namespace fs = std::filesystem;

TEST(DemoTextsTest, EveryTranslationGivesTheTextsTheOpeningShows) {
    using namespace INTERNATIONAL;
    const struct {
        const char* group;
        std::vector<uint32_t> ids;
    } named[] = {
        {"system",
         {SYSTEM_YES, SYSTEM_NO, SYSTEM_LEAVE_FULL_SCREEN, SYSTEM_ITEM_WINDOW_MODE, SYSTEM_ITEM_FULL_SCREEN,
          SYSTEM_CHOICE_SPEAKER, SYSTEM_CHOICE_CANCELLED, SYSTEM_ITEM_BACK, SYSTEM_ITEM_COMPANY_PAGE,
          SYSTEM_ITEM_PRODUCT_PAGE, SYSTEM_TITLE_ERROR, SYSTEM_TITLE_WARNING, SYSTEM_TITLE_QUESTION,
          SYSTEM_TITLE_INFORMATION}},
        {"saveload",
         {SAVELOAD_EMPTY_SLOT, SAVELOAD_OVERWRITE_QUESTION, SAVELOAD_TITLE_QUESTION, SAVELOAD_QUIT_QUESTION}},
    };
    const char* source = std::getenv("VELMORRA_TEST_SOURCE");
    ASSERT_NE(source, nullptr);
    for (const char* language : {"en-US", "zh-CN", "zh-TW"}) {
        const fs::path file = fs::path(source) / "demo" / language / "data" / "local.json";
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        picojson::value root;
        const std::string error = picojson::parse(root, text);
        ASSERT_TRUE(error.empty()) << file << ": " << error;
        for (const auto& g : named) {
            ASSERT_TRUE(root.contains(g.group)) << language << " " << g.group;
            const picojson::value& texts = root.get(g.group);
            ASSERT_TRUE(texts.is<picojson::array>()) << language << " " << g.group;
            const picojson::array& list = texts.get<picojson::array>();
            for (uint32_t id : g.ids) {
                const bool given =
                    id < list.size() && list[id].is<std::string>() && !list[id].get<std::string>().empty();
                EXPECT_TRUE(given) << language << " " << g.group << " " << id;
            }
        }
    }
}

// The English interface gives its own words to the disguise (the notepad's title and name, the questions it
// asks on the way back and out, its choices on the settings sheet) and to the sheet's sorting choices, so no
// built-in Japanese shows there.
TEST(DemoTextsTest, TheEnglishInterfaceNamesTheDisguiseAndTheSortingChoicesInEnglish) {
    using namespace INTERNATIONAL;
    const struct {
        const char* group;
        std::vector<uint32_t> ids;
    } named[] = {
        {"system",
         {SYSTEM_DISGUISE_RESTORE, SYSTEM_DISGUISE_QUIT, SYSTEM_DISGUISE_NOTEPAD_TITLE,
          SYSTEM_DISGUISE_NOTEPAD_NAME, SYSTEM_DISGUISE_BLACK, SYSTEM_DISGUISE_NOTEPAD,
          SYSTEM_DISGUISE_TRAY}},
        {"app", {APP_SORT_NEVER, APP_SORT_NEVER + 1, APP_SORT_NEVER + 2, APP_SORT_NEVER + 3}},
    };
    const char* source = std::getenv("VELMORRA_TEST_SOURCE");
    ASSERT_NE(source, nullptr);
    const fs::path file = fs::path(source) / "demo" / "en-US" / "data" / "local.json";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    picojson::value root;
    ASSERT_TRUE(picojson::parse(root, text).empty()) << file;
    for (const auto& g : named) {
        ASSERT_TRUE(root.contains(g.group)) << g.group;
        const picojson::array& list = root.get(g.group).get<picojson::array>();
        for (uint32_t id : g.ids) {
            ASSERT_TRUE(id < list.size() && list[id].is<std::string>()) << g.group << " " << id;
            const std::string& t = list[id].get<std::string>();
            EXPECT_FALSE(t.empty()) << g.group << " " << id;
            for (unsigned char c : t)
                EXPECT_LT(c, 0x80) << g.group << " " << id << ": " << t;
        }
    }
}

} // namespace

} // namespace DemoTexts_test
