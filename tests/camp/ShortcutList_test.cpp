// The shortcut list and the floor-object menu over the recording device: the list's rows for every kind of
// slot (empty, a held item with its action code, an item not held, the normal attack, a summon whose valet
// left, deviltry), the icon tags taken out of labels, the number keys and the shortcut editor that decides a
// slot at once; the floor menu's commands for an item or another object, refusals and the player switch.
#include "app/DIApplication.h"
#include "camp/facilities.h"
#include "camp/lower_menu.h"
#include "camp/shortcuts_menu.h"
#include "camp/skill_menus.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "data/KeyConfig.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "platform/win32/byteorder.h"
#include "qlib/any.h"
#include "tests/support/camp/CampFixture.h"
#include "tests/support/camp/ItemFixtures.h"
#include "tests/support/qlib/DataFixtures.h"
#include "ui/menu2/Menu2.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

#include <map>

namespace ShortcutList_test {

namespace {

using namespace quillon;
using camptest::row_spec_t;

constexpr uint32_t kWhite = 0xffffffff, kGrey = 0xff808080;
constexpr int32_t kSlash = 0x10000101, kCall = 0x1000002C, kHex = 0x12000001, kMirelle = 0x20000101;
const row_spec_t kHerb{0x02000001, 6, 0x400, 1, 9, 1};
const row_spec_t kLens{0x02000008, 6, 0x400, 2, 9, 1, 1};
const row_spec_t kSword{0x02000011, 7, 0x100, 5, 1, 1};
const row_spec_t kShield{0x02000021, 8, 0x200, 9, 0, 1};
const row_spec_t kRing{0x02000031, 9, 0x300, 2, 0, 1};
const row_spec_t kTonic{0x02000002, 10, 0x400, 4, 9, 1, 4};
const row_spec_t kTrap{0x27000001, 3, 0, 0, 0, 1};

std::string skill_rows(const std::vector<std::pair<int32_t, uint8_t>>& skills) {
    std::string records(skills.size() * 88, '\0');
    for (size_t i = 0; i < skills.size(); ++i) {
        uint8_t* r = reinterpret_cast<uint8_t*>(records.data()) + i * 88;
        put_le_i32(r, skills[i].first);
        r[84] = skills[i].second;
    }
    return testsupport::fld_table({}, 88, records);
}

// A view with battle answers the test sets; it records the actions it is asked for.
struct acting_io_t : camp::camp_io_t {
    bool is_battle() override { return battle; }
    std::vector<int32_t> player_skills() override { return skills; }
    std::vector<int32_t> player_pending() override { return deviltry; }
    bool can_act(camp::skill_row_t row) override { return row && battle; }
    int32_t is_consumable(int32_t index) override { return consumable.count(index) ? consumable[index] : 0; }
    bool item_usable_at(int32_t index, bool) override { return throwable.count(index) != 0; }
    bool can_throw_item(int32_t index, int32_t kind) override {
        return throw_kinds.count({index, kind}) != 0;
    }
    bool can_use_item_on(int32_t, int32_t) override { return false; }
    int32_t consume_item_at(int32_t index, int32_t, const data::item_t*, const data::item_t*) override {
        actions.push_back({5, index});
        return battle ? 6 : -1;
    }
    int32_t use_item_on(int32_t index, const camp::action_context_t&, int32_t kind) override {
        actions.push_back({8 + kind, index});
        return 6;
    }
    // Floor things.
    bool skill_usable(const data::item_t&) override { return battle; }
    bool item_effect_check(const data::item_t&) override { return battle; }
    bool can_equip_in_battle(const data::item_t&) override { return battle; }
    bool can_add_in_battle(const data::item_t&) override { return battle; }
    bool is_valid_item(const data::item_t&) override { return battle; }
    bool trap_under_player(int32_t trap) override { return battle && trap == kTrap.id; }
    int32_t pick_up(const data::item_t& item, bool* sound) override {
        actions.push_back({90, item.id});
        if (!battle)
            return -1;
        *sound = false;
        return 2;
    }
    int32_t spring_trap(int32_t trap) override {
        actions.push_back({97, trap});
        return battle ? 6 : -1;
    }
    bool battle = false;
    std::vector<int32_t> skills, deviltry;
    std::map<int32_t, int32_t> consumable;
    std::set<int32_t> throwable;
    std::set<std::pair<int32_t, int32_t>> throw_kinds;
    std::vector<std::pair<int32_t, int32_t>> actions;
};

class ShortcutListTest : public camptest::CampTest {
  protected:
    void SetUp() override {
        CampTest::SetUp();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        files.set(u"btSkill", skill_rows({{camp::normal_attack_id, 0x80}, {kCall, 0}, {kSlash, 0x80}}));
        for (const row_spec_t& r : {kHerb, kLens, kSword, kShield, kRing, kTonic, kTrap})
            rows.row(r);
        rows.row(row_spec_t{kMirelle, 1, 0, 0, 0, 1, 0, 0, 0, 1});
        files.set(u"btUnit", rows.unit_table());
        for (auto& [id, text] : std::map<int32_t, std::u16string>{{43, u"Back"},
                                                                  {50, u"Shortcuts"},
                                                                  {83, u"Use"},
                                                                  {84, u"Equip"},
                                                                  {86, u"Throw"},
                                                                  {87, u"Lob"},
                                                                  {88, u"Roll"},
                                                                  {90, u"Pick up"},
                                                                  {91, u"Swap"},
                                                                  {97, u"Step on"},
                                                                  {106, u"(empty)"}})
            texts.texts[id] = {text};
        texts.texts[90] = {u"Pick up", u"", u"", u"Cannot pick it up."};
        for (auto& [id, name] : std::map<int32_t, std::u16string>{{kSlash, u"Slash"},
                                                                  {kCall, u"Call"},
                                                                  {kHex, u"Hex"},
                                                                  {kHerb.id, u"Herb"},
                                                                  {kSword.id, u"Sword"},
                                                                  {kTrap.id, u"Snare"},
                                                                  {kMirelle, u"Mirelle"}})
            texts.grouped[{1, id}] = {name};
        io = std::make_shared<acting_io_t>();
        facility = std::make_shared<camp::camp_t>(true, false);
        system = pre_shared::make_pre_shared<camp::system_t>(camp::system_t::setup_t{facility, io});
        owner = pre_shared::make_pre_shared<camptest::plain_node_t>(system.get(), camp::node_t::path_t{});
        data::set_ivalue(0, 10);
    }
    void TearDown() override {
        nodes.clear();
        owner.reset();
        system.reset();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        CampTest::TearDown();
    }
    data::item_list_t& Items() { return data::item_section(data::item_list_id_t::items).get_for_change(); }
    std::shared_ptr<camp::itemlike_menu_t> List() {
        auto list = camp::make_item_list(system.get(), owner->path,
                                         std::make_unique<camp::shortcuts_menu_t::plugin_t>(system.get(), 0));
        nodes.push_back(list);
        return list;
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
    static std::u16string Label(const camp::itemlike_data_t& row) {
        std::u16string out;
        row.label(out);
        return out;
    }
    static inputter::state_t Fresh() {
        inputter::state_t s;
        s.fresh_input = true;
        return s;
    }
    std::shared_ptr<camp::lower_menu_t> Floor(const camp::floor_objects_t& floor) {
        auto menu = pre_shared::make_pre_shared<camp::lower_menu_t>(system.get(), owner->path, floor);
        nodes.push_back(menu);
        return menu;
    }
    static std::vector<int32_t> Values(widget::menu::menu_t& widget) {
        std::vector<int32_t> out;
        for (const any::CAny& v : widget.row_values()) {
            int32_t n = 0;
            if (camp::int_of(&v, n))
                out.push_back(n);
        }
        return out;
    }
    std::vector<std::u16string>& Sounds() { return scenetest::recorded().sounds; }
    size_t Lists() {
        size_t n = 0;
        for (const auto& node : *system->owned)
            if (auto list = std::dynamic_pointer_cast<camp::itemlike_menu_t>(node);
                list && !list->closing_depth)
                ++n;
        return n;
    }

    camptest::item_rows_t rows;
    testsupport::FakeDataFiles files;
    std::shared_ptr<acting_io_t> io;
    std::shared_ptr<camp::camp_t> facility;
    std::shared_ptr<camp::system_t> system;
    std::shared_ptr<camptest::plain_node_t> owner;
    std::vector<std::shared_ptr<camp::node_t>> nodes;
};

TEST(ShortcutLabels, IconTagsAreTakenOut) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"{0a}Herb", u"Herb"}, {u"a{}b", u"ab"}, {u"{FF}{00}x{12", u"x{12"}, {u"{zz}", u"{zz}"}, {u"", u""}};
    for (const auto& [text, stripped] : cases)
        EXPECT_EQ(camp::strip_icon_tags(text), stripped);
}

TEST_F(ShortcutListTest, AnotherPlayerUnitSeesTenGreyRows) {
    data::set_shortcut_slot(0, {kHerb.id, 0});
    Items().items = {rows.stack(kHerb, 2)};
    data::set_ivalue(0, 11);
    auto shown = DataRows(*List());
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(Label(*shown[0]), u"1 {00}(empty)");
    EXPECT_EQ(Label(*shown[9]), u"0 {00}(empty)");
    for (const auto& row : shown)
        EXPECT_FALSE(row->is_enabled());
}

TEST_F(ShortcutListTest, EverySlotKindGetsItsRow) {
    ASSERT_TRUE(data::add_valet(kMirelle, 1).record);
    io->skills = {kCall, kSlash};
    data::set_shortcut_slot(0, {kHerb.id, 0});
    data::set_shortcut_slot(1, {kSword.id, 3});
    data::set_shortcut_slot(2, {camp::normal_attack_id, 0});
    data::set_shortcut_slot(3, {kCall, kMirelle});
    data::set_shortcut_slot(4, {kCall, 0x20000999});
    data::set_shortcut_slot(5, {kHex, 0});
    data::set_shortcut_slot(6, {0x020000FF, 0});
    Items().items = {rows.stack(kHerb, 3)};
    auto shown = DataRows(*List());
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_NE(dynamic_cast<const camp::shortcuts_menu_t::have_data_t*>(shown[0].get()), nullptr);
    EXPECT_EQ(Label(*shown[1]), u"2 {00}Sword +3") << "not held: grey, with its enhancement";
    EXPECT_FALSE(shown[1]->is_enabled());
    EXPECT_EQ(Label(*shown[2]), u"3 {00}Slash") << "the first normal attack the player has";
    auto* summon =
        dynamic_cast<const camp::shortcuts_menu_t::skill_data_t<camp::summon2_menu_t>*>(shown[3].get());
    ASSERT_NE(summon, nullptr);
    EXPECT_EQ(Label(*shown[3]), u"4 {00}Mirelle");
    EXPECT_TRUE(summon->known);
    EXPECT_NE(dynamic_cast<const camp::shortcuts_menu_t::skill_data_t<camp::skill_menu_t>*>(shown[4].get()),
              nullptr)
        << "a valet that left: the plain summon skill";
    EXPECT_EQ(Label(*shown[4]), u"5 {00}Call");
    auto* hex = dynamic_cast<const camp::shortcuts_menu_t::skill_data_t<camp::devil_menu_t>*>(shown[5].get());
    ASSERT_NE(hex, nullptr);
    EXPECT_FALSE(hex->known);
    EXPECT_FALSE(shown[5]->is_enabled());
    EXPECT_NE(dynamic_cast<const camp::shortcuts_menu_t::empty_data_t*>(shown[6].get()), nullptr)
        << "an id without a row";
}

TEST_F(ShortcutListTest, HeldItemsActByTheirCode) {
    Items().items = {rows.stack(kHerb, 3), rows.unique(kShield, 10), rows.stack(kLens, 1),
                     rows.unique(kRing)};
    io->consumable = {{0, 1}, {2, 1}};
    io->throwable = {3};
    io->throw_kinds = {{3, 1}};
    data::set_shortcut_slot(0, {kHerb.id, 0});
    data::set_shortcut_slot(1, {kShield.id, 0});
    data::set_shortcut_slot(2, {kLens.id, 0});
    data::set_shortcut_slot(3, {kRing.id, 0});
    auto shown = DataRows(*List());
    auto code = [&](size_t i) {
        return static_cast<const camp::shortcuts_menu_t::have_data_t&>(*shown[i]).action_code();
    };
    EXPECT_EQ(code(0), 5) << "consume";
    EXPECT_EQ(code(1), 7) << "worn by the player: take off";
    EXPECT_EQ(code(2), 2) << "an appraisal item opens its screen";
    EXPECT_EQ(code(3), 6) << "the ring can be worn";
    io->battle = true;
    inputter::state_t state = Fresh();
    menu2::CMenu2Item item;
    auto list = std::static_pointer_cast<camp::itemlike_menu_t>(nodes.back());
    Sounds().clear();
    EXPECT_EQ(shown[0]->decide(*list, item, state, false), 6);
    EXPECT_EQ(io->actions.back(), std::make_pair(5, 0));
    EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se001"});
    EXPECT_EQ(shown[2]->decide(*list, item, state, false), 0) << "the appraise screen opened";
}

TEST_F(ShortcutListTest, AWornItemThatCannotComeOffFallsThroughToTheThrow) {
    Items().items = {rows.unique(kShield, 10, 0, data::item_flag::lock)};
    io->throwable = {0};
    io->throw_kinds = {{0, 1}};
    data::set_shortcut_slot(0, {kShield.id, 0});
    auto shown = DataRows(*List());
    EXPECT_EQ(static_cast<const camp::shortcuts_menu_t::have_data_t&>(*shown[0]).action_code(), 9);
}

TEST_F(ShortcutListTest, ANumberKeyChoosesItsRow) {
    data::KEYCFG::instance().assign(data::KEYCFG::defaults());
    io->battle = true;
    Items().items = {rows.stack(kHerb, 3)};
    io->consumable = {{0, 1}};
    data::set_shortcut_slot(1, {kHerb.id, 0});
    auto list = List();
    menu2::CMenu2& grid = *list->menu->raw();
    grid.groupActive = true;
    grid.visible = true;
    std::copy(std::begin(in->keys_), std::end(in->keys_), std::begin(in->previousKeys_));
    in->keys_['2'] = 0x80;
    inputter::state_t state = Fresh();
    list->input(state);
    EXPECT_EQ(io->actions, (std::vector<std::pair<int32_t, int32_t>>{{5, 0}})) << "key 2 is the second row";
}

TEST_F(ShortcutListTest, TheEditorDecidesItsSlotAtOnce) {
    io->battle = true;
    Items().items = {rows.stack(kHerb, 3)};
    io->consumable = {{0, 1}};
    data::set_shortcut_slot(0, {kHerb.id, 0});
    camp::shortcut_t editor(0);
    editor.start(*system);
    EXPECT_EQ(io->actions, (std::vector<std::pair<int32_t, int32_t>>{{5, 0}}));
    EXPECT_EQ(Lists(), 0u) << "the herb was used and every screen closed";
    camp::shortcut_t empty(4);
    Sounds().clear();
    empty.start(*system);
    EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se003"});
    EXPECT_EQ(Lists(), 0u) << "a refused slot leaves no list behind";
}

// ---- floor menu ----

TEST_F(ShortcutListTest, TheFloorMenuOffersTheItemsCommandsOrTheObjects) {
    io->battle = true;
    camp::floor_objects_t both;
    both.items = {rows.stack(kHerb, 1)};
    both.rows = {rows.row(kTrap)};
    EXPECT_EQ(Values(*Floor(both)->menu), (std::vector<int32_t>{86, 88, 87, 90, 91, 43})) << "kind 6: no use";
    camp::floor_objects_t unique;
    unique.items = {rows.unique(kSword)};
    auto sword = Floor(unique);
    EXPECT_EQ(Values(*sword->menu), (std::vector<int32_t>{84, 86, 88, 87, 90, 91, 43}));
    EXPECT_EQ(sword->refill, 0);
    camp::floor_objects_t trap;
    trap.rows = {rows.row(kTrap)};
    auto snare = Floor(trap);
    EXPECT_EQ(Values(*snare->menu), (std::vector<int32_t>{97, 43}));
    EXPECT_EQ(snare->menu->raw()->GetItemAt(0, 0)->text.find(u"Snare") != std::u16string::npos, true);
    Sounds().clear();
    inputter::state_t state = Fresh();
    snare->on_decide(nullptr, any::CAny::scalar(2, int32_t(97)), state, false);
    EXPECT_TRUE(Sounds().empty()) << "stepping on plays no sound of its own";
    EXPECT_EQ(io->actions.back(), std::make_pair(97, kTrap.id));
    EXPECT_EQ(seams.saves.size(), 1u) << "an accepted action saves";
}

TEST_F(ShortcutListTest, InTheCampTheFloorMenuRefusesEverything) {
    camp::floor_objects_t floor;
    floor.items = {rows.stack(kTonic, 1)};
    auto lens = Floor(floor);
    EXPECT_EQ(Values(*lens->menu), (std::vector<int32_t>{-83, -86, -88, -87, -90, -91, 43}));
    Sounds().clear();
    inputter::state_t state = Fresh();
    lens->on_decide(nullptr, any::CAny::scalar(2, int32_t(-90)), state, false);
    EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se003"});
    EXPECT_EQ(seams.notices, std::vector<std::u16string>{u"Cannot pick it up."});
    EXPECT_TRUE(io->actions.empty()) << "a grey command carries out nothing";
    lens->on_decide(nullptr, any::CAny::scalar(2, int32_t(90)), state, false);
    EXPECT_EQ(Sounds().back(), u"se003") << "the view refuses and keeps the sound flag";
}

TEST_F(ShortcutListTest, APlayerSwitchRefillsOrRebuilds) {
    io->battle = true;
    camp::floor_objects_t herb;
    herb.items = {rows.stack(kHerb, 1)};
    auto menu = Floor(herb);
    auto before = menu->menu;
    menu->on_switch_player(11);
    EXPECT_EQ(menu->menu, before) << "refilled in place";
    camp::floor_objects_t sword;
    sword.items = {rows.unique(kSword)};
    auto equip = Floor(sword);
    before = equip->menu;
    equip->on_switch_player(11);
    EXPECT_NE(equip->menu, before) << "a list that offered equip is rebuilt";
}

} // namespace

} // namespace ShortcutList_test
