// The camp's skill lists and shortcut screens over the recording device and fake texts: the shortcut keys
// and the pad's modifier table, the registration screen's options, its slot rules and its hand-over to
// another slot, the shortcut viewer's lines, the skill, deviltry and repos lists and the summon screen.
#include "app/DIApplication.h"
#include "camp/register_shortcut_menu.h"
#include "camp/shortcut_keys.h"
#include "camp/shortcut_viewer.h"
#include "camp/skill_menus.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "data/KeyConfig.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "platform/win32/byteorder.h"
#include "qlib/any.h"
#include "script/LuaScript.h"
#include "tests/support/camp/CampFixture.h"
#include "tests/support/camp/ItemFixtures.h"
#include "tests/support/qlib/DataFixtures.h"
#include "ui/menu2/Menu2.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

#include <map>

namespace ShortcutScreens_test {

namespace {

using namespace quillon;
using camptest::row_spec_t;

constexpr uint32_t kWhite = 0xffffffff, kGrey = 0xff808080, kYellow = 0xffffff00;
constexpr uint32_t kOrange = 0xffeb9358, kBlack = 0xff000000;
constexpr int32_t kSlash = 0x10000101, kCleave = 0x10000102, kHex = 0x12000001, kGust = 0x10000103;
constexpr int32_t kBlink = 0x10000104, kMirelle = 0x20000101, kIlsa = 0x20000102, kBram = 0x20000103;
const row_spec_t kSword{0x02000011, 7, 0x100, 5, 1, 1};
const row_spec_t kHerb{0x02000001, 6, 0x400, 1, 9, 1};
const row_spec_t kShield{0x02000021, 8, 0x200, 9, 0, 1};

// A "btSkill" row: id, cost byte, kind, first parameter, byte 80 and the flag bytes 82 and 84.
struct skill_t {
    int32_t id = 0;
    int8_t cost = 0;
    int32_t kind = 0;
    int32_t parameter = 0;
    uint8_t b80 = 0, b82 = 0, b84 = 0;
    int16_t devil_cost = 0;
};

std::string skill_rows(const std::vector<skill_t>& skills) {
    std::string records(skills.size() * 88, '\0');
    for (size_t i = 0; i < skills.size(); ++i) {
        uint8_t* r = reinterpret_cast<uint8_t*>(records.data()) + i * 88;
        put_le_i32(r, skills[i].id);
        r[4] = uint8_t(skills[i].cost);
        put_le_i16(r + 6, skills[i].devil_cost);
        put_le_i32(r + 28, skills[i].kind);
        put_le_i32(r + 32, skills[i].parameter);
        r[80] = skills[i].b80;
        r[82] = skills[i].b82;
        r[84] = skills[i].b84;
    }
    return testsupport::fld_table({}, 88, records);
}

std::string master_of_ten(const std::vector<int32_t>& skills) {
    std::string records(128, '\0');
    uint8_t* r = reinterpret_cast<uint8_t*>(records.data());
    put_le_i32(r, 10);
    for (size_t k = 0; k < skills.size(); ++k) {
        put_le_i32(r + 8 + 12 * k, skills[k]);
        put_le_i16(r + 12 + 12 * k, 1);
        put_le_i16(r + 14 + 12 * k, 100);
    }
    return testsupport::fld_table({}, 128, records);
}

// A camp view whose battle answers the test chooses.
struct scripted_io_t : camp::camp_io_t {
    bool is_battle() override { return battle; }
    std::vector<int32_t> player_skills() override {
        ++skill_asks;
        return skills;
    }
    std::vector<int32_t> player_pending() override { return deviltry; }
    bool can_act(camp::skill_row_t row) override { return row && acting; }
    bool skill_selectable(camp::skill_row_t row) override { return row && acting; }
    bool valet_callable(int32_t unit) override { return callable.count(unit) != 0; }
    bool watch_reached(int32_t unit) override { return watched.count(unit) != 0; }
    std::shared_ptr<const void> squeeze_youkai() override {
        return battle ? std::make_shared<int32_t>(1) : nullptr;
    }
    int32_t normal_attack(camp::skill_row_t row, const camp::action_context_t&) override {
        used.push_back(row ? info::skillinf_t(row).i32(0) : 0);
        return row ? 6 : -1;
    }
    int32_t use_special(camp::skill_row_t row, int32_t option, const camp::action_context_t&) override {
        used.push_back(option);
        return row ? 6 : -1;
    }
    bool battle = false, acting = false;
    std::vector<int32_t> skills, deviltry, used;
    std::set<int32_t> callable, watched;
    int skill_asks = 0;
};

class ShortcutScreenTest : public camptest::CampTest {
  protected:
    void SetUp() override {
        CampTest::SetUp();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        files.set(u"btSkill", skill_rows({{camp::normal_attack_id, 0, 1, 0, 0, 0, 0x80},
                                          {camp::summon_skill_id, 2, 2, 0},
                                          {kSlash, 3, 2, 0, 0, 0, 0x80},
                                          {kCleave, -3, 2, 0},
                                          {kGust, 4, 55, 6, 0, 0x20},
                                          {kBlink, 1, 2, 0, 0, 0x20},
                                          {kHex, 0, 2, 0, 0x20, 0, 0, 5}}));
        rows.row(kSword);
        rows.row(kHerb);
        rows.row(kShield);
        for (int32_t valet : {kMirelle, kIlsa, kBram})
            rows.row(row_spec_t{valet, 1, 0, 0, 0, 1, 0, 0, 0, 1});
        files.set(u"btUnit", rows.unit_table());
        for (auto& [id, text] : std::map<int32_t, std::u16string>{{37, u"Skills"},
                                                                  {38, u"Deviltry"},
                                                                  {43, u"Back"},
                                                                  {60, u"Repos"},
                                                                  {78, u"Register for %s"},
                                                                  {79, u"Remove for %s"},
                                                                  {106, u"(empty)"},
                                                                  {128, u"Cost"},
                                                                  {129, u"Valet"},
                                                                  {130, u"Lv %d"},
                                                                  {137, u"Always"},
                                                                  {169, u"Life"},
                                                                  {196, u"Shortcuts"}})
            texts.texts[id] = {text};
        for (auto& [id, name] : std::map<int32_t, std::u16string>{{10, u"Hero"},
                                                                  {kSlash, u"Slash"},
                                                                  {kCleave, u"Cleave"},
                                                                  {kHerb.id, u"Herb"},
                                                                  {kSword.id, u"Sword"},
                                                                  {kMirelle, u"Mirelle"},
                                                                  {kIlsa, u"Ilsa"},
                                                                  {camp::summon_skill_id, u"Call"}})
            texts.grouped[{1, id}] = {name};
        io = std::make_shared<scripted_io_t>();
        system = pre_shared::make_pre_shared<camp::system_t>(
            camp::system_t::setup_t{std::make_shared<camptest::test_facility_t>(), io});
        owner = pre_shared::make_pre_shared<camptest::plain_node_t>(system.get(), camp::node_t::path_t{});
        data::set_ivalue(0, 10);
    }
    void TearDown() override {
        nodes.clear();
        owner.reset();
        system.reset();
        Script::SetWord("Difficulty", 0);
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        CampTest::TearDown();
    }
    std::shared_ptr<camp::itemlike_menu_t> List(std::unique_ptr<camp::itemlike_plugin_t> plugin) {
        auto list = camp::make_item_list(system.get(), owner->path, std::move(plugin));
        nodes.push_back(list);
        return list;
    }
    std::shared_ptr<camp::register_shortcut_menu_t> Register(int32_t slot,
                                                             std::pair<int32_t, int32_t> entry) {
        auto screen = pre_shared::make_pre_shared<camp::register_shortcut_menu_t>(
            system.get(), owner->path, slot, entry, camp::parts_t{});
        nodes.push_back(screen);
        return screen;
    }
    template <class T> std::vector<std::shared_ptr<T>> Live() {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& node : *system->owned)
            if (auto t = std::dynamic_pointer_cast<T>(node); t && !t->closing_depth)
                found.push_back(t);
        return found;
    }
    static std::vector<std::shared_ptr<const camp::itemlike_data_t>> DataRows(camp::itemlike_menu_t& list) {
        std::vector<std::shared_ptr<const camp::itemlike_data_t>> out;
        list.menu->for_each_row([&](const any::CAny& v, menu2::CMenu2Item&, menu2::CMenu2Item*) {
            if (const auto* row = v.as_object<camp::data_row_t>())
                out.push_back(row->row);
            return true;
        });
        return out;
    }
    // The texts and colours of a widget's rows, in order.
    static std::vector<std::pair<std::u16string, uint32_t>> Rows(widget::menu::menu_t& widget) {
        std::vector<std::pair<std::u16string, uint32_t>> out;
        menu2::CMenu2& grid = *widget.raw();
        for (int r = 0; r < grid.GetItemCount(); ++r) {
            const menu2::CMenu2Item* item = grid.GetItemAt(0, r);
            std::u16string t = item->text;
            while (!t.empty() && t.front() == u' ')
                t.erase(0, 1);
            while (!t.empty() && t.back() == u' ')
                t.pop_back();
            out.push_back({t, item->normalColor});
        }
        return out;
    }
    static inputter::state_t Fresh() {
        inputter::state_t s;
        s.fresh_input = true;
        return s;
    }
    void Decide(camp::itemlike_menu_t& list, size_t index) {
        auto row = DataRows(list).at(index);
        inputter::state_t state = Fresh();
        list.on_decide(nullptr, any::CAny::object(camp::data_row_t{row, row->is_enabled()}), state, false);
    }
    // One input frame with exactly these keys down.
    void Frame(std::initializer_list<UINT> keys) {
        std::copy(std::begin(in->keys_), std::end(in->keys_), std::begin(in->previousKeys_));
        std::fill(std::begin(in->keys_), std::end(in->keys_), BYTE(0));
        for (UINT k : keys)
            in->keys_[k] = 0x80;
    }
    std::vector<std::u16string>& Sounds() { return scenetest::recorded().sounds; }

    camptest::item_rows_t rows;
    testsupport::FakeDataFiles files;
    std::shared_ptr<scripted_io_t> io;
    std::shared_ptr<camp::system_t> system;
    std::shared_ptr<camptest::plain_node_t> owner;
    std::vector<std::shared_ptr<camp::node_t>> nodes;
};

// ---- keys ----

TEST(ShortcutKeys, PadModifiersMapTheFirstSixButtons) {
    struct case_t {
        uint32_t modifier;
        std::array<bool, 6> down;
        int32_t slot;
    };
    const case_t cases[] = {
        {1, {true, false, false, false, false, false}, 0},
        {1, {false, false, false, true, false, false}, 3},
        {1, {false, false, false, false, true, false}, 4},
        {1, {false, false, false, false, false, true}, 4},
        {2, {true, false, false, false, false, false}, 5},
        {2, {false, false, false, false, true, false}, 9},
        {2, {false, false, false, false, false, true}, 9},
        {1, {false, true, true, false, false, false}, 1},
        {3, {true, false, false, false, false, false}, -1},
        {0, {true, false, false, false, false, false}, -1},
        {1, {false, false, false, false, false, false}, -1},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(camp::pad_shortcut_number(c.modifier, c.down), c.slot) << "modifier " << c.modifier;
    EXPECT_EQ(camp::shortcut_number(0), 1);
    EXPECT_EQ(camp::shortcut_number(9), 0);
}

TEST_F(ShortcutScreenTest, NumberKeysGiveTheirSlots) {
    data::KEYCFG::instance().assign(data::KEYCFG::defaults());
    Frame({});
    EXPECT_EQ(camp::pressed_shortcut_number(), -1);
    Frame({'3'});
    EXPECT_EQ(camp::pressed_shortcut_number(), 2);
    Frame({'3'});
    EXPECT_EQ(camp::pressed_shortcut_number(), -1) << "held, not pressed again";
    Frame({'0'});
    EXPECT_EQ(camp::pressed_shortcut_number(), 9);
}

// ---- registration ----

TEST_F(ShortcutScreenTest, AnEmptyEntryCanNeitherBeRegisteredNorRemoved) {
    auto screen = Register(0, {0, 0});
    const auto shown = Rows(*screen->menu);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].first, u"1");
    EXPECT_EQ(shown[1], std::make_pair(std::u16string(u"Register for Hero"), kGrey));
    EXPECT_EQ(shown[2], std::make_pair(std::u16string(u"Remove for Hero"), kGrey));
    EXPECT_EQ(shown[3].first, u"Back") << "outside a battle the close row";
    for (int32_t id : {78, 79}) {
        Sounds().clear();
        inputter::state_t state = Fresh();
        screen->on_decide(nullptr, any::CAny::object(camp::register_shortcut_menu_t::option_t{id, 10}), state,
                          false);
        EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se003"});
    }
    EXPECT_EQ(data::shortcut()[0], std::make_pair(0, 0));
}

TEST_F(ShortcutScreenTest, AnEntryAlreadyOnTheSlotOffersRemoveWithTheCursor) {
    data::set_shortcut_slot(9, {kHerb.id, 0});
    auto screen = Register(9, {kHerb.id, 0});
    const auto shown = Rows(*screen->menu);
    EXPECT_EQ(shown[0].first, u"0 Herb") << "slot 9 is numbered 0";
    EXPECT_EQ(shown[1].second, kGrey);
    EXPECT_EQ(shown[2].second, kWhite);
    EXPECT_EQ(screen->menu->pendingRow, 2);
    Sounds().clear();
    inputter::state_t state = Fresh();
    screen->on_decide(nullptr, any::CAny::object(camp::register_shortcut_menu_t::option_t{79, 10}), state,
                      false);
    EXPECT_EQ(data::shortcut()[9], std::make_pair(0, 0));
    EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se001"});
    EXPECT_FALSE(state.fresh_input);
    EXPECT_TRUE(Live<camp::register_shortcut_menu_t>().empty()) << "the screen closed";
}

TEST_F(ShortcutScreenTest, RegisteringStoresTheEntry) {
    auto screen = Register(2, {kShield.id, 3});
    inputter::state_t state = Fresh();
    screen->on_decide(nullptr, any::CAny::object(camp::register_shortcut_menu_t::option_t{78, 10}), state,
                      false);
    EXPECT_EQ(data::shortcut()[2], std::make_pair(kShield.id, 3));
    EXPECT_EQ(data::sections().shortcut.bytes_valid, 0) << "the section is written anew";
}

TEST_F(ShortcutScreenTest, WhatMayBeRegistered) {
    struct case_t {
        const char* what;
        std::vector<int32_t> master; // empty: no record of unit kind 10
        int32_t id;
        bool allowed;
    };
    const case_t cases[] = {
        {"an item without a row", {}, 0x020000FF, true},
        {"equipment kind 10 wears", {}, kShield.id, true},
        {"a weapon kind 10 has no row to wear", {}, kSword.id, false},
        {"a consumable", {}, kHerb.id, true},
        {"a skill without a record", {}, kCleave, true},
        {"a skill the record lists", {kSlash, kCleave}, kCleave, true},
        {"a skill the record does not list", {kSlash}, kCleave, false},
        {"the normal attack", {kSlash}, 0x10000001, true},
        {"a command skill", {kSlash}, 0x10000051, true},
        {"a deviltry", {kSlash}, kHex, true},
    };
    for (const case_t& c : cases) {
        if (c.master.empty())
            files.remove(u"btMaster");
        else
            files.set(u"btMaster", master_of_ten(c.master));
        info::master_table().invalidate();
        EXPECT_EQ(camp::register_shortcut_menu_t::can_register_entry({c.id, 0}), c.allowed) << c.what;
    }
}

TEST_F(ShortcutScreenTest, InABattleTheCloseButtonReplacesTheCloseRow) {
    io->battle = true;
    auto screen = Register(0, {kHerb.id, 0});
    EXPECT_EQ(Rows(*screen->menu).size(), 3u);
    EXPECT_NE(screen->menu->button(widget::menu::menu_t::close_button), nullptr);
}

TEST_F(ShortcutScreenTest, TheKeyOfAnotherSlotHandsTheScreenOver) {
    data::KEYCFG::instance().assign(data::KEYCFG::defaults());
    auto screen = Register(0, {kHerb.id, 0});
    menu2::CMenu2& grid = *screen->menu->raw();
    grid.groupActive = true;
    grid.visible = true;
    Frame({'1'});
    grid.Advance(0.016);
    EXPECT_EQ(Live<camp::register_shortcut_menu_t>().size(), 1u) << "its own slot does nothing";
    Frame({'5'});
    Sounds().clear();
    grid.Advance(0.016);
    auto live = Live<camp::register_shortcut_menu_t>();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->slot, 4);
    EXPECT_EQ(live[0]->entry, std::make_pair(kHerb.id, 0));
    EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se001"});
    nodes.clear();
    screen.reset();
}

// ---- viewer ----

TEST_F(ShortcutScreenTest, TheViewerListsEverySlotAndPreviewsTheEditedOne) {
    data::set_shortcut_slot(0, {kSword.id, 0});
    data::set_shortcut_slot(9, {kSlash, 0});
    auto viewer = camp::make_shortcut_viewer(*system, 621, 360, 10, 9, {0, 0});
    EXPECT_EQ(viewer->y, 217.0f);
    EXPECT_EQ(camp::shortcut_viewer_t::line_y(3), 92.0f);
    auto lines = viewer->shown_lines();
    ASSERT_EQ(lines.size(), 10u) << "the title and the nine other slots";
    EXPECT_EQ(lines[0].text, u"Shortcuts");
    EXPECT_EQ(lines[1].n, 1);
    EXPECT_EQ(lines[1].text, u"1 Sword");
    EXPECT_EQ(lines[2].text, u"2 (empty)");
    EXPECT_EQ(lines[9].n, 9);
    struct case_t {
        int32_t option;
        const char16_t* text;
        uint32_t colour;
    };
    for (const case_t& c : {case_t{78, u"0 (empty)", kOrange}, case_t{79, u"0 (empty)", kOrange},
                            case_t{43, u"0 Slash", kBlack}, case_t{0, u"0 Slash", kBlack}}) {
        std::shared_ptr<void> held = viewer->slot_line(c.option);
        lines = viewer->shown_lines();
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines.back().n, 10) << "slot 9 stands at the bottom";
        EXPECT_EQ(lines.back().text, c.text) << c.option;
        EXPECT_EQ(lines.back().colour, c.colour) << c.option;
    }
    EXPECT_EQ(viewer->shown_lines().size(), 10u) << "a line shows only while held";
    EXPECT_EQ(camp::make_shortcut_viewer(*system, 0, 0, 3, 0, {0, 0})->shown_lines().size(), 1u);
}

TEST_F(ShortcutScreenTest, TheCursorPreviewsTheOptionOnTheSlot) {
    auto screen = Register(1, {kHerb.id, 0});
    ASSERT_NE(screen->viewer, nullptr);
    camp::parts_t parts;
    screen->on_cursor(&screen->menu->row_values()[1], parts);
    EXPECT_EQ(screen->viewer->shown_lines().back().text, u"2 Herb");
    EXPECT_EQ(screen->viewer->shown_lines().back().colour, kOrange);
}

// ---- skill lists ----

TEST_F(ShortcutScreenTest, TheSkillListShowsCostsKeysAndStaysGreyInTheCamp) {
    io->skills = {kSlash, kCleave, camp::normal_attack_id, camp::summon_skill_id};
    auto plugin = std::make_unique<camp::skill_menu_t::plugin_t>(system.get());
    EXPECT_EQ(plugin->visible_rows(), 5) << "the skills and the close row";
    auto list = List(std::move(plugin));
    auto shown = DataRows(*list);
    ASSERT_EQ(shown.size(), 4u);
    std::u16string right;
    shown[0]->right_text(right);
    EXPECT_EQ(right, u"   3");
    shown[1]->right_text(right);
    EXPECT_EQ(right, u"Life") << "a negative cost";
    std::pair<int32_t, int32_t> a, b;
    shown[0]->key(a);
    shown[2]->key(b);
    EXPECT_EQ(a, std::make_pair(camp::normal_attack_id, 0)) << "normal attacks share one key";
    EXPECT_EQ(a, b);
    EXPECT_FALSE(shown[0]->is_enabled());
    EXPECT_TRUE(shown[3]->is_enabled()) << "the summon skill";
    EXPECT_TRUE(shown[0]->is_known_equipment());

    files.set(u"btDifficulty", [] {
        std::string record(196, '\0');
        put_le_i32(reinterpret_cast<uint8_t*>(record.data()), 4);
        record[192] = 2;
        return testsupport::fld_table({}, 196, record);
    }());
    Script::SetWord("Difficulty", 4);
    camp::skill_menu_t::data_t free(system.get(), kCleave);
    free.right_text(right);
    EXPECT_EQ(right, u"   0") << "the difficulty makes skills free";
}

TEST_F(ShortcutScreenTest, TheSkillListStopsAtFifteenRowsAndKeepsOneListPerPlayer) {
    io->skills.assign(20, kSlash);
    camp::skill_menu_t::plugin_t plugin(system.get());
    EXPECT_EQ(plugin.visible_rows(), 15);
    io->battle = true;
    EXPECT_EQ(plugin.visible_rows(), 15);
    io->skills = {kCleave};
    EXPECT_EQ(plugin.skills_of_player().size(), 20u) << "asked once for this player";
    data::set_ivalue(0, 11);
    EXPECT_EQ(plugin.skills_of_player().size(), 1u);
    io->skills = {};
    data::set_ivalue(0, 10);
    EXPECT_EQ(plugin.skills_of_player().size(), 20u);
    EXPECT_EQ(io->skill_asks, 2);
}

TEST_F(ShortcutScreenTest, UsingASkillGoesThroughTheView) {
    io->skills = {kSlash};
    io->acting = true;
    auto list = List(std::make_unique<camp::skill_menu_t::plugin_t>(system.get()));
    Decide(*list, 0);
    EXPECT_EQ(io->used, std::vector<int32_t>{kSlash});
}

TEST_F(ShortcutScreenTest, TheSummonSkillOpensTheValetList) {
    ASSERT_TRUE(data::add_valet(kMirelle, 2).record);
    ASSERT_TRUE(data::add_valet(kIlsa, 1).record);
    ASSERT_TRUE(data::add_valet(kBram, 1).record);
    data::dvalet_for_change()[kBram].transient = 1;
    data::dvalet_for_change()[kMirelle].level.level = 2;
    io->skills = {camp::summon_skill_id};
    auto list = List(std::make_unique<camp::skill_menu_t::plugin_t>(system.get()));
    Sounds().clear();
    Decide(*list, 0);
    EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se001"});
    std::shared_ptr<camp::itemlike_menu_t> summon;
    for (auto& l : Live<camp::itemlike_menu_t>())
        if (dynamic_cast<camp::summon2_menu_t::plugin_t*>(l->plugin.get()))
            summon = l;
    ASSERT_NE(summon, nullptr);
    auto* plugin = static_cast<camp::summon2_menu_t::plugin_t*>(summon->plugin.get());
    EXPECT_EQ(plugin->radar_token, nullptr) << "the camp switches no radar";
    auto valets = DataRows(*summon);
    ASSERT_EQ(valets.size(), 2u) << "a flagged valet is not listed";
    std::u16string label, right;
    valets[0]->label(label);
    valets[0]->right_text(right);
    EXPECT_EQ(label, u"Mirelle");
    EXPECT_EQ(right, u"Lv 2");
    EXPECT_FALSE(valets[0]->is_enabled());
    Sounds().clear();
    Decide(*summon, 0);
    EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se003"});
}

TEST_F(ShortcutScreenTest, SummonRowsFollowTheSkillTheCallAndTheWatch) {
    ASSERT_TRUE(data::add_valet(kMirelle, 1).record);
    ASSERT_TRUE(data::add_valet(kIlsa, 1).record);
    io->battle = true;
    io->callable = {kMirelle};
    io->watched = {kIlsa};
    const camp::skill_row_t call = camp::skill_row_of(camp::summon_skill_id);
    auto grey =
        List(std::make_unique<camp::summon2_menu_t::plugin_t>(system.get(), camp::summon_skill_id, call));
    EXPECT_NE(static_cast<camp::summon2_menu_t::plugin_t*>(grey->plugin.get())->radar_token, nullptr);
    EXPECT_FALSE(DataRows(*grey)[0]->is_enabled()) << "the skill cannot be used now";
    io->acting = true;
    auto list =
        List(std::make_unique<camp::summon2_menu_t::plugin_t>(system.get(), camp::summon_skill_id, call));
    auto valets = DataRows(*list);
    EXPECT_TRUE(valets[0]->is_enabled());
    EXPECT_FALSE(valets[1]->is_enabled());
    EXPECT_EQ(valets[1]->text_colour(false), kYellow) << "a reached watch, callable or not";
    std::pair<int32_t, int32_t> key;
    valets[0]->key(key);
    EXPECT_EQ(key, std::make_pair(camp::summon_skill_id, kMirelle));
    Decide(*list, 0);
    EXPECT_EQ(io->used, std::vector<int32_t>{kMirelle});
}

TEST_F(ShortcutScreenTest, DeviltryAndReposRows) {
    io->deviltry = {kHex};
    io->acting = true;
    auto devil = List(std::make_unique<camp::devil_menu_t::plugin_t>(system.get()));
    auto hex = DataRows(*devil);
    ASSERT_EQ(hex.size(), 1u);
    std::u16string right;
    hex[0]->right_text(right);
    EXPECT_EQ(right, u"Always") << "byte 80 bit 0x20";
    camp::devil_menu_t::data_t priced(system.get(), kSlash, true);
    priced.right_text(right);
    EXPECT_EQ(right, u"");
    EXPECT_TRUE(hex[0]->is_enabled());
    EXPECT_FALSE(camp::devil_menu_t::data_t(system.get(), kHex, false).is_enabled());

    auto repos = List(std::make_unique<camp::repos_menu_t::plugin_t>(system.get()));
    auto moves = DataRows(*repos);
    ASSERT_EQ(moves.size(), 2u) << "the skills with byte 82 bit 0x20";
    EXPECT_FALSE(moves[0]->is_enabled()) << "no active valet";
    data::avalet_lookup(kMirelle, true);
    EXPECT_TRUE(moves[0]->is_enabled());
    camp::parts_t parts;
    moves[0]->on_cursor(parts);
}

// ---- the list's shortcut keys ----

TEST_F(ShortcutScreenTest, AShortcutKeyOnASkillRowOpensTheRegistration) {
    data::KEYCFG::instance().assign(data::KEYCFG::defaults());
    io->skills = {kCleave};
    auto list = List(std::make_unique<camp::skill_menu_t::plugin_t>(system.get()));
    menu2::CMenu2& grid = *list->menu->raw();
    grid.groupActive = true;
    grid.visible = true;
    grid.SetCursor(menu2::Grid{0, 0}, true);
    Frame({'5'});
    Sounds().clear();
    inputter::state_t state = Fresh();
    list->input(state);
    auto screens = Live<camp::register_shortcut_menu_t>();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0]->slot, 4);
    EXPECT_EQ(screens[0]->entry, std::make_pair(kCleave, 0));
    EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se001"});
    EXPECT_FALSE(state.fresh_input);
}

} // namespace

} // namespace ShortcutScreens_test
