// The demo's own rows for the effects that add units: the Hollow Caller's call brings the stage's foes beside
// the party and its Scatter Kegs sets Powder Kegs; the Ember Sprite kindles with a Cinder Sprite into a Blaze
// Wraith; the Candy Tin turns into one of the two sweets.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/bomb_placement.h"
#include "battle/logic/actions/combine_t.h"
#include "battle/logic/actions/item_change.h"
#include "battle/logic/actions/summon_calls.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/ParamSets.h"
#include "data/StatusRecords.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <sstream>

namespace DemoSummons_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace info = quillon::info;
namespace unit = quillon::battle::unit;
namespace btText = quillon::btText;
namespace stratum = quillon::stratum;

constexpr int32_t mirelle = 10, caller = 0x20001006, ember = 0x20001007, cinder = 0x20001008,
                  wraith = 0x20001009, keg = 0x2000100A, first_foe = 0x20001001, second_foe = 0x20001002;
constexpr int32_t hollow_call = 0x22000014, scatter_kegs = 0x22000015, kindle = 0x22000016;
constexpr int32_t candy_tin = 0x02000043, plum = 0x02000041, honey = 0x02000042;

class DemoSummons : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        files.set(u"btParam",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btParam.json")));
        data::drop_btparam_store();
        btText::reset();
        btText::install_text_source();
        std::vector<std::string> rows(10, "#" + std::string(12, '1') + "#");
        rows.front() = rows.back() = std::string(14, '#');
        UsePictureFloor(rows);
        set_unit_spawner_for_testing([this](quillon::battle::battle_state_t&, const spawn_request_t& r) {
            const int32_t id = info::unitinf_t(r.row).id();
            made.push_back(id);
            journal << "  + " << std::hex << id << std::dec << " at " << r.cell.x << "," << r.cell.y
                    << " facing " << r.facing << " level " << r.level << " rule " << r.level_rule << "\n";
            auto u = AddEnemy(id, r.cell.x, r.cell.y, r.level == INT32_MIN ? 1 : r.level);
            u->set_life(u->max_life(), false);
            return std::static_pointer_cast<unit::unit_t>(u);
        });
        // Every walkable cell is a candidate.
        services.free_cells = [](auto&) {
            std::vector<stratum::grid_no> cells;
            for (int32_t y = 1; y < 9; ++y)
                for (int32_t x = 1; x < 13; ++x)
                    cells.push_back(stratum::cell_index_of(x, y));
            return cells;
        };
        set_summon_services_for_testing(services);
        record.state = &Battle();
    }
    void TearDown() override {
        set_unit_spawner_for_testing(nullptr);
        set_summon_services_for_testing(std::nullopt);
        data::item_section(data::item_list_id_t::items).edit().items.clear();
        data::drop_btparam_store();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    const uint8_t* SkillRow(int32_t id) {
        const std::optional<info::skillinf_t> row = info::skill_row(id);
        EXPECT_TRUE(row) << std::hex << id;
        return row ? row->data() : nullptr;
    }
    std::shared_ptr<unit::enemy_unit_t> Foe(int32_t id, int32_t x, int32_t y) {
        auto u = AddEnemy(id, x, y, 3);
        u->set_life(u->max_life(), false);
        return u;
    }

    summon_services_t services;
    act::action_t record;
    std::set<int32_t> identified;
    std::vector<int32_t> made;
    std::ostringstream journal;
};

TEST_F(DemoSummons, TheHollowCallerCallsTheStagesFoesAndSetsKegs) {
    for (const int32_t id : {caller, keg, hollow_call, scatter_kegs})
        EXPECT_FALSE(btText::name(id).empty()) << std::hex << id;
    auto player = AddPlayer(mirelle, 3, 3);
    player->set_life(player->max_life(), false);
    auto summoner = Foe(caller, 9, 5);
    fighter_t actor(summoner);
    act::subject_t subject;
    subject.count_a = 2;

    ASSERT_EQ(usage_rule_for_row(SkillRow(hollow_call)), &e_summon_usage_rule);
    EXPECT_EQ(e_summon_usage_rule(*summoner, *player, SkillRow(hollow_call), 0), 0);
    auto call = make_action(&record, &actor, &identified, nullptr, SkillRow(hollow_call), nullptr);
    ASSERT_NE(dynamic_cast<e_summon_t*>(call.get()), nullptr);
    ASSERT_TRUE(call->apply(subject, actor));
    EXPECT_EQ(made, (std::vector<int32_t>{first_foe, first_foe})) << "stage 0 holds one kind";
    made.clear();
    ASSERT_TRUE(call->apply(subject, actor));
    ASSERT_EQ(made.size(), 2u);
    for (const int32_t id : made)
        EXPECT_TRUE(id == first_foe || id == second_foe);
    EXPECT_EQ(e_summon_usage_rule(*summoner, *player, SkillRow(hollow_call), 0), 2)
        << "five foes stand: the limit of four is passed";

    made.clear();
    ASSERT_EQ(usage_rule_for_row(SkillRow(scatter_kegs)), &take_bomb_usage_rule);
    auto kegs = make_action(&record, &actor, &identified, nullptr, SkillRow(scatter_kegs), nullptr);
    fighters_t fighters{&actor};
    ASSERT_TRUE(dynamic_cast<has_global_before_compute_t&>(*kegs).before_compute(fighters));
    ASSERT_GE(made.size(), 1u);
    ASSERT_LE(made.size(), 2u);
    for (const int32_t id : made)
        EXPECT_EQ(id, keg);
    ASSERT_NE(record.scatter_list, nullptr);
    EXPECT_EQ(record.scatter_list->entries.size(), made.size());
    const auto lines = battletest::LogLines(record);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(u"Powder Keg"), std::u16string::npos);
}

TEST_F(DemoSummons, TheEmberSpriteKindlesWithACinderSpriteIntoABlazeWraith) {
    for (const int32_t id : {ember, cinder, wraith, kindle})
        EXPECT_FALSE(btText::name(id).empty()) << std::hex << id;
    auto player = AddPlayer(mirelle, 2, 2);
    player->set_life(player->max_life(), false);
    auto sprite = Foe(ember, 5, 4);
    auto partner = Foe(cinder, 9, 6);
    ASSERT_EQ(usage_rule_for_row(SkillRow(kindle)), &test_combine_use);
    fighter_t actor(sprite);
    auto combine = make_action(&record, &actor, &identified, nullptr, SkillRow(kindle), nullptr);
    act::subject_t subject;
    subject.count_a = 2;
    ASSERT_TRUE(combine->apply(subject, actor));
    EXPECT_EQ(made, std::vector<int32_t>{wraith});
    EXPECT_EQ(Battle().units.count(sprite->id) + Battle().units.count(partner->id), 0u);
    const auto lines = battletest::LogLines(record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find(u"Blaze Wraith"), std::u16string::npos);
}

TEST_F(DemoSummons, TheCandyTinTurnsIntoASweet) {
    EXPECT_FALSE(btText::name(candy_tin).empty());
    data::item_t tin = data::item_ref_t(data::item_row_of(candy_tin), 0);
    tin.set_identified(true);
    data::item_section(data::item_list_id_t::items).edit().items = {tin};
    auto player = AddPlayer(mirelle, 2, 2);
    fighter_t actor(player);
    exec_request_t request = exec_request_t::for_listed_item(0, SkillRow(candy_tin), 0);
    request.item_id = candy_tin;
    auto change = make_action(&record, &actor, &identified, &request, SkillRow(candy_tin), nullptr);
    ASSERT_NE(dynamic_cast<sweets_t*>(change.get()), nullptr);
    fighters_t fighters{&actor};
    ASSERT_TRUE(dynamic_cast<has_global_before_compute_t&>(*change).before_compute(fighters));
    const int32_t now = data::item_section(data::item_list_id_t::items).get().items.at(0).id;
    EXPECT_TRUE(now == plum || now == honey) << std::hex << now;
    const auto lines = battletest::LogLines(record);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(now == plum ? u"Sugared Plum" : u"Honey Drop"), std::u16string::npos);
}

// A summoning enemy turn on the demo's rows from fixed streams: two calls of the Hollow Caller, a ring summon
// and a fill-up summon of a second summoner, and the kegs; every unit made (row, cell, facing, level) and the
// streams after each use, in a stored list.
TEST_F(DemoSummons, ASummonHeavyEnemyTurn) {
    data::dungeon().edit().seed[placement_seed].x = 0x2545F491u;
    auto player = AddPlayer(mirelle, 3, 3);
    player->set_life(player->max_life(), false);
    auto summoner = Foe(caller, 9, 5);
    auto ringer = Foe(caller, 6, 7);
    ringer->dir = 0;
    int32_t draws = 0;
    services.draw_floor_unit = [&draws](auto&) { return ++draws % 2 ? first_foe : second_foe; };
    set_summon_services_for_testing(services);
    battletest::EffectRows rows;
    struct use_t {
        const char* name;
        std::shared_ptr<unit::enemy_unit_t> by;
        const uint8_t* row;
    } uses[] = {
        {"call", summoner, SkillRow(hollow_call)},
        {"call again", summoner, SkillRow(hollow_call)},
        {"ring", ringer, rows.Row(73, {{0x20, 3}, {0x24, 0}, {0x28, 2}})},
        {"fill up", ringer, rows.Row(77, {{0x20, second_foe}, {0x24, 11}})},
        {"kegs", summoner, SkillRow(scatter_kegs)},
    };
    for (const use_t& use : uses) {
        journal << use.name << "\n";
        fighter_t actor(use.by);
        auto action = make_action(&record, &actor, &identified, nullptr, use.row, nullptr);
        ASSERT_NE(action, nullptr) << use.name;
        bool answer = false;
        if (auto* hook = dynamic_cast<has_global_before_compute_t*>(action.get())) {
            fighters_t fighters{&actor};
            answer = hook->before_compute(fighters);
        } else {
            act::subject_t subject;
            subject.count_a = 2;
            answer = action->apply(subject, actor);
        }
        journal << "  answer " << answer << " placement " << std::hex
                << data::dungeon().get().seed[placement_seed].x << " caller "
                << summoner->get_ai()->call_stream().state() << " ringer "
                << ringer->get_ai()->call_stream().state() << std::dec << " counter "
                << summoner->get_ai()->summon_counter << " ring count " << ring_summon_count() << "\n";
    }
    journal << "actor entries " << battletest::SubordersOf<act::add_actor_t>(record).size()
            << " kegs in flight " << (record.scatter_list ? record.scatter_list->entries.size() : 0) << "\n";
    floortest::ExpectGoldenText("summon_turn.txt", journal.str());
}

} // namespace

} // namespace DemoSummons_test
