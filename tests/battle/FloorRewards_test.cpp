// Reward items: the candidates of the drop tables sorted into slots, the tier's buckets placed in order,
// the special drops, the generators a reward leaves alone and what the reward carries; and golden lists of
// the stops, traps and items a fixture floor starts with for one seed.
#include "battle/api/BattleServices.h"
#include "battle/logic/btFloorRewards.h"
#include "battle/state/btText.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "data/BattleTextSource.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace FloorRewards_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using stratum::grid_point;

const std::vector<std::string> kRooms = {
    "################", //
    "#1111111#222222#", //
    "#1111111#222222#", //
    "#1111111#222222#", //
    "#1111111#222222#", //
    "#1111111#222222#", //
    "####+#######+###", //
    "#..............#", //
    "################", //
};

constexpr int32_t kSword = 0x02000001, kSpear = 0x02000002, kAxe = 0x02000003, kBow = 0x02000004;
constexpr int32_t kMail = 0x03000001, kMailExcluded = 0x03000002, kMailRefused = 0x03000003;
constexpr int32_t kRing = 0x04000001;
constexpr int32_t kCharmA = 0x06000001, kCharmB = 0x06000002, kCharmC = 0x06000003, kCharmD = 0x06000004;
constexpr int32_t kOtherKind = 0x23000001;

std::string Drop(int32_t id, int rate, int style_bits = 1) {
    return R"({"id": )" + std::to_string(id) +
           R"(, "first_floor": 1, "last_floor": 30, "floor_step": 1, "segments": [1, 30, )" +
           std::to_string(rate) + ", " + std::to_string(rate) + R"(, 0, 0, 0, 0], "style_bits": )" +
           std::to_string(style_bits) + "}";
}

std::string Drops(const std::vector<std::string>& rows) {
    std::string out = "[";
    for (size_t i = 0; i < rows.size(); ++i)
        out += (i ? ", " : "") + rows[i];
    return out + "]";
}

class FloorRewards : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        Script::SetBattleDataBinder(&bind_battle_script);
        Start({});
        SetVariables(std::vector<int32_t>(40, 0));
        std::string units = R"([
            {"id": 10, "type": 1, "stack_limit": 5},
            {"id": 20, "type": 1, "stack_limit": 6},
            {"id": 30, "type": 1, "stack_limit": 7},
            {"id": 33554433, "type": 7, "placement": 1, "stack_limit": 5},
            {"id": 33554434, "type": 7, "placement": 1, "stack_limit": 6},
            {"id": 33554435, "type": 7, "placement": 1, "stack_limit": 9},
            {"id": 33554436, "type": 7, "placement": 1, "stack_limit": 7},
            {"id": 50331649, "type": 8, "placement": 1},
            {"id": 50331650, "type": 8, "placement": 1, "item_flags": 2},
            {"id": 50331651, "type": 8, "placement": 1, "flags71": 128},
            {"id": 67108865, "type": 9, "placement": 1},
            {"id": 100663297, "type": 10, "placement": 1, "group": 553648224, "stack_limit": 9, "initial_count": 1},
            {"id": 100663298, "type": 10, "placement": 1, "group": 553648225, "stack_limit": 9, "initial_count": 1},
            {"id": 100663299, "type": 10, "placement": 1, "group": 553648226, "stack_limit": 9, "initial_count": 1},
            {"id": 100663300, "type": 10, "placement": 1, "group": 553648227, "stack_limit": 9, "initial_count": 1},
            {"id": 587202561, "type": 8, "placement": 1})";
        for (int32_t id = first_special_drop; id <= last_special_drop; ++id)
            units += R"(, {"id": )" + std::to_string(id) +
                     R"(, "type": 6, "placement": 1, "stack_limit": 9, "initial_count": 1})";
        SetTable(u"btUnit", "unit", units + "]");
        SetTable(u"btFloorVelmorra", "floor",
                 R"([{"id": 1, "floor_level": 3, "floor_number": 1, "youkon_levels": [2, 4]}])");
        SetDifficultyRate(0.0f);
    }
    void TearDown() override {
        release_battle_process();
        data::set_battle_texts(nullptr);
        btText::reset();
        Script::SetBattleDataBinder(nullptr);
        BattleBench::TearDown();
    }
    void SetDifficultyRate(float rate) {
        SetTable(u"btDifficulty", "difficulty",
                 R"([{"id": 0, "reward_special_rates": [)" + std::to_string(rate) + ", 0, 0, 0]}]");
    }
    // A battle on a new fixture floor (a battle lets go of its floor when it goes), at floor 1 of the fixture
    // row.
    system_t& Create() {
        release_battle_process();
        UsePictureFloor(kRooms);
        EXPECT_TRUE(create_battle(false, false));
        system_t& b = *current_battle();
        b.stage_floor_row = info::floor_row(1)->data();
        (*b.stage_record)[0] = 1;
        (*b.stage_record)[1] = 1;
        (*b.stage_record)[2] = 3;
        return b;
    }
    // Every candidate row in the difficulty table at a rate.
    void AllCandidates(int rate) {
        std::vector<std::string> rows;
        for (int32_t id : {kSword, kSpear, kAxe, kBow, kMail, kMailExcluded, kMailRefused, kRing, kCharmA,
                           kCharmB, kCharmC, kCharmD, kOtherKind})
            rows.push_back(Drop(id, rate));
        SetTable(u"btDroppednormal", "dropped", Drops(rows));
        SetTable(u"btDropped", "dropped", "[]");
    }
    // The floor objects by id: row, cell.
    static std::vector<std::pair<int32_t, grid_point>> Placed(system_t& b) {
        std::vector<std::shared_ptr<unit::lower_t>> objects;
        for (const auto& [cell, object] : b.lowers.entries)
            objects.push_back(object);
        std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& c) { return a->id < c->id; });
        std::vector<std::pair<int32_t, grid_point>> out;
        for (const auto& object : objects)
            out.push_back({object->row_id(), object->position()});
        return out;
    }
    static std::vector<int32_t> Rows(system_t& b) {
        std::vector<int32_t> out;
        for (const auto& [row, cell] : Placed(b))
            out.push_back(row);
        return out;
    }
};

TEST_F(FloorRewards, CandidatesGoIntoTheBucketOfTheirSlot) {
    AllCandidates(100);
    system_t& b = Create();
    for (bool exclude : {false, true}) {
        reward_context_t context;
        context.exclude = exclude;
        context.slot_count = 2;
        for (size_t k = 0; k < 3; ++k)
            context.slot_rows[k] = info::unit_row(int32_t(10 * (k + 1)))->data();
        context.buckets[2].needs_more = false;
        logic::reward_candidates(b, context);
        std::vector<std::vector<int32_t>> got;
        for (const reward_bucket_t& bucket : context.buckets) {
            got.emplace_back();
            for (const data::item_t& item : bucket.items)
                got.back().push_back(item.id);
        }
        // The bow's slot (the third equipped row) lies beyond the slot count; the axe fits no slot; the
        // fourth charm's group has no slot; kinds other than 2, 3, 4 and 6 are not offered.
        const std::vector<std::vector<int32_t>> expected = {
            {kSword},  {kSpear},
            {},        exclude ? std::vector<int32_t>{kMail} : std::vector<int32_t>{kMail, kMailExcluded},
            {kRing},   {kCharmA},
            {kCharmB}, {kCharmC}};
        EXPECT_EQ(got, expected) << "exclude " << exclude;
    }
}

TEST_F(FloorRewards, ARowIsOfferedOnceFromTheTableTheBattleModeSelects) {
    // Sword: chosen in the difficulty table and present in the mode table as well. Mail: left out of the
    // difficulty table by its mode bits, so the mode table offers it. Ring: left out there and never drawn
    // in the mode table.
    SetTable(u"btDroppednormal", "dropped",
             Drops({Drop(kSword, 100), Drop(kMail, 100, 0x10), Drop(kRing, 100, 0x80)}));
    SetTable(u"btDropped", "dropped", Drops({Drop(kSword, 100), Drop(kMail, 100), Drop(kRing, 0)}));
    system_t& b = Create();
    reward_context_t context;
    context.slot_count = 1;
    context.slot_rows[0] = info::unit_row(10)->data();
    logic::reward_candidates(b, context);
    EXPECT_EQ(context.buckets[0].items.size(), 1u);
    EXPECT_EQ(context.buckets[3].items.size(), 1u);
    EXPECT_TRUE(context.buckets[4].items.empty());
}

TEST_F(FloorRewards, TheTierPlacesItsBucketsInItsOrder) {
    AllCandidates(100);
    struct Case {
        int32_t tier;
        std::vector<int32_t> rows;
    };
    const Case cases[] = {
        {1, {kRing, kCharmA, kCharmB, kSword, kSword, kSword, kCharmC, kMail, kMail}},
        {2, {kRing, kSpear, kSpear, kSword, kSword, kSword, kSpear, kMail, kMail}},
        {3, {kRing, kSpear, kSpear, kSword, kSword, kBow, kBow, kMail, kMail}},
        {7, {kRing, kSpear, kSpear, kSword, kSword, kBow, kBow, kMail, kMail}},
    };
    for (const Case& c : cases) {
        data::set_ivalue(13, c.tier);
        system_t& b = Create();
        EXPECT_EQ(logic::add_reward_items(b, {4, 3}, 4, 0, true, 0.0f), -4)
            << "the floor's boss youkon level";
        EXPECT_EQ(Rows(b), c.rows) << "tier " << c.tier;
        std::vector<grid_point> cells;
        for (const auto& [row, cell] : Placed(b))
            cells.push_back(cell);
        std::sort(cells.begin(), cells.end(),
                  [](grid_point a, grid_point d) { return std::pair(a.y, a.x) < std::pair(d.y, d.x); });
        EXPECT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end()) << "one item a cell";
    }
}

TEST_F(FloorRewards, ARewardLeavesTheItemGeneratorsAsTheyWere) {
    AllCandidates(50);
    SetDifficultyRate(1.5f);
    data::set_ivalue(13, 2);
    system_t& b = Create();
    const uint64_t item = b.rng_item.state();
    std::array<uint64_t, 4> acquire{};
    for (size_t k = 0; k < 4; ++k)
        acquire[k] = b.rng_acquire[k].state();
    logic::add_reward_items(b, {4, 3}, 2, 0, false, 1.0f);
    const auto first = Placed(b);
    EXPECT_GE(first.size(), 2u);
    EXPECT_EQ(b.rng_item.state(), item);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(b.rng_acquire[k].state(), acquire[k]) << k;
    b.lowers.entries.clear();
    logic::add_reward_items(b, {4, 3}, 2, 0, false, 1.0f);
    std::vector<std::pair<int32_t, grid_point>> second = Placed(b);
    EXPECT_EQ(second, first) << "the same items on the same cells";
}

TEST_F(FloorRewards, SpecialDropsAreSureUpToTheRateThenAChanceOfTheRest) {
    struct Case {
        double rate;
        size_t fewest, most;
        int outputs; // generator steps of a sure pick each, plus two for the chance or one without it
    };
    const Case cases[] = {{0.0, 0, 0, 0}, {-1.0, 0, 0, 0}, {1.0, 1, 1, 2}, {0.99995, 1, 1, 2},
                          {2.0, 2, 2, 3}, {0.5, 0, 1, -1}, {2.5, 2, 3, -1}};
    for (const Case& c : cases) {
        int most_seen = 0, fewest_seen = 99;
        for (uint64_t seed = 1; seed <= 200; ++seed) {
            Xorshift::xorshift_t<64> rng = Xorshift::xorshift_t<64>::from_state(seed * 0x9E3779B97F4A7C15ull);
            Xorshift::xorshift_t<64> copy = rng;
            const std::vector<int32_t> picks = special_drop_picks(c.rate, rng);
            ASSERT_GE(picks.size(), c.fewest) << c.rate;
            ASSERT_LE(picks.size(), c.most) << c.rate;
            most_seen = std::max(most_seen, int(picks.size()));
            fewest_seen = std::min(fewest_seen, int(picks.size()));
            for (int32_t id : picks)
                EXPECT_TRUE(id >= first_special_drop && id <= last_special_drop);
            if (c.outputs >= 0) {
                for (int i = 0; i < c.outputs; ++i)
                    copy.next();
                EXPECT_EQ(rng.state(), copy.state()) << c.rate << ": no chance drawn when nothing remains";
            }
        }
        EXPECT_EQ(size_t(most_seen), c.most) << c.rate;
        EXPECT_EQ(size_t(fewest_seen), c.fewest) << c.rate;
    }
}

TEST_F(FloorRewards, SpecialDropsLieKnownAroundTheFirstRoomsMiddleForAnUnsetCell) {
    SetTable(u"btDroppednormal", "dropped", "[]");
    SetTable(u"btDropped", "dropped", "[]");
    SetDifficultyRate(2.0f);
    system_t& b = Create();
    logic::add_reward_items(b, {stratum::unset_coord, stratum::unset_coord}, 4, 0, false, 0.0f);
    EXPECT_TRUE(b.lowers.entries.empty()) << "the special-drop switch is off";
    logic::add_reward_items(b, {stratum::unset_coord, stratum::unset_coord}, 4, 0, false, 1.0f);
    const auto placed = Placed(b);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].second, (grid_point{4, 3})) << "room x 1..7, y 1..5: the middle cell";
    for (const auto& [cell, object] : b.lowers.entries) {
        auto* item = dynamic_cast<unit::litem_t*>(object.get());
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->item.flags & data::item_flag::identified);
        EXPECT_GE(item->row_id(), first_special_drop);
        EXPECT_LE(item->row_id(), last_special_drop);
    }
}

TEST_F(FloorRewards, TheRewardCarriesAKotodamaGroupOrAYoukonLevel) {
    SetTable(u"btDroppednormal", "dropped", "[]");
    SetTable(u"btDropped", "dropped", "[]");
    files.set(u"btText", testsupport::tagged_from_json(R"({"1": {"135266424": "Word of the deep"}})"));
    btText::reset();
    btText::install_text_source();
    system_t& b = Create();
    struct Case {
        const char* opened;
        int32_t source;
        bool youkon;
        int32_t result;
    };
    // An opened word (or none asked for) leaves the youkon of a boss: the floor's boss youkon level 4.
    const Case cases[] = {{"0", 125, true, 1},
                          {"1", 125, true, -4},
                          {"0", 0, true, -4},
                          {"'0'", 125, true, -4},
                          {"1", 125, false, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(std::string("function BTL_GetOpenedKotodama(id) return ") + c.opened + " end"));
        b.youkon_boss = c.youkon;
        EXPECT_EQ(logic::add_reward_items(b, {4, 3}, 4, c.source, false, 0.0f), c.result)
            << c.opened << " " << c.source;
    }
}

TEST_F(FloorRewards, TheScriptBindingTakesScriptCells) {
    SetTable(u"btDroppednormal", "dropped", "[]");
    SetTable(u"btDropped", "dropped", "[]");
    SetDifficultyRate(1.0f);
    EXPECT_EQ(Eval("return _BTL_AddRewardItem(1, 1, 4, 1.0, 0, false)"), "0") << "no battle";
    system_t& b = Create();
    b.youkon_boss = false;
    EXPECT_EQ(Eval("return _BTL_AddRewardItem(8, 1, 4, 1.0, 0, false)"), "0");
    const auto placed = Placed(b);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].second, (grid_point{10, 3}));
}

// ---- the floor's start ----

class FloorStart : public FloorRewards {
  protected:
    void SetUp() override {
        FloorRewards::SetUp();
        // Stops are looked up by the low 24 bits of their drop ids.
        SetTable(u"btUnit", "unit", R"([
            {"id": 16777217, "type": 4, "placement": 1},
            {"id": 16777218, "type": 4, "placement": 1, "flags71": 64},
            {"id": 16777219, "type": 3, "placement": 1, "flags71": 1},
            {"id": 1, "type": 5, "placement": 1},
            {"id": 2, "type": 3, "placement": 1},
            {"id": 33554433, "type": 6, "placement": 1, "stack_limit": 9, "initial_count": 2},
            {"id": 33554434, "type": 8, "placement": 1},
            {"id": 33554435, "type": 9, "placement": 1},
            {"id": 33554436, "type": 7, "placement": 1, "stack_limit": 1},
            {"id": 33554437, "type": 10, "placement": 1, "group": 553648224, "stack_limit": 9, "initial_count": 1}])");
        SetTable(u"btFloorVelmorra", "floor", R"([
            {"id": 1, "floor_level": 3, "floor_number": 1, "trap_counts": [2, 4], "stop_counts": [1, 2, 1, 1],
             "item_counts": [3, 4, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 1, 2, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0]}])");
        SetTable(u"btDroppednormal", "dropped",
                 Drops({Drop(16777217, 60), Drop(16777218, 30), Drop(16777219, 40), Drop(637534209, 50),
                        Drop(637534210, 50), Drop(33554433, 80), Drop(33554434, 40), Drop(33554435, 30),
                        Drop(33554436, 50), Drop(33554437, 20)}));
        SetTable(u"btDropped", "dropped", Drops({Drop(33554436, 100)}));
    }
};

TEST_F(FloorStart, TheStopsTrapsAndItemsOfAFixtureFloorForOneSeed) {
    std::ostringstream out;
    for (int32_t floor : {1, 4}) {
        SetVariables({0, 0, 0, 0, 0, 0, 0, 1, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0, 0, 0, 0, 0, 0, 3});
        system_t& b = Create();
        (*b.stage_record)[0] = floor;
        out << "floor " << floor << "\n";
        for (const char* call :
             {"BTL_AddInitialStop()", "_BTL_AddInitialTrap(false, false)", "BTL_AddInitialItem()"}) {
            const int32_t before = *b.shared_counter;
            out << call << " -> " << Eval(std::string("return ") + call) << "\n";
            std::vector<std::shared_ptr<unit::lower_t>> made;
            for (const auto& [cell, object] : b.lowers.entries)
                if ((object->id & 0xFFFFFF) >= (before & 0xFFFFFF))
                    made.push_back(object);
            std::sort(made.begin(), made.end(), [](const auto& a, const auto& c) { return a->id < c->id; });
            for (const auto& object : made) {
                out << std::hex << "0x" << object->id << std::dec << " row 0x" << std::hex << object->row_id()
                    << std::dec << " at " << object->x << "," << object->z;
                if (auto* item = dynamic_cast<unit::litem_t*>(object.get()))
                    out << " flags 0x" << std::hex << item->item.flags << std::dec << " words "
                        << item->item.words[0] << " " << item->item.words[1];
                if (auto* trap = dynamic_cast<unit::ltrap_t*>(object.get()))
                    out << " hidden " << trap->ext;
                out << "\n";
            }
        }
    }
    floortest::ExpectGoldenText("floor_start_objects.txt", out.str());
}

} // namespace

} // namespace FloorRewards_test
