// Item display texts on fixture battle texts: unidentified names, affixes, colour, plus levels, details and
// the equipped-item text with its effect keywords.
#include "data/GameState.h"
#include "data/ItemText.h"
#include "data/MasterTables.h"
#include "platform/win32/codepage.h"
#include "qlib/TextEncoding.h"
#include "qlib/basic_string.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace ItemText_test {

using namespace quillon::data;

namespace {

constexpr int32_t sword = 0x02000011; // type 7, two append slots, appearance 0x21000005
constexpr int32_t coat = 0x02000021;  // type 8, one slot, locks when equipped
constexpr int32_t chest = 0x02000001; // type 6, storage expansion
constexpr int32_t appearance = 0x21000005;
constexpr int32_t hero = 0x20000001;

class ItemTextTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        set_table(u"btUnit", "unit", R"([
            {"id": 536870913, "type": 1},
            {"id": 33554449, "type": 7, "group": 553648133, "item_flags": 8},
            {"id": 33554465, "type": 8, "item_flags": 4},
            {"id": 33554433, "type": 6, "use_kind": 7, "stack_limit": 9}])");
        set_table(u"btPassive", "passive", R"([
            {"source_id": 33554449, "passive_id": 1, "kind": 2, "target": 603979777},
            {"source_id": 33554449, "passive_id": 2, "kind": 21}])");
        files.set(u"btImage",
                  testsupport::fld_from_json(
                      R"({"record_size": 64, "fields": [{"name": "id", "type": "i32", "offset": 0},
                                      {"name": "icon", "type": "i32", "offset": 4}]})",
                      R"([{"id": 553648133, "icon": 42}])"));
        testsupport::LogCapture quiet;
        reset_game_state();
        auto& t = texts.texts;
        t[{0, 105, 0}] = u"Unknown";
        t[{0, 105, 4}] = u"%s of unknown make";
        t[{1, appearance, 0}] = u"Longblade";
        t[{1, sword, 0}] = u"Sword";
        t[{1, coat, 0}] = u"Coat";
        t[{0, 0x10a, 5}] = u"Keen";
        t[{0, 0x10a, 3}] = u"Sharp";
        t[{0, 0x10b, 3}] = u"Flame";
        t[{0, 0x10b, 8}] = u"Ember";
        t[{0, 0x10c, 10}] = u"Stout";
        t[{0, 0x118, 0}] = u"fire";
        t[{0, 229, 1}] = u"twin";
        t[{0, 225, 1}] = u"binding";
        t[{0, 230, 1}] = u"cursed";
        t[{1, sword, 4}] = u"Burns.";
        t[{1, chest, 1}] = u"Adds %d slots.";
    }
    void TearDown() override {
        testsupport::LogCapture quiet;
        reset_game_state();
        MasterDataTest::TearDown();
    }
    static item_t make(int32_t id, uint32_t flags = item_flag::identified) {
        item_t item;
        item.id = id;
        item.info = item_row_of(id);
        if (item.info && quillon::info::unitinf_t(item.info).is_equipment())
            flags |= item_flag::unique;
        item.flags = flags;
        return item;
    }
    static std::u16string long_text(const item_t& item) {
        return item_description(item, 0, 5, 10, 3, 8, false, true, false);
    }
    datatest::FakeTexts texts;
};

} // namespace

TEST_F(ItemTextTest, UnidentifiedItemsShowTheirAppearance) {
    item_t item = make(sword, item_flag::unidentified);
    item.append(0) = 3;
    EXPECT_EQ(long_text(item), u"Longblade of unknown make");
    EXPECT_EQ(item_description(item, 0, 3, 8, 3, 8, false, true, true), u"Flame-Sword");
    // Without the list element the plain unknown name.
    texts.texts.erase({0, 105, 4});
    EXPECT_EQ(long_text(item), u"Unknown");
    // A translation with more placeholders than arguments still renders.
    texts.texts[{0, 105, 4}] = u"%s %s %d%n";
    EXPECT_EQ(long_text(item), u"Longblade %s %d%n");
    EXPECT_EQ(long_text(item_t()), u"");
}

TEST_F(ItemTextTest, AffixesAroundTheName) {
    struct case_t {
        int32_t id, a0, a1;
        bool extra;
        int32_t level;
        bool short_set;
        std::u16string expected;
    } cases[] = {
        {sword, 3, 0, true, 0, false, u"KeenSword-Flame"},  // extra append first, kind 3 second
        {sword, 3, 0, true, 0, true, u"Sharp-Sword-Flame"}, // pre = suf: the prefix takes "-"
        {sword, 3, 0, false, 0, false, u"Sword"},           // a lone append is the prefix (element 5)
        {sword, 3, 0, false, 3, true, u"Flame-Sword +3"},   // short set: element 3
        {sword, 0, 0, false, -2, false, u"Sword -2"},
        {coat, 4, 0, false, 0, false, u"StoutCoat"},
        {coat, 3, 0, true, 0, false, u"Coat"}, // one slot: the extra append is not listed
    };
    for (const case_t& c : cases) {
        item_t item = make(c.id);
        item.append(0) = c.a0;
        item.append(1) = c.a1;
        if (c.extra)
            item.flags |= item_flag::extra_append;
        item.level() = c.level;
        std::u16string got =
            c.short_set ? item_description(item, 0, 3, 8, 3, 8, false, true, false) : long_text(item);
        EXPECT_EQ(got, c.expected) << c.id << " " << c.a0 << " " << c.level;
    }
}

TEST_F(ItemTextTest, IconAndRedColourForLockedItems) {
    item_t item = make(sword, item_flag::unidentified | item_flag::lock);
    EXPECT_EQ(item_long_description(item), u"{2a}Longblade of unknown make");
    item.owner() = hero;
    EXPECT_EQ(item_long_description(item), u"{2a}[ff8080]Longblade of unknown make[]");
    item.owner() = 0;
    item.flags = item_flag::unique | item_flag::identified | item_flag::lock;
    EXPECT_EQ(item_long_description(item), u"{2a}[ff8080]Sword[]");
    EXPECT_EQ(item_short_description(make(coat)), u"{00}Coat");
}

TEST_F(ItemTextTest, DetailsAndNotes) {
    item_t item = make(sword);
    EXPECT_EQ(item_detail(item), u"");
    item.append(0) = 1;
    EXPECT_EQ(item_detail(item), u"Burns.");
    EXPECT_EQ(item_long_name(item), u"");
    EXPECT_EQ(item_detail(make(chest)), u"Adds 1 slots.");
    EXPECT_EQ(item_detail_or_note(make(coat)), u"");
    texts.texts[{1, coat, 1}] = u"Warm.";
    EXPECT_EQ(item_detail_or_note(make(coat)), u"Warm.");
    // The note is never a format of its own: a stray placeholder stays text.
    texts.texts[{1, chest, 1}] = u"%s%s%d%d";
    EXPECT_EQ(item_detail(make(chest)), u"1%s%d%d");
}

TEST_F(ItemTextTest, EquippedItemNameWithEffects) {
    EXPECT_EQ(equipped_item_name(hero, 7, false, true), "");
    item_t item = make(sword);
    item.owner() = hero;
    item.level() = 3;
    sections().items.get_for_change().items.push_back(item);
    EXPECT_EQ(equipped_item_name(hero, 7, false, false), "Sword");
    EXPECT_EQ(equipped_item_name(hero, 7, false, true), "Sword+3,twin,fire");

    item_t coat_item = make(coat, item_flag::identified | item_flag::lock);
    coat_item.owner() = hero;
    sections().items.get_for_change().items.push_back(coat_item);
    EXPECT_EQ(equipped_item_name(hero, 8, true, true), "Coat,binding,cursed");

    std::u16string list;
    append_with_comma(list, u"");
    append_with_comma(list, u"a");
    EXPECT_EQ(list, u",a");
}

TEST_F(ItemTextTest, ScriptTextInTheThreadCodePage) {
    platform::SetAnsiCodePage(932);
    TRANS_CODE::clear_thread_code_page();
    texts.texts[{1, sword, 0}] = u"\u3042";
    item_t item = make(sword);
    item.owner() = hero;
    sections().items.get_for_change().items.push_back(item);
    std::string narrow = equipped_item_name(hero, 7, true, false);
    platform::SetAnsiCodePage(1252);
    TRANS_CODE::clear_thread_code_page();
    EXPECT_EQ(narrow, "\x82\xA0");
    EXPECT_STREQ(quillon::basic_string_t<char16_t>().to_multibyte(), "");
}

} // namespace ItemText_test
