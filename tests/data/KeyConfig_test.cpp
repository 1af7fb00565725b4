// The key configuration: defaults, the file save910.dat, binding texts and overlaps.
#include "data/KeyConfig.h"

#include "app/DIApplication.h"
#include "platform/icu/icubreak.h"
#include "platform/windows.h"
#include "qlib/FileName.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/SaveFile.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace KeyConfig_test {

using quillon::data::KEYCFG;

namespace {

const KEYCFG::accept_t all = [](const void*) { return true; };

class KeyConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }
    void store(const std::string& json) {
        std::string doc = testsupport::tagged_from_json(json);
        ASSERT_EQ(SaveFile(KEYCFG::file_path().c_str(), doc.data(), DWORD(doc.size()), 0), 1);
    }
    static std::u16string text(const KEYCFG& c, int kind, int id) {
        std::u16string out = u"stale";
        return c.binding_text(out, kind, id, all);
    }
    static std::vector<uint32_t> words(KEYCFG& c) {
        std::vector<uint32_t> out = {c.direction_keys, c.spare_keys};
        for (const auto& b : c.bindings())
            out.push_back(b.binding->binding);
        return out;
    }
    testsupport::TempDir home;
};

std::u16string pad_name(int button) {
    if (const DIApplication* input = DIApplication::Get())
        return input->GetPadButtonName(button, 0);
    std::string digits = std::to_string(button);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

TEST_F(KeyConfigTest, WithoutAFileTheDefaultsApply) {
    KEYCFG c = KEYCFG::blank();
    EXPECT_FALSE(c.load());
    KEYCFG d = KEYCFG::defaults();
    EXPECT_EQ(words(c), words(d));
    EXPECT_EQ(c.action_1.binding, 0x000002A2u);
    EXPECT_EQ(c.action_2.binding, 0x0000010Du);
    EXPECT_EQ(c.direction_keys, 0x28272625u);
    EXPECT_EQ(c.number_keys[9].binding, 0x30u);
    struct case_t {
        int kind, id;
        std::u16string text;
    } cases[] = {
        {1, 2, KEYCFG::binding_name(VK_RETURN)},
        {2, 2, pad_name(0)},
        {1, 50, KEYCFG::binding_name(VK_LEFT)},
        {1, 53, KEYCFG::binding_name(VK_DOWN)},
        {1, 54, u""},
        {2, 50, u""},
        {1, 4, u""},
        {2, 4, u""},
        {255, 2, u""},
        {1, 0, u""},
        {1, 6, KEYCFG::binding_name(VK_TAB)}, // two bindings, one name
        {2, 1, pad_name(1)},
        {1, 99, u""},
    };
    for (const auto& t : cases)
        EXPECT_EQ(text(c, t.kind, t.id), t.text) << t.kind << " " << t.id;
    EXPECT_FALSE(KEYCFG::binding_name(VK_RETURN).empty());
    // Two different names are joined.
    c.action_6_alt.binding = VK_ESCAPE;
    EXPECT_EQ(text(c, 1, 6), KEYCFG::binding_name(VK_TAB) + u" / " + KEYCFG::binding_name(VK_ESCAPE));
    // A right-hand modifier of a default binding is stored as its left-hand twin.
    EXPECT_EQ(KEYCFG::overlapable_t::of(VK_RCONTROL, -1).binding, uint32_t(VK_LCONTROL));
    EXPECT_EQ(KEYCFG::overlapable_t::of(VK_RSHIFT, 0).binding, 0x100u | VK_LSHIFT);
}

TEST_F(KeyConfigTest, DefaultsSaveAndLoadByteForByte) {
    KEYCFG d = KEYCFG::defaults();
    ASSERT_TRUE(d.save());
    auto [block, size] = quillon::read_resource_file(KEYCFG::file_path().c_str());
    ASSERT_NE(block, nullptr);
    std::vector<uint8_t> file(block, block + size);
    LocalFree(block);
    std::string expected = testsupport::tagged_from_json(R"([
        [-1, -2, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 12, 13, 14, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109],
        [{"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0},
         {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0},
         {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0},
         {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}, {"$uint": 0}],
        [673654309, 0, 674, 269, 800, 0, 1440, 1033, 1033, 800, 36, 1571, 1825, 34, 45, 46, 0,
         49, 50, 51, 52, 53, 54, 55, 56, 57, 48]])");
    EXPECT_EQ(file, std::vector<uint8_t>(expected.begin(), expected.end()));
    KEYCFG c = KEYCFG::blank();
    EXPECT_TRUE(c.load());
    EXPECT_EQ(words(c), words(d));
    EXPECT_EQ(c.encode(), file);
}

TEST_F(KeyConfigTest, RowsAreLookedUpByIdWithSubKeyZero) {
    // Two rows with id 6, a row (5, 1, v), an id 0 row, bytes 2-3 of a value, a repeated id 3.
    store(R"([[6, 6, 5, 0, 3, 3, 1], [0, 0, 1, 0, 0, 0, 0, 0],
              [777, 888, 999, 5, -1412628160, 12, 65]])");
    KEYCFG c = KEYCFG::blank();
    EXPECT_TRUE(c.load());
    EXPECT_EQ(c.action_6.binding, 777u);
    EXPECT_EQ(c.action_6_alt.binding, 777u);
    EXPECT_EQ(c.action_5.binding, 0u);
    EXPECT_EQ(c.action_3.binding, 0xABCD0140u); // every byte kept
    EXPECT_EQ(c.action_1.binding, 65u);
    EXPECT_EQ(c.action_2.binding, 0u); // missing rows stay unbound
    EXPECT_EQ(c.direction_keys, 0u);
    ASSERT_TRUE(c.save());
    KEYCFG again = KEYCFG::blank();
    again.load();
    EXPECT_EQ(again.action_3.binding, 0xABCD0140u);
}

TEST_F(KeyConfigTest, FilesOfTheWrongShape) {
    struct case_t {
        const char* json;
        bool applied;
    } cases[] = {
        {"[[], [], []]", true},             // accepted: every binding unbound
        {"[[1, 2], [0], [3, 4]]", false},   // sub-key column shorter than the ids
        {"[[1, 2], [0, 0], [3]]", false},   // value column shorter
        {"[[1], [0]]", false},              // two columns
        {"[[1], 5, [3]]", false},           // a column that is not an array
        {R"({"a": 1})", false},             // not an array
        {"[[1], [0, 0], [3, 4], 9]", true}, // longer columns and extra elements are ignored
    };
    for (const auto& t : cases) {
        store(t.json);
        KEYCFG c = KEYCFG::blank();
        EXPECT_EQ(c.load(), t.applied) << t.json;
        if (!t.applied) {
            EXPECT_EQ(c.action_1.binding, 0x2A2u) << t.json; // the defaults
        }
    }
    store("[[], [], []]");
    KEYCFG empty = KEYCFG::blank();
    empty.load();
    for (uint32_t w : words(empty))
        EXPECT_EQ(w, 0u);
    std::string damaged = "\x08\x3F\xFF";
    ASSERT_EQ(SaveFile(KEYCFG::file_path().c_str(), damaged.data(), DWORD(damaged.size()), 0), 1);
    KEYCFG d = KEYCFG::blank();
    EXPECT_FALSE(d.load());
    EXPECT_EQ(d.action_1.binding, 0x2A2u);
}

TEST_F(KeyConfigTest, OverlapsTieTheFirstGroupToTheSecond) {
    KEYCFG c = KEYCFG::defaults();
    ASSERT_EQ(c.action_3.keyboard_overlaps.size(), 1u);
    ASSERT_EQ(c.action_3.pad_overlaps.size(), 1u);
    ASSERT_EQ(c.action_7.keyboard_overlaps.size(), 1u);
    ASSERT_EQ(c.action_7.pad_overlaps.size(), 1u);
    EXPECT_EQ(c.action_3.keyboard_overlaps[0], c.action_7.keyboard_overlaps[0]); // one shared object
    EXPECT_EQ(c.action_3.keyboard_overlaps[0]->code, VK_SPACE);
    EXPECT_EQ(c.action_3.pad_overlaps[0]->code, 3); // button 2 plus one
    for (const auto& b : c.bindings())
        if (b.binding != &c.action_3 && b.binding != &c.action_7) {
            EXPECT_TRUE(b.binding->keyboard_overlaps.empty()) << b.id;
            EXPECT_TRUE(b.binding->pad_overlaps.empty()) << b.id;
        }
    // Two bindings of one group never overlap; a first-group key shared by two second-group bindings makes
    // two.
    c.action_1.binding = VK_HOME;
    c.action_2.binding = VK_HOME;
    c.action_12.binding = VK_HOME;
    c.rebuild_overlaps();
    EXPECT_EQ(c.action_1.keyboard_overlaps.size(), 2u);
    EXPECT_EQ(c.actions_8_9.first.keyboard_overlaps.size(), 2u);
    EXPECT_EQ(c.action_12.keyboard_overlaps.size(), 2u);
}

TEST_F(KeyConfigTest, LanguagesWithoutWordDividersLoseTheBlanks) {
    // Key names from a test source: one with a blank and an ideographic space.
    SetKeyNameSource({[](UINT vk) -> std::u16string { return vk == VK_PRIOR ? u"Page Up\u3000Key" : u""; },
                      [](const char*, int) -> std::u16string { return u""; }});
    auto& info = INTERNATIONAL::LocalizeInfoEx::instance();
    const bool saved = info.worddivider;
    info.worddivider = true;
    std::u16string with = KEYCFG::binding_name(VK_PRIOR);
    info.worddivider = false;
    std::u16string without = KEYCFG::binding_name(VK_PRIOR);
    KEYCFG c = KEYCFG::defaults();
    std::u16string action_text;
    c.binding_text(action_text, 1, 10, all);
    info.worddivider = saved;
    SetKeyNameSource({});
    EXPECT_EQ(with, u"Page Up\u3000Key");
    EXPECT_EQ(without, u"PageUpKey");
    EXPECT_EQ(action_text, u"PageUpKey");
    for (char32_t ch : {U' ', U'\t', U'\u3000', U'\u00A0'})
        EXPECT_TRUE(platform::icu::is_white_space(int32_t(ch))) << int(ch);
    for (char32_t ch : {U'a', U'_', U'\u3001'})
        EXPECT_FALSE(platform::icu::is_white_space(int32_t(ch))) << int(ch);
}

TEST_F(KeyConfigTest, TheInstanceIsLoadedOnce) {
    KEYCFG& first = KEYCFG::instance();
    EXPECT_EQ(&first, &KEYCFG::instance());
    EXPECT_NE(first.action_2.binding, 0u); // never blank
}

} // namespace KeyConfig_test
