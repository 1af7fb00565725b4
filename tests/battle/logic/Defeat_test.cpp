// Defeats: what a defeated unit is worth and what its defeat gives out by kind and flags (experience shares
// and levels, pool points, youriki, DP, drops, the kill record, the special defeat's place, conditions of its
// passives), the three callback sets that show it, the records a fallen party member leaves, the
// dead-or-alive callback that presents each defeat of an action once, and the engine's death step.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/defeat.h"
#include "battle/logic/defeat_presenters.h"
#include "battle/logic/defeat_records.h"
#include "battle/logic/engine_helpers.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/hug_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/TraceRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

namespace Defeat_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace unit = quillon::battle::unit;
namespace act = quillon::battle::act;

constexpr int32_t player_row = 10, valet_row = 20, enemy_row = 120, object_row = 130, item_row = 0x06000001;
constexpr int32_t dark_source = 0x11000001, gift_source = 0x11000002, guard_source = 0x11000003;
constexpr int32_t gift_condition = 0x24000040;

// A passive table whose second and third integers are named, for the condition gift of kind 125.
constexpr const char* passive_layout = R"({"record_size": 48, "fields": [
    {"name": "source_id", "type": "i32", "offset": 0}, {"name": "kind", "type": "i32", "offset": 12},
    {"name": "first", "type": "i32", "offset": 20}, {"name": "second", "type": "i32", "offset": 24},
    {"name": "add", "type": "f32", "offset": 32}]})";

std::string Text(const basic_string_t<char16_t>& text) {
    std::string out;
    for (const char16_t* p = text.c_str(); p && *p; ++p)
        out.push_back(char(*p));
    return out;
}

// Every report of a defeat as one line, in order.
struct Recorder {
    std::vector<std::string> events;
    defeat_callbacks_t callbacks() {
        defeat_callbacks_t set;
        set.on_exp = [this](const unit::unit_t& r, const unit::unit_t&, int32_t n) {
            events.push_back("exp " + std::to_string(r.ally_flags()) + " " + std::to_string(n));
        };
        set.on_youriki = [this](int32_t race, const unit::unit_t&, int32_t n) {
            events.push_back("youriki " + std::to_string(race) + " " + std::to_string(n));
        };
        set.on_pool = [this](const unit::unit_t&, int32_t n) {
            events.push_back("pool " + std::to_string(n));
        };
        set.on_dp = [this](int32_t n) { events.push_back("dp " + std::to_string(n)); };
        set.on_level = [this](const unit::unit_t& u, const unit::unit_t&, const info::level_result_t& result,
                              int32_t before, bool first) {
            events.push_back("level " + std::to_string(u.ally_flags()) + " " + std::to_string(before) + "->" +
                             std::to_string(result.kind) + (first ? " first" : ""));
        };
        set.on_item_drop = [this](const unit::unit_t&, const std::shared_ptr<unit::litem_t>& item,
                                  const std::shared_ptr<driver::has_push_t>&, std::shared_ptr<void>&& token) {
            events.push_back("drop " + std::to_string(item->item.id) + (token ? "" : " no token"));
        };
        set.on_conditions = [this](const unit::unit_t&, const unit::unit_t& u,
                                   const std::vector<const info::conditioninf_t*>& rows,
                                   const std::vector<int32_t>& result_ids,
                                   const std::vector<int32_t>& current) {
            events.push_back("conditions " + std::to_string(u.row_id()) + " " + std::to_string(rows.size()) +
                             " " + std::to_string(result_ids.size()) + " " + std::to_string(current.size()));
        };
        set.on_dark_end = [this]() { events.push_back("dark"); };
        return set;
    }
};

class Defeat : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status(); // the player's life lives there
        UsePictureFloor({"#########", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#########"});
        SetTable(u"btUnit", "unit", R"([
            {"id": 10, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 20, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1], "bonus4": 10.0},
            {"id": 121, "type": 2, "placement": 1, "stats": [10, 1, 1, 1], "bonus4": 10.0},
            {"id": 130, "type": 2, "placement": 1, "flags70": 2, "bonus4": 10.0},
            {"id": 100663297, "type": 6, "initial_count": 1, "item_flags2": 8}])");
        SetTable(u"btLevel", "level", R"([{"difference": 0, "experience": 0},
            {"difference": 5, "experience": 0}, {"difference": 7, "experience": 10},
            {"difference": 9, "experience": 30}, {"difference": 11, "experience": 60}])");
        files.set(u"btPassive", testsupport::fld_from_json(passive_layout, R"([
            {"source_id": 285212673, "kind": 131},
            {"source_id": 285212674, "kind": 125, "first": 603979840, "second": 121},
            {"source_id": 285212675, "kind": 134},
            {"source_id": 603979840, "kind": 200}])"));
        SetTable(u"btCondition", "condition",
                 R"([{"id": 603979840, "durations": [3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3]}])");
        files.set(u"btText",
                  testsupport::tagged_from_json(R"({"1": {"10": "Aria", "20": "Pip", "120": "Slime"},
            "2": {"20": "<unit> gained <num> experience.", "177": "Defeating <unit> brought <num> experience.",
                  "198": "<unit> gained <num> youriki.", "219": "<unit> left <num> points."}})"));
        btText::reset();
        btText::install_text_source();
        Config({});
        // Difficulty: experience rate 1, amount factor 1, normal standard level 1 and special 3 up to
        // floor 5.
        difficulty_.fill(0);
        const float rate = 1.0f;
        std::memcpy(&difficulty_[20], &rate, 4);
        std::memcpy(&difficulty_[188], &rate, 4);
        const int16_t normal[2] = {5, 1}, special[2] = {5, 3};
        std::memcpy(&difficulty_[28], normal, 4);
        std::memcpy(&difficulty_[52], special, 4);
        Battle().difficulty = info::difficultyinf_t(difficulty_.data());
        (*Battle().stage_record)[0] = 1;
        (*Battle().stage_record)[2] = 1;
        Battle().stage_floor_row = nullptr;
    }
    void TearDown() override {
        battle::battle_globals().drop_caches();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    // The configuration with the values the defeat reads at their usual settings, and overrides. The DP
    // amounts 48 to 51 are 100 to 400.
    void Config(std::map<uint32_t, std::string> overrides) {
        const std::map<uint32_t, std::string> usual = {
            {6, "100"},   {7, "99"},   {9, "99999999"}, {21, "0.5"},  {22, "0.5"}, {23, "0.5"},
            {24, "0.5"},  {25, "1.0"}, {48, "100"},     {49, "200"},  {50, "300"}, {51, "400"},
            {162, "0.1"}, {163, "1"},  {165, "1.0"},    {166, "1.0"}, {196, "1"}};
        for (const auto& [id, value] : usual)
            overrides.emplace(id, value);
        SetConfig(overrides);
        data::reset_max_level_for_testing();
    }
    // An enemy whose row is a copy of its table row with the experience base and halving count set.
    std::shared_ptr<battletest::BenchUnit> Enemy(uint32_t type = 0x100, int32_t level = 2, float base = 10.0f,
                                                 int8_t halving = 0) {
        auto enemy = AddUnit<battletest::BenchUnit>(enemy_row, 3, 2, type);
        auto& row = rows_.emplace_back();
        std::memcpy(row.data(), info::unit_row(enemy_row)->data(), row.size());
        std::memcpy(&row[exp_base_offset], &base, 4);
        row[halving_offset] = uint8_t(halving);
        enemy->row = enemy->origin_row = row.data();
        enemy->level_value = level;
        return enemy;
    }
    void SetStageKind(int32_t kind) {
        floor_row_.fill(0);
        std::memcpy(&floor_row_[8], &kind, 4);
        Battle().stage_floor_row = floor_row_.data();
    }

    std::array<uint8_t, 196> difficulty_{};
    std::array<uint8_t, 160> floor_row_{};
    std::deque<std::array<uint8_t, 76>> rows_;
};

TEST_F(Defeat, AUnitIsWorthItsBaseAboveTheFloorsStandardLevel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        uint32_t type;
        int32_t level;
        float base;
        int8_t halving;
        double worth;
    };
    const Case cases[] = {
        {0x100, 2, 10.0f, 0, 11.0}, // D = 1: |B| + 1
        {0x100, 1, 10.0f, 0, 11.0}, // D = 0
        {0x100, 3, 10.0f, 0, 18.0}, // D = 2: ceil(0.8 + 10 + T[2] = 7)
        {0x100, 4, 10.0f, 0, 21.0}, // D = 3: ceil(1.2 + 10 + 9)
        {0x100, 9, 10.0f, 0, 25.0}, // D = 8 reads the last row: ceil(3.2 + 10 + 11)
        {0x100, 2, 10.0f, 1, 5.0},  // halved once, floored
        {0x100, 2, 10.0f, 5, 1.0},  // halved below 1: at least 1
        {0x100, 2, -10.0f, 0, 1.0}, // a negative base turns the value round, then at least 1
        {0x100, 2, nan, 0, 0.0},    // worth nothing
        {0x200, 4, 10.0f, 0, 11.0}, // the special table's standard level 3: D = 1
        {0x200, 6, 10.0f, 0, 21.0}, // D = 3 on the special table
    };
    for (const Case& c : cases) {
        auto enemy = Enemy(c.type, c.level, c.base, c.halving);
        EXPECT_EQ(defeat_exp_value(*enemy), c.worth) << c.level << " " << c.base << " " << int(c.halving);
    }
}

TEST_F(Defeat, TheWorthFollowsTheDifficultyTheStageAndAnEmptyLevelTable) {
    auto enemy = Enemy(0x100, 4);
    SetStageKind(0x25100008);
    Config({{165, "2.0"}, {166, "3.0"}});
    EXPECT_EQ(defeat_exp_value(*enemy), 42.0);
    SetStageKind(0x2510000A);
    EXPECT_EQ(defeat_exp_value(*enemy), 63.0);
    SetStageKind(0x25100001);
    EXPECT_EQ(defeat_exp_value(*enemy), 21.0);

    difficulty_[192] = 0x40;
    EXPECT_EQ(defeat_exp_value(*enemy), 0.0) << "the difficulty gives no experience";
    difficulty_[192] = 0;

    SetTable(u"btLevel", "level", "[]");
    EXPECT_EQ(defeat_exp_value(*enemy), 12.0) << "no rows: the level term counts 0";
}

TEST_F(Defeat, EachKindAndSideGivesItsShareOfTheDefeat) {
    struct Case {
        const char* name;
        uint32_t type;
        int32_t kind;
        uint32_t cause_type; // 0: no cause
        bool dp_waived;
        std::vector<std::string> events;
        bool killed;
    };
    const Case cases[] = {
        {"plain enemy by the player", 0x100, 0, 0x01, false, {"exp 1 5", "dp 100"}, true},
        {"kind 2", 0x100, 2, 0x01, false, {"exp 1 5", "dp 100"}, true},
        {"kind 3: DP but no experience", 0x100, 3, 0x01, false, {"dp 100"}, true},
        {"kind 5", 0x100, 5, 0x01, false, {"dp 100"}, true},
        {"kind 6: nothing", 0x100, 6, 0x01, false, {}, false},
        {"the action waives DP", 0x100, 0, 0x01, true, {"exp 1 5"}, true},
        {"an enemy's doing gives no DP", 0x100, 0, 0x100, false, {"exp 1 2"}, true},
        {"no cause", 0x100, 0, 0, false, {"exp 1 2", "dp 100"}, true},
        {"boss kind: full shares, DP kind 1",
         0x400,
         0,
         0x01,
         false,
         {"exp 1 11", "level 1 1->2 first", "dp 200"},
         true},
        {"special: no kill record, DP kind 2",
         0x200,
         0,
         0x01,
         false,
         {"exp 1 11", "level 1 1->2 first", "dp 300"},
         false},
    };
    Config({{22, "0.25"}});
    for (const Case& c : cases) {
        battle.reset();
        Battle().difficulty = info::difficultyinf_t(difficulty_.data());
        (*Battle().stage_record)[2] = 1;
        data::sections().kill.edit().clear();
        data::sections().pc.edit() = data::level_t(1, 1, 0);
        AddPlayer(player_row, 1, 1);
        auto enemy = Enemy(c.type, 2);
        std::shared_ptr<unit::unit_t> cause;
        if (c.cause_type == 0x01)
            cause = Battle().player();
        else if (c.cause_type)
            cause = Enemy(c.cause_type, 1);
        std::array<uint8_t, 88> record{};
        record[82] = c.dp_waived ? 1 : 0;
        Recorder recorder;
        process_defeat(cause.get(), *enemy, record.data(), c.kind, recorder.callbacks());
        EXPECT_EQ(recorder.events, c.events) << c.name;
        EXPECT_EQ(data::sections().kill.get().count(enemy_row) == 1, c.killed) << c.name;
        EXPECT_EQ(Battle().general.defeat, c.killed) << c.name;
    }
}

TEST_F(Defeat, ASpecialDefeatLeavesItsPlaceInTheVariables) {
    auto enemy = Enemy(0x200);
    enemy->dir = 6;
    Recorder recorder;
    process_defeat(nullptr, *enemy, nullptr, 6, recorder.callbacks());
    EXPECT_EQ(data::ivalue_at(19), 1);
    EXPECT_EQ(data::ivalue_at(20), 0);
    EXPECT_EQ(data::ivalue_at(21), 6);

    data::set_ivalue(19, 77);
    process_defeat(nullptr, *Enemy(0x100), nullptr, 6, recorder.callbacks());
    EXPECT_EQ(data::ivalue_at(19), 77) << "a plain enemy leaves no place";
}

TEST_F(Defeat, DarknessEndsFirstAndConditionsRunForEveryKind) {
    AddPlayer(player_row, 1, 1);
    auto target = AddUnit<battletest::BenchUnit>(121, 5, 3, 0x100);
    AddUnit<battletest::BenchUnit>(enemy_row, 6, 3, 0x100); // not of the named kind
    auto enemy = Enemy(0x100, 2);
    enemy->GrantSource(dark_source);
    enemy->GrantSource(gift_source);
    // The first defeat gives the condition to a unit that held none; the second finds it held already.
    const char* expected[] = {"conditions 121 1 0 1", "conditions 121 1 1 1"};
    for (int32_t kind : {0, 6}) {
        Recorder recorder;
        process_defeat(Battle().player().get(), *enemy, nullptr, kind, recorder.callbacks());
        ASSERT_FALSE(recorder.events.empty());
        EXPECT_EQ(recorder.events.front(), "dark") << kind;
        EXPECT_EQ(recorder.events.back(), expected[kind ? 1 : 0]) << kind;
    }
    EXPECT_TRUE(target->has_condition(gift_condition));
    target->life_value = 0.0;
    Recorder refused;
    process_defeat(nullptr, *enemy, nullptr, 6, refused.callbacks());
    EXPECT_EQ(refused.events, (std::vector<std::string>{"dark"})) << "a fallen unit receives nothing";
}

TEST_F(Defeat, AUnitStandingLikeAnObjectOnlyDropsFromTheCandidates) {
    auto object = AddUnit<battletest::BenchUnit>(object_row, 4, 2, 0x100);
    Battle().blocking_cells[0] = std::make_unique<std::vector<stratum::grid_no>>(1, 5);
    Config({{162, "0.0"}});
    Recorder recorder;
    process_defeat(Battle().player().get(), *object, nullptr, 0, recorder.callbacks());
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(Battle().blocking_cells[0]) << "the blocking cells are built again";
    EXPECT_TRUE(data::sections().kill.get().empty());
}

TEST_F(Defeat, HeldItemsDropNextToTheDefeatedUnit) {
    AddPlayer(player_row, 1, 1);
    auto enemy = AddEnemy(enemy_row, 3, 2, 1, 0x100);
    data::item_t carried = data::item_ref_t(data::item_row_of(item_row), 0);
    enemy->push_carried_item(carried);
    Recorder recorder;
    process_defeat(nullptr, *enemy, nullptr, 3, recorder.callbacks());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"dp 100", "drop 100663297"}));
    EXPECT_TRUE(enemy->enemy_state().carried.empty());
    ASSERT_EQ(Battle().lowers.entries.size(), 1u);
}

TEST_F(Defeat, SharesGoToTheLivingPlayerAndTheValets) {
    data::add_valet(valet_row, 1);
    auto player = AddPlayer(player_row, 1, 1);
    auto valet = AddValet(valet_row, 2, 1);
    auto enemy = Enemy(0x100, 2);
    Recorder recorder;
    auto callbacks = recorder.callbacks();
    award_experience(Battle(), player.get(), *enemy, callbacks.on_exp, callbacks.on_level, 20.0);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"exp 1 10", "level 1 1->2 first", "exp 2 10", "level 2 1->2"}));
    EXPECT_EQ(data::pc().experience, 10);

    recorder.events.clear();
    data::status().get().hp = 0.0;
    award_experience(Battle(), player.get(), *enemy, callbacks.on_exp, callbacks.on_level, 1.0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"exp 2 1"}))
        << "a fallen player gets nothing; half of 1 is still 1 for the valet";
}

TEST_F(Defeat, AValetOffTheFloorCatchesUpToItsBestAndStillGainsOne) {
    data::add_valet(valet_row, 1);
    data::find_valet(valet_row)->level.experience = 5;
    data::sections().bexp.edit()[valet_row] = 6;
    AddPlayer(player_row, 1, 1);
    auto enemy = Enemy(0x100, 2);
    Recorder recorder;
    auto callbacks = recorder.callbacks();
    award_experience(Battle(), Battle().player().get(), *enemy, callbacks.on_exp, callbacks.on_level, 100.0);
    EXPECT_EQ(data::peek_valet(valet_row)->level.experience, 55) << "min(5 + 50, 6 + 50)";
    award_experience(Battle(), Battle().player().get(), *enemy, callbacks.on_exp, callbacks.on_level, 100.0);
    EXPECT_EQ(data::peek_valet(valet_row)->level.experience, 56) << "past its best and the reserve: still 1";
    for (const std::string& e : recorder.events)
        EXPECT_EQ(e.find(" 2 "), std::string::npos) << "the valet off the floor reports nothing: " << e;
}

TEST_F(Defeat, ThePlayerStopsAtItsLevelCap) {
    Config({{6, "2"}});
    auto player = AddPlayer(player_row, 1, 1);
    auto enemy = Enemy(0x100, 2);
    Recorder recorder;
    auto callbacks = recorder.callbacks();
    award_experience(Battle(), player.get(), *enemy, callbacks.on_exp, callbacks.on_level, 200.0);
    EXPECT_EQ(data::pc().level, 2);
    EXPECT_EQ(data::pc().experience, 10) << "the start of the capped level";
    award_experience(Battle(), player.get(), *enemy, callbacks.on_exp, callbacks.on_level, 200.0);
    EXPECT_EQ(data::pc().experience, 10) << "at the cap nothing is added";
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"exp 1 100", "level 1 1->2 first", "exp 1 100"}));
}

TEST_F(Defeat, PoolPointsStopAtTheirCap) {
    struct Case {
        int32_t pool;
        int32_t carried;
        int32_t after;
        std::vector<std::string> events;
    };
    const Case cases[] = {{0, 40, 40, {"pool 40"}},
                          {-5, 40, 40, {"pool 40"}},
                          {99999990, 40, 99999999, {"pool 9"}},
                          {99999999, 40, 99999999, {}},
                          {10, 0, 10, {}}};
    for (const Case& c : cases) {
        data::set_ivalue(3, c.pool);
        auto enemy = AddEnemy(enemy_row, 3, 2, 1, 0x100);
        enemy->add_takeable_amount(c.carried);
        Recorder recorder;
        award_pool(*enemy, recorder.callbacks().on_pool);
        EXPECT_EQ(data::ivalue_at(3), c.after) << c.pool;
        EXPECT_EQ(recorder.events, c.events) << c.pool;
        EXPECT_EQ(enemy->takeable_amount(nullptr), 0) << "the points are taken";
    }
}

TEST_F(Defeat, YourikiRoundsAddTheFloorsAmountsForEachLivingRace) {
    data::add_valet(valet_row, 1);
    auto valet = AddValet(valet_row, 2, 1);
    Battle().register_object(valet);
    auto enemy = Enemy(0x100, 2);
    const float always = 100.0f;
    floor_row_.fill(0);
    std::memcpy(&floor_row_[76], &always, 4);
    floor_row_[84] = 3;
    floor_row_[85] = 5;
    Battle().stage_floor_row = floor_row_.data();
    struct Case {
        int32_t rounds;
        int8_t amount;
        std::vector<std::string> events;
        int32_t youriki;
    };
    const Case cases[] = {
        {2, 3, {"youriki 20 6"}, 6}, {1, 3, {"youriki 20 3"}, 9}, {2, 0, {}, 9}, {2, -2, {}, 9}};
    for (const Case& c : cases) {
        Config({{196, std::to_string(c.rounds)}, {197, "1"}, {198, "50"}});
        floor_row_[84] = uint8_t(c.amount);
        Battle().trap_entry = {};
        Recorder recorder;
        award_youriki(Battle(), *enemy, false, recorder.callbacks().on_youriki);
        EXPECT_EQ(recorder.events, c.events) << c.rounds << " " << int(c.amount);
        EXPECT_EQ(data::valet_youriki(valet_row), c.youriki);
    }
    data::sections().avalet.edit().clear();
    Recorder none;
    award_youriki(Battle(), *enemy, false, none.callbacks().on_youriki);
    EXPECT_TRUE(none.events.empty()) << "no active valet and an ordinary enemy: no roll";
}

TEST_F(Defeat, TheActionSetLogsOnlyWhatWasGained) {
    AddPlayer(player_row, 1, 1);
    auto enemy = Enemy(0x100, 2);
    act::action_t action;
    action.state = &Battle();
    defeat_callbacks_t set = action_defeat_callbacks(action, nullptr);
    set.on_exp(*Battle().player(), *enemy, 0);
    set.on_pool(*enemy, 0);
    set.on_youriki(valet_row, *enemy, 0);
    EXPECT_TRUE(action.suborders.empty());
    set.on_exp(*Battle().player(), *enemy, 7);
    set.on_pool(*enemy, 3);
    ASSERT_EQ(action.suborders.size(), 2u);
    auto* line = dynamic_cast<act::show_log_t<8>*>(action.suborders[0].get());
    ASSERT_TRUE(line);
    EXPECT_EQ(Text(line->text), "[80ffff]Aria[] gained 7 experience.");
    EXPECT_EQ(line->anchor, 8);

    reward_callbacks_t short_set = short_reward_callbacks(action);
    action.suborders.clear();
    short_set.on_exp(*Battle().player(), *enemy, 0);
    short_set.on_pool(*enemy, 0);
    ASSERT_EQ(action.suborders.size(), 2u) << "the short set logs zero amounts";
    EXPECT_EQ(Text(dynamic_cast<act::show_log_t<8>*>(action.suborders[0].get())->text),
              "Defeating [ff8000]Slime[] brought 0 experience.");
    auto valet = AddUnit<battletest::BenchUnit>(valet_row, 2, 1, 0x02);
    short_set.on_exp(*valet, *enemy, 4);
    EXPECT_EQ(Text(dynamic_cast<act::show_log_t<8>*>(action.suborders[2].get())->text),
              "[80ffff]Pip[] gained 4 experience.");
}

TEST_F(Defeat, ARemovalOutsideAnActionLogsAsOrdersAndEndsWithTheRemoval) {
    AddPlayer(player_row, 1, 1);
    struct Case {
        int32_t kind;
        int32_t style;
        bool keep;
        int32_t single;
        size_t logs;
    };
    const Case cases[] = {{0, 0, false, 0, 1}, {3, 3, true, -1, 0}, {6, 0, false, -1, 0}};
    for (const Case& c : cases) {
        auto enemy = Enemy(0x500, 2); // enemy-side bits 0 and 2
        battle::logic::order_list_t orders;
        subject_slot_t subject = nullptr;
        present_unit_removal(orders, Battle().player().get(), *enemy, c.kind, subject, c.style, c.keep);
        ASSERT_FALSE(orders.empty());
        size_t logs = 0;
        for (const auto& o : orders)
            logs += dynamic_cast<act::log_t*>(o.get()) != nullptr;
        EXPECT_EQ(logs, c.logs) << c.kind;
        auto* removal = dynamic_cast<act::dead_to_hide_t*>(orders.back().get());
        ASSERT_TRUE(removal) << c.kind;
        EXPECT_EQ(removal->unit, c.single < 0 ? enemy->id : 0) << c.kind;
        EXPECT_TRUE(removal->units.empty());
        EXPECT_EQ(removal->target, enemy->id);
        EXPECT_EQ(removal->row_id, enemy_row);
        EXPECT_EQ(removal->area, enemy->area);
        EXPECT_FALSE(removal->no_event) << "an enemy's fall reaches the scripts";
        EXPECT_TRUE(removal->result) << "enemy-side bit 2";
        EXPECT_EQ(removal->outcome, c.style);
    }

    // The floor-item callback: the sinking first, then the discard holding the handle.
    auto enemy = Enemy(0x100, 2);
    battle::logic::order_list_t orders;
    auto item = AddItem(item_row, 4, 4);
    auto token = std::make_shared<int32_t>(0);
    std::weak_ptr<int32_t> watch = token;
    battletest::TraceRecorder made;
    const driver::node_ptr shown = Battle().presentation->wait_time(0.0);
    item_drop_as_order(orders)(*enemy, item, shown, std::move(token));
    const std::vector<const battletest::TraceRecorder::entry_t*> sinks = made.Named("subside");
    ASSERT_EQ(sinks.size(), 1u) << "the item's actor sinks";
    EXPECT_EQ(sinks[0]->arguments, std::to_string(item->id));
    ASSERT_EQ(orders.size(), 1u);
    auto* discard = dynamic_cast<act::discard_t*>(orders[0].get());
    ASSERT_TRUE(discard);
    EXPECT_EQ(discard->unit, enemy->id);
    EXPECT_FALSE(discard->chain);
    EXPECT_FALSE(discard->wait_actor);
    EXPECT_FALSE(watch.expired()) << "the order holds the handle";
}

TEST_F(Defeat, TheOrderSetNamesTheDefeatedUnitAndReachesThePlayersDp) {
    // One deviltry skill of cost 30 reached at 10: a rate of 3 up to a gauge of 30.
    SetTable(u"btSkill", "skill", R"([{"id": 587202561, "cost": 30, "record_order": 1}])");
    SetTable(u"btDeviltry", "deviltry",
             R"([{"skill_id": 587202561, "threshold": 1, "second_threshold": 10}])");
    battle::battle_globals().drop_caches();
    data::status().edit().carried = 0.0f;
    auto enemy = Enemy(0x100, 2);
    battle::logic::order_list_t orders;
    subject_slot_t subject = nullptr;
    defeat_callbacks_t set = order_defeat_callbacks(orders, Battle(), subject);
    set.on_dp(5);
    EXPECT_TRUE(orders.empty()) << "no player: nothing";
    EXPECT_FLOAT_EQ(data::status().get().carried, 0.0f);
    auto player = AddPlayer(player_row, 1, 1);
    set.on_dp(5);
    ASSERT_FALSE(orders.empty());
    auto* gauge = dynamic_cast<act::change_dp_t*>(orders[0].get());
    ASSERT_TRUE(gauge) << "the player's gauge order comes first";
    EXPECT_EQ(gauge->unit, player->id);
    EXPECT_EQ(gauge->dp, 15);
    EXPECT_FLOAT_EQ(data::status().get().carried, 15.0f);
    orders.clear();
    set.on_exp(*player, *enemy, 0);
    EXPECT_TRUE(orders.empty());
    set.on_exp(*player, *enemy, 9);
    ASSERT_EQ(orders.size(), 1u);
    auto* log = dynamic_cast<act::log_t*>(orders[0].get());
    ASSERT_TRUE(log);
    EXPECT_EQ(log->unit, enemy->id) << "the order belongs to the defeated unit";
    EXPECT_EQ(Text(log->text), "[80ffff]Aria[] gained 9 experience.");
}

TEST_F(Defeat, OnlyThePlayersFirstDefeatIsRecorded) {
    auto player = AddPlayer(player_row, 1, 1);
    auto enemy = Enemy(0x500, 2);
    Enemy(0x200, 2); // a special enemy still lives
    Battle().condition_record.trailing[0] = 1;
    struct Case {
        const char* name;
        unit::unit_t* cause;
        const cause_record_t* record;
        int32_t kind;
        int32_t value;
        uint32_t flags;
    };
    const cause_record_t own{player_row, 0x01, 0}, named{20, 0x02, 0};
    const Case cases[] = {
        {"an enemy", enemy.get(), nullptr, 2, enemy_row, 0x0C | 0x200},
        {"itself (a party id reads 0)", player.get(), nullptr, 0, 0, 0x41 | 0x200},
        {"its own record", nullptr, &own, 0, 0, 0x41 | 0x200},
        {"a party id", nullptr, &named, 0, 0, 0x42 | 0x200},
        {"nobody", nullptr, nullptr, 0, 0, 0x40 | 0x200},
        {"kind 1", enemy.get(), nullptr, 1, enemy_row, 0x2C | 0x200},
        {"kind 3", enemy.get(), nullptr, 3, enemy_row, 0x4C | 0x200},
        {"kind 4", nullptr, nullptr, 4, 0, 0x80 | 0x200},
        {"kind 5", nullptr, nullptr, 5, 0, 0x300},
    };
    for (const Case& c : cases) {
        data::sections().result.edit() = data::last_result_t{};
        record_player_defeat(c.cause, *player, c.kind, c.record);
        const data::last_result_t& result = data::last_result();
        EXPECT_EQ(result.code, 3) << c.name;
        EXPECT_EQ(result.value, c.value) << c.name;
        EXPECT_EQ(result.flags, c.flags) << c.name;
        EXPECT_TRUE(result.boss_alive) << c.name;
    }
    record_player_defeat(nullptr, *player, 0, nullptr);
    EXPECT_EQ(data::last_result().flags, 0x300u) << "the second defeat leaves the first";
}

TEST_F(Defeat, AValetLeavesItsRecordOnlyWhenItCanComeBack) {
    data::add_valet(valet_row, 1);
    auto valet = AddValet(valet_row, 2, 3);
    valet->dir = 5;
    valet->reference_value = 77;
    data::dungeon().edit().block.reset();
    record_lost_valet(*valet);
    EXPECT_FALSE(data::dungeon().get().block) << "no passive 134";

    auto bench = AddUnit<battletest::BenchUnit>(valet_row, 4, 1, 0x02);
    bench->GrantSource(guard_source);
    bench->GrantSource(dark_source);
    bench->dir = 2;
    bench->reference_value = 9;
    // The fallen valet has left the battle's units and kept the floor dark alone: the darkness ends with an
    // order of its own that waits for the unit's running commands.
    Battle().units.erase(bench->id);
    Battle().condition_record.dkfh = std::make_unique<float>(0.5f);
    battle::logic::order_list_t orders;
    subject_slot_t subject = nullptr;
    present_dead_to_hide(orders, *bench, subject, 0);
    ASSERT_TRUE(data::dungeon().get().block);
    EXPECT_EQ(*data::dungeon().get().block, (std::array<int32_t, 8>{4, 1, 2, 1, 1, 0, valet_row, 9}));
    ASSERT_EQ(orders.size(), 2u);
    auto* removal = dynamic_cast<act::dead_to_hide_t*>(orders[0].get());
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->unit, bench->id);
    EXPECT_TRUE(removal->no_event);
    auto* dark = dynamic_cast<act::show_dark_t*>(orders[1].get());
    ASSERT_TRUE(dark);
    EXPECT_TRUE(dark->wait_actor);
    EXPECT_FALSE(Battle().condition_record.dkfh);

    EXPECT_EQ(data::sections().avalet.get().count(valet_row), 1u);
    release_active_valet(*valet);
    EXPECT_EQ(data::sections().avalet.get().count(valet_row), 0u);
}

// The orders a reveal makes, one line each: a face change ends a unit's hug condition (the holder's with the
// end of the hold on the held unit), a show (with its waited discard and the discard of its presence cell)
// brings a hidden unit back.
std::vector<std::string> RevealLines(const battle::logic::order_list_t& orders) {
    std::vector<std::string> lines;
    for (const auto& order : orders) {
        if (auto* face = dynamic_cast<act::change_face_t*>(order.get()))
            lines.push_back("face " + std::to_string(face->target));
        else if (auto* end = dynamic_cast<act::end_hug_t*>(order.get()))
            lines.push_back("end hug " + std::to_string(end->target));
        else if (auto* show = dynamic_cast<act::show_t*>(order.get()))
            lines.push_back("show " + std::to_string(show->target));
        else if (dynamic_cast<act::waited_discard_t*>(order.get()))
            lines.push_back("waited discard");
        else if (auto* discard = dynamic_cast<act::discard_t*>(order.get()))
            lines.push_back("discard " + std::to_string(discard->unit));
        else
            lines.push_back(typeid(*order).name());
    }
    return lines;
}

TEST_F(Defeat, RevealingReleasesTheHeldUnitFirst) {
    data::condition_entry_t hugged;
    hugged.source = 0x24000007;
    auto holder = AddUnit<battletest::BenchUnit>(enemy_row, 3, 2, 0x100);
    auto held = AddUnit<battletest::BenchUnit>(121, 4, 2, 0x100);
    holder->tracked = true;
    const std::string h = std::to_string(holder->id), k = std::to_string(held->id);
    battle::logic::order_list_t orders;
    subject_slot_t subject = nullptr;

    // Hidden by the presence rule and holding no one: shown again at once.
    holder->presence_cell = std::make_shared<int32_t>(0);
    reveal_chain_units(*holder, orders, subject);
    EXPECT_EQ(RevealLines(orders), (std::vector<std::string>{"show " + h, "waited discard", "discard " + h}));

    // Holding a unit: the held unit lets go first, then the holder, then the holder shows.
    auto hug = unit::make_hug(*holder, *held);
    held->condition_list.emplace(0, hugged);
    holder->condition_list.emplace(0, hugged);
    holder->presence_cell = std::make_shared<int32_t>(0);
    orders.clear();
    reveal_chain_units(*holder, orders, subject);
    EXPECT_EQ(RevealLines(orders), (std::vector<std::string>{"face " + k, "end hug " + k, "face " + h,
                                                             "show " + h, "waited discard", "discard " + h}));
    EXPECT_FALSE(held->has_condition(0x24000007));
    EXPECT_FALSE(holder->has_condition(0x24000007));

    // A unit the presence rule does not follow only lets go.
    holder->tracked = false;
    holder->condition_list.emplace(0, hugged);
    holder->presence_cell = std::make_shared<int32_t>(0);
    orders.clear();
    reveal_chain_units(*holder, orders, subject);
    EXPECT_EQ(RevealLines(orders), (std::vector<std::string>{"end hug " + k, "face " + h}));

    auto player = AddPlayer(player_row, 1, 1);
    player->conditions_mutable().emplace(0, hugged);
    orders.clear();
    reveal_chain_units(*player, orders, subject);
    EXPECT_EQ(RevealLines(orders), (std::vector<std::string>{"face " + std::to_string(player->id)}))
        << "the player is not shown again";
}

TEST_F(Defeat, TheDeadOrAliveCallbackPresentsEachDefeatOnce) {
    auto player = AddPlayer(player_row, 1, 1);
    auto enemy = Enemy(0x100, 2);
    act::action_t action;
    action.state = &Battle();
    act::unit_t subject;
    int32_t doa = 0, reason = -1;
    EXPECT_FALSE(defeat_or_alive(action, subject, doa, reason, player.get(), *enemy, false, nullptr));
    EXPECT_TRUE(action.suborders.empty());
    EXPECT_EQ(reason, -1);

    doa = 1;
    EXPECT_TRUE(defeat_or_alive(action, subject, doa, reason, player.get(), *enemy, false, nullptr));
    EXPECT_EQ(reason, 0);
    // Kind 0: the reward step gives no experience; the processing's line.
    ASSERT_EQ(action.suborders.size(), 1u);
    EXPECT_TRUE(data::sections().kill.get().count(enemy_row));
    EXPECT_TRUE(defeat_or_alive(action, subject, doa, reason, player.get(), *enemy, false, nullptr))
        << "reported again after the after-compute hooks";
    EXPECT_EQ(action.suborders.size(), 1u) << "presented once";

    struct Case {
        int32_t doa;
        bool forced;
        bool shared;
        int32_t reason;
    };
    for (const Case c : {Case{doa_unset, true, true, 6}, Case{1, true, true, 5}, Case{1, false, true, 2}}) {
        int32_t value = c.doa, r = -1;
        std::shared_ptr<unit::unit_t> shared = c.shared ? enemy : nullptr;
        defeat_or_alive(action, subject, value, r, player.get(), *enemy, c.forced, shared);
        EXPECT_EQ(r, c.reason);
    }

    data::add_valet(valet_row, 1);
    auto valet = AddValet(valet_row, 2, 1);
    doa = 1;
    defeat_or_alive(action, subject, doa, reason, enemy.get(), *valet, false, nullptr);
    EXPECT_EQ(data::sections().avalet.get().count(valet_row), 0u) << "a fallen valet is no longer active";
    defeat_or_alive(action, subject, doa, reason, enemy.get(), *player, false, nullptr);
    EXPECT_EQ(data::last_result().code, 3);
    EXPECT_EQ(data::last_result().value, enemy_row);
}

TEST_F(Defeat, TheDeathStepHidesTheHeldUnitAndEndsTheDarknessOfTheLastDarkValet) {
    // The fallen unit's own actor leaves through the action's results and its defeat through the
    // dead-or-alive callback: the step adds only the hide of the unit it held and the end of a fallen valet's
    // darkness.
    struct Case {
        const char* name;
        uint32_t type;
        bool dark;
        bool holds;
        bool other_source;
        bool hides_held;
        bool ends_dark;
    };
    const Case cases[] = {
        {"an enemy", 0x100, false, false, false, false, false},
        {"an enemy that holds a unit", 0x100, false, true, false, true, false},
        {"the last dark valet", 0x02, true, false, false, false, true},
        {"a dark valet while another source stays", 0x02, true, false, true, false, false},
        {"a dark enemy (its defeat processing ends the darkness)", 0x100, true, false, false, false, false},
        {"a dark valet that holds a unit", 0x02, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle().units.clear();
        Battle().condition_record.dkfh = std::make_unique<float>(0.5f);
        auto dead = AddUnit<battletest::BenchUnit>(c.type == 0x02 ? valet_row : enemy_row, 3, 2, c.type);
        if (c.dark)
            dead->GrantSource(dark_source);
        auto held = AddUnit<battletest::BenchUnit>(121, 4, 2, 0x100);
        std::shared_ptr<unit::hug_t> hug = c.holds ? unit::make_hug(*dead, *held) : nullptr;
        auto source = AddUnit<battletest::BenchUnit>(121, 5, 2, 0x100);
        if (c.other_source)
            source->GrantSource(dark_source);
        act::action_t action;
        action.state = &Battle();
        death_record_t record;
        handle_unit_death(action, nullptr, *dead, 0, record);
        EXPECT_FALSE(Battle().units.count(dead->id));
        std::vector<int32_t> hidden;
        size_t dark_ends = 0;
        for (const auto& s : action.suborders) {
            if (const auto* hide = dynamic_cast<const act::hide_actor_t*>(s.get()))
                hidden.push_back(hide->unit);
            dark_ends += dynamic_cast<const act::show_dark_so*>(s.get()) != nullptr;
        }
        EXPECT_EQ(hidden, c.hides_held ? std::vector<int32_t>{held->id} : std::vector<int32_t>{})
            << "the fallen unit is never hidden here";
        EXPECT_EQ(dark_ends, c.ends_dark ? 1u : 0u);
        EXPECT_EQ(bool(Battle().condition_record.dkfh), !c.ends_dark);
        const size_t after_first = action.suborders.size();
        handle_unit_death(action, nullptr, *dead, 0, record);
        EXPECT_EQ(action.suborders.size(), after_first) << "a second report of the same death adds nothing";
    }
}

} // namespace

} // namespace Defeat_test
