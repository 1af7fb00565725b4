// Floor objects and their index: adding, erasing and re-indexing, the visits over cells and rectangles, the
// saved keys of items and traps read back with fresh ids, and the names of floor objects and units in
// battle texts.
#include "battle/state/btText.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/state/lowers_t.h"
#include "data/BattleTextSource.h"
#include "data/MasterTables.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/SavedForm.h"

#include <gtest/gtest.h>

#include <string>

namespace FloorObjects_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using namespace quillon::battle::unit;

constexpr int32_t snare = 0x01000001;  // a trap (kind 3)
constexpr int32_t pit = 0x01000002;    // a trap of kind 12
constexpr int32_t marker = 0x05000001; // a plain floor object (kind 20)
constexpr int32_t tonic = 0x02000001;  // a stackable item (kind 6)
constexpr int32_t dagger = 0x02000002; // equipment (kind 7)
constexpr int32_t valet_row = 0x20000002;
constexpr int32_t rat = 0x20001001;

class FloorObjects : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 16777217, "type": 3}, {"id": 16777218, "type": 12},
            {"id": 33554433, "type": 6, "stack_limit": 9, "initial_count": 1, "item_flags": 1},
            {"id": 33554434, "type": 7, "item_flags": 1},
            {"id": 83886081, "type": 20},
            {"id": 536870914, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
            {"id": 536875009, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({"1": {
            "16777217": "Snare", "16777218": "Pit", "83886081": "Cairn", "33554433": "Tonic",
            "33554434": "Dagger", "536870914": "Ilsa", "536875009": "Cave Rat"},
            "2": {"1": "<unit> steps on <trap>.", "2": "<unit> finds <item>."}})"));
        btText::reset();
        btText::install_text_source();
        UseGrid(10, 8);
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    lowers_t& Index() { return Battle().lowers; }
    // The ids of a list of objects.
    static std::vector<int32_t> Ids(const std::vector<lowers_t::object_ptr>& objects) {
        std::vector<int32_t> ids;
        for (const auto& o : objects)
            ids.push_back(o->id);
        return ids;
    }
    // The saved form of an object, kept until the next one.
    data::tagged_value_t Saved(const object_t& object) {
        kept = std::make_unique<battletest::SavedForm>(object);
        return kept->root();
    }
    static std::u16string Text(const basic_string_t<char16_t>& s) { return std::u16string(s.c_str()); }

    std::unique_ptr<battletest::SavedForm> kept;
};

TEST_F(FloorObjects, AddingErasingAndTheRevision) {
    auto a = AddLower(marker, 1, 1);
    auto b = AddTrap(snare, 2, 1);
    EXPECT_EQ(Index().revision, 3u); // two additions from 1
    EXPECT_EQ(Index().erase_object(0x7000), 0u);
    // An object held by two entries goes with both; the others keep their order and the revision stays.
    Index().add_object(a);
    auto c = AddLower(marker, 0, 0);
    const uint32_t before = Index().revision;
    EXPECT_EQ(Index().erase_object(a->id), 2u);
    EXPECT_EQ(Index().revision, before);
    ASSERT_EQ(Index().entries.size(), 2u);
    EXPECT_EQ(Index().entries[0].second, b);
    EXPECT_EQ(Index().entries[1].second, c);

    Index().revision = 0xFFFFFFFFu;
    Index().bump_revision();
    EXPECT_EQ(Index().revision, 1u);
    AddLower(marker, 3, 3);
    EXPECT_EQ(Index().revision, 2u);
}

TEST_F(FloorObjects, LookupsFollowTheIndexOnlyWhenRefreshed) {
    auto first = AddLower(marker, 4, 2);
    auto second = AddTrap(snare, 4, 2);
    auto away = AddLower(marker, 1, 5);
    // Two objects on one cell come out in index order.
    std::vector<lowers_t::object_ptr> found;
    Index().append_in_rect({{0, 0}, {10, 8}}, found);
    EXPECT_EQ(Ids(found), (std::vector<int32_t>{first->id, second->id, away->id}));

    // A move is seen only after the revision moves and the index is sorted again.
    away->x = 6;
    away->z = 0;
    EXPECT_FALSE(Index().find_at_if(stratum::cell_index_of(6, 0), [](lower_t&) { return true; }));
    EXPECT_TRUE(Index().any_in_rect({{1, 5}, {2, 6}}));
    Index().bump_revision();
    EXPECT_TRUE(Index().find_at_if(stratum::cell_index_of(6, 0), [](lower_t&) { return true; }));
    EXPECT_FALSE(Index().any_in_rect({{1, 5}, {2, 6}}));
    found.clear();
    Index().append_in_rect({{0, 0}, {10, 8}}, found);
    EXPECT_EQ(Ids(found), (std::vector<int32_t>{away->id, first->id, second->id}));
}

TEST_F(FloorObjects, ObjectsOutsideTheGridShareIndexMinusOne) {
    auto inside = AddLower(marker, 0, 0);
    auto left = AddLower(marker, -3, 2);
    auto below = AddTrap(snare, 4, 8);
    auto [first, last] = Index().cell_range(-1);
    std::vector<int32_t> outside;
    for (auto it = first; it != last; ++it)
        outside.push_back(it->second->id);
    EXPECT_EQ(outside, (std::vector<int32_t>{left->id, below->id}));
    // A query over a cell outside the grid meets them; a query inside the grid does not.
    EXPECT_TRUE(Index().any_in_rect({{20, 20}, {21, 21}}));
    EXPECT_EQ(Ids(Index().collect_in_rect({{0, 0}, {10, 8}})), (std::vector<int32_t>{inside->id}));
    EXPECT_TRUE(Index().collect_in_cells({}).empty());
}

TEST_F(FloorObjects, TheIndexFollowsTheGridOfTheHeldFloor) {
    quillon::stratum::clear_grid_size();
    const stratum::floor_t& floor = UsePictureFloor({"######", "#1111#", "#1111#", "######"});
    ASSERT_EQ(floor.width, 6);
    auto inside = AddLower(marker, 5, 3);
    auto outside = AddLower(marker, 6, 0);
    EXPECT_EQ(Index().collect_in_rect({{5, 3}, {6, 4}}).front(), inside);
    auto [first, last] = Index().cell_range(-1);
    ASSERT_EQ(last - first, 1);
    EXPECT_EQ(first->second, outside);
}

TEST_F(FloorObjects, AGeneratedFloorFromASeed) {
    quillon::stratum::clear_grid_size();
    stratum::floor_seed_t seed{};
    seed[0] = 7;
    const stratum::floor_t& floor = UseSeedFloor(seed, 3, 0); // one room of 21 x 15
    EXPECT_GT(floor.width, 21);
    EXPECT_EQ(int32_t(stratum::grid_width), floor.width);
    auto object = AddTrap(snare, floor.width - 1, floor.height - 1);
    EXPECT_EQ(Index().cell_range(floor.cell_count - 1).first->second, object);
}

TEST_F(FloorObjects, VisitsAndCollectionsOverSeveralCells) {
    auto late = AddLower(marker, 5, 5);
    auto early = AddTrap(snare, 2, 2);
    auto mid = AddLower(marker, 3, 2);
    const std::vector<stratum::grid_no> cells = {stratum::cell_index_of(5, 5), stratum::cell_index_of(2, 2),
                                                 stratum::cell_index_of(5, 5)};
    // The raw step keeps list order (and repeats); the collection sorts by id without duplicates.
    std::vector<lowers_t::object_ptr> raw;
    Index().append_on_cells(cells, raw);
    EXPECT_EQ(Ids(raw), (std::vector<int32_t>{late->id, early->id, late->id}));
    EXPECT_EQ(Ids(Index().collect_in_cells(cells)), (std::vector<int32_t>{late->id, early->id}));

    std::vector<int32_t> seen;
    auto record = [&seen](lower_t& o) {
        seen.push_back(o.id);
        return false;
    };
    EXPECT_FALSE(Index().objects_at({{2, 2}, {6, 6}}, record));
    EXPECT_EQ(seen, (std::vector<int32_t>{late->id, early->id, mid->id}));
    // The visit stops at the first object the predicate accepts.
    seen.clear();
    EXPECT_TRUE(Index().for_each_in_cells(cells, [&seen](lower_t& o) {
        seen.push_back(o.id);
        return true;
    }));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(Index().find_in_rect_if({{0, 0}, {4, 3}}, [&](lower_t& o) { return o.id == mid->id; }));
    EXPECT_FALSE(Index().find_in_rect_if({{0, 0}, {3, 2}}, [](lower_t&) { return true; }));
}

TEST_F(FloorObjects, TrapsSaveTheirKeysAndComeBackWithFreshIds) {
    struct Case {
        int32_t no;
        bool ext;
        int32_t rem;
        bool has_no, has_ext, has_rem;
    };
    const Case cases[] = {{0, false, 0x7FFFFFFF, false, false, false},
                          {7, true, 3, true, true, true},
                          {-1, false, 0, true, false, true}};
    for (const Case& c : cases) {
        auto trap = AddTrap(snare, 3, 4, c.rem);
        trap->no = c.no;
        trap->ext = c.ext;
        const data::tagged_value_t saved = Saved(*trap);
        EXPECT_EQ(saved.member("unit").as_int_or(0), trap->id);
        EXPECT_EQ(saved.member("race").as_int_or(0), snare);
        EXPECT_EQ(saved.member("x").as_int_or(-9), 3);
        EXPECT_EQ(saved.member("z").as_int_or(-9), 4);
        EXPECT_EQ(!saved.member("no").empty(), c.has_no) << c.no;
        EXPECT_EQ(!saved.member("ext").empty(), c.has_ext) << c.no;
        EXPECT_EQ(!saved.member("rem").empty(), c.has_rem) << c.no;

        auto back = restore_lower(&Battle(), *Battle().shared_counter, saved, info::unit_row(snare)->data());
        auto* restored = dynamic_cast<ltrap_t*>(back.get());
        ASSERT_TRUE(restored);
        EXPECT_NE(restored->id, trap->id);
        EXPECT_EQ(restored->position(), trap->position());
        EXPECT_EQ(restored->no, c.no);
        EXPECT_EQ(restored->ext, c.ext);
        EXPECT_EQ(restored->rem, c.rem);
    }
    // "rem" as text is read as its number; a trap saved without keys takes the defaults.
    const battletest::SavedForm text = battletest::SavedForm::FromJson(R"({"rem": "12", "no": "5"})");
    ltrap_init_t init = ltrap_t::init_from_saved(&Battle(), *Battle().shared_counter, nullptr, text.root());
    EXPECT_EQ(init.rem, 12);
    EXPECT_EQ(init.no, 0);
    EXPECT_EQ(init.x, 0);
}

TEST_F(FloorObjects, TheRowKindChoosesTheRestoredClass) {
    auto item = AddItem(tonic, 2, 3);
    item->item.stack() = 4;
    const data::tagged_value_t saved = Saved(*item);
    ASSERT_TRUE(saved.member("item").is_array());
    auto back = restore_lower(&Battle(), *Battle().shared_counter, saved, info::unit_row(tonic)->data());
    auto* restored = dynamic_cast<litem_t*>(back.get());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->item, item->item);
    EXPECT_EQ(restored->position(), (stratum::grid_point{2, 3}));

    // An item without one saves no "item" key; the restore makes an empty item.
    item->item = data::item_t();
    const data::tagged_value_t empty = Saved(*item);
    EXPECT_TRUE(empty.member("item").empty());
    auto none = restore_lower(&Battle(), *Battle().shared_counter, empty, info::unit_row(tonic)->data());
    ASSERT_TRUE(dynamic_cast<litem_t*>(none.get()));
    EXPECT_EQ(none->held_item(), nullptr);

    for (const auto& [row, trap] : {std::pair{pit, true}, std::pair{marker, false}}) {
        auto object = restore_lower(&Battle(), *Battle().shared_counter, empty, info::unit_row(row)->data());
        EXPECT_EQ(dynamic_cast<ltrap_t*>(object.get()) != nullptr, trap) << row;
        EXPECT_EQ(dynamic_cast<litem_t*>(object.get()), nullptr) << row;
    }
    // A maker of the battle, when given, makes the object.
    lower_makers_t makers;
    int made = 0;
    makers.make_lower = [&made](const lower_init_t& init) {
        ++made;
        return std::make_shared<lower_t>(init);
    };
    restore_lower(&Battle(), *Battle().shared_counter, empty, info::unit_row(marker)->data(), makers);
    EXPECT_EQ(made, 1);
}

TEST_F(FloorObjects, NamesOfTrapsItemsAndPlainObjects) {
    auto counted = AddTrap(snare, 0, 0, 3);
    auto plain = AddTrap(snare, 1, 0);
    EXPECT_EQ(Text(counted->name_detail()), u"Snare(3)");
    EXPECT_EQ(Text(plain->name_detail()), u"Snare");
    EXPECT_EQ(Text(plain->name()), u"Snare");

    struct Case {
        std::shared_ptr<lower_t> object;
        std::u16string expected;
    };
    auto pit_object = AddLower(pit, 2, 0);
    auto marker_object = AddLower(marker, 3, 0);
    auto item_row_object = AddLower(tonic, 4, 0); // an item row on a plain object
    const Case cases[] = {
        {pit_object, u"<unit>|[40ff40]Pit[]|<item>"},
        {marker_object, u"Cairn|<trap>|<item>"},
        {item_row_object, u"<unit>|<trap>|[ffff40]Tonic[]"},
    };
    for (const Case& c : cases) {
        btText::message_t text(u"<unit>|<trap>|<item>");
        lower_name_text(text, *c.object);
        EXPECT_EQ(text.text, c.expected) << c.object->row_id();
    }

    // A floor item is named with its count.
    auto stack = AddItem(tonic, 5, 0);
    stack->item.stack() = 3;
    btText::message_t found(u"<item>");
    lower_name_text(found, *stack);
    EXPECT_NE(found.text.find(u"Tonic"), std::u16string::npos);
    EXPECT_NE(found.text.find(u"x3"), std::u16string::npos);
    EXPECT_EQ(found.text.rfind(u"[ffff40]", 0), 0u);
}

TEST_F(FloorObjects, FloorItemNamesShowTheRealNameOnlyWhereAsked) {
    auto item = AddItem(dagger, 0, 0);
    item->item.set_identified(false);
    // The list and detail names show what the player knows; the id form is forced to the real name.
    EXPECT_EQ(Text(item->name_or_id()).find(u"Dagger") != std::u16string::npos, true);
    EXPECT_EQ(Text(item->name()).find(u"{"), 0u); // with its icon
    EXPECT_EQ(Text(item->name_or_id()).find(u"{"), std::u16string::npos);
    EXPECT_EQ(item->held_item(), &item->item);
}

TEST_F(FloorObjects, UnitNamesTakeTheColourOfTheirSide) {
    auto valet = AddUnit(valet_row, 0, 0, 0x02);
    auto enemy = AddUnit(rat, 1, 0, 0x100);
    auto neutral = AddUnit(rat, 2, 0, 0);
    const std::pair<std::shared_ptr<battletest::BenchUnit>, std::u16string> cases[] = {
        {valet, u"[80ffff]Ilsa[] waits."},
        {enemy, u"[ff8000]Cave Rat[] waits."},
        {neutral, u"[]Cave Rat[] waits."},
    };
    for (const auto& [unit, expected] : cases) {
        btText::message_t text(u"<unit> waits.");
        unit_name_with_color(text, *unit);
        EXPECT_EQ(text.text, expected);
    }
}

} // namespace

} // namespace FloorObjects_test
