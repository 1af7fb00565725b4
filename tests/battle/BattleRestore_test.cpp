// A saved battle rebuilt: the round trip of a populated battle (generators continuing as a never-saved twin,
// units and floor objects back on their cells under new ids, markers, hugs and "hi" carried over, the time
// stop, the overlays and the reveal), crafted records from a save file that restore without a crash and say
// what they left out, and the script functions that ask for and start the rebuild.
#include "battle/api/BattleServices.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/btFloor.h"
#include "battle/logic/btFloorStart.h"
#include "battle/state/btGlobals.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/radar.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameDataBlob.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace BattleRestore_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

constexpr int32_t kPlayer = 10;
constexpr int32_t kValet = 30;
constexpr int32_t kEnemy = 50;
constexpr int32_t kTrap = 16777217;

class BattleRestore : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btUnit", "unit", R"([
            {"id": 10, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
            {"id": 30, "type": 1, "placement": 1, "stats": [20, 5, 5, 5]},
            {"id": 50, "type": 12, "placement": 1, "stats": [20, 0, 6, 4]},
            {"id": 16777217, "type": 3, "placement": 1}])");
        set_field_set_loader_for_testing([](core::view_t&, CFieldMap*, std::vector<CModel*>&,
                                            const floor_holder_t&, int32_t, const std::string&,
                                            bool) { return true; });
        Script::SetBattleDataBinder(&bind_battle_script);
        Start({});
    }
    void TearDown() override {
        battle.reset();
        release_battle_process();
        set_field_set_loader_for_testing(nullptr);
        Script::SetBattleDataBinder(nullptr);
        BattleBench::TearDown();
    }
    // A battle of the process, reached through the bench's helpers without owning it.
    system_t& NewBattle() {
        battle.reset();
        EXPECT_TRUE(create_battle(false, false));
        battle = std::shared_ptr<system_t>(std::shared_ptr<system_t>(), current_battle());
        return *battle;
    }
    static std::vector<uint8_t> Written(system_t& b) {
        std::vector<uint8_t> bytes;
        data::tagged_writer_t w = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
        EXPECT_TRUE(b.write_state(w));
        w.finish(bytes);
        return bytes;
    }
    // Hands the bytes to the restore as a load would and rebuilds the battle.
    bool Restore(std::vector<uint8_t> bytes) {
        battle.reset();
        data::battle_bytes() = std::move(bytes);
        const bool restored = restore_battle_data();
        if (current_battle())
            battle = std::shared_ptr<system_t>(std::shared_ptr<system_t>(), current_battle());
        return restored;
    }
    static std::vector<uint8_t> Doc(const std::string& json) {
        const std::string bytes = testsupport::tagged_from_json(json);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            system_t& b = *current_battle();
            inputter::state_t step;
            step.running = true;
            step.accepts_input = true;
            step.dt = step.running_dt = 0.1;
            b.advancers->sort_if_stale();
            b.advancers->for_each(step);
        }
    }
    std::vector<std::u16string> Logged() {
        std::vector<std::u16string> out;
        for (const auto& entry : current_battle()->presentation->implement->cockpit_raw->log_history())
            out.emplace_back(entry.text.c_str());
        return out;
    }
    template <class U> std::shared_ptr<U> Only(int32_t row_id) {
        std::shared_ptr<U> found;
        for (const auto& [id, u] : current_battle()->units)
            if (u && u->row_id() == row_id) {
                EXPECT_FALSE(found) << "one unit of row " << row_id;
                found = std::dynamic_pointer_cast<U>(u);
            }
        return found;
    }
};

TEST_F(BattleRestore, APopulatedBattleComesBackAndGoesOnAsANeverSavedTwin) {
    system_t& b = NewBattle();
    ASSERT_TRUE(b.load_sized_floor(9, 7, "CAVE", 2, false));
    auto player = AddPlayer(kPlayer, 2, 2);
    auto valet = AddValet(kValet, 3, 2);
    auto enemy = AddEnemy(kEnemy, 5, 4, 3, 0x300);
    auto trap = AddTrap(kTrap, 6, 5, 4);
    b.cached_player = player;
    unit::make_hug(*enemy, *player);
    b.presentation->implement->marker_units.edit() = {enemy->id, trap->id};
    b.hi = std::make_unique<std::deque<int32_t>>(std::deque<int32_t>{enemy->id, player->id});
    b.condition_record.pairs = {{7, 0x10}};
    b.condition_record.loss = std::make_unique<int32_t>(2);
    b.condition_record.dkfh = std::make_unique<float>(0.4f);
    b.condition_record.stw = std::make_unique<condition_record_t::stop_world_t>();
    b.turn.element = {3, 6, 1, 0, 9, 0, 0, 2};
    b.lyki = {4};
    logic::races(b);
    for (int i = 0; i < 5; ++i) { // the generators have moved on since the battle was made
        b.rng_item.next();
        b.rng_acquire[2].next();
        b.race_distributer->hit_generator.next();
    }
    const std::array<Xorshift::xorshift_t<64>, 9> twin{b.rng_reloc,
                                                       b.rng_locate,
                                                       b.rng_item,
                                                       b.rng_trap,
                                                       b.rng_bomb,
                                                       b.rng_acquire[0],
                                                       b.rng_acquire[3],
                                                       b.race_distributer->pick_generator,
                                                       b.race_distributer->hit_generator};
    const Xorshift::xorshift_t<128> twin_seeds = b.seeds;
    const std::vector<uint8_t> radar = b.field_view->floor->saved_image;
    const std::vector<uint8_t> bytes = Written(b);
    player.reset();
    valet.reset();
    enemy.reset();
    trap.reset();

    SetVariables(std::vector<int32_t>(40, 0)); // a load brings other seeds: the record's must win
    data::set_ivalue(8, 1234);
    ASSERT_TRUE(Restore(bytes));
    system_t& r = *current_battle();
    EXPECT_TRUE(data::battle_bytes().empty()) << "the blob was taken";
    EXPECT_EQ(r.seeds.x, twin_seeds.x);
    EXPECT_EQ(r.seeds.w, twin_seeds.w);
    std::array<Xorshift::xorshift_t<64>*, 9> now{&r.rng_reloc,
                                                 &r.rng_locate,
                                                 &r.rng_item,
                                                 &r.rng_trap,
                                                 &r.rng_bomb,
                                                 &r.rng_acquire[0],
                                                 &r.rng_acquire[3],
                                                 &r.race_distributer->pick_generator,
                                                 &r.race_distributer->hit_generator};
    for (size_t g = 0; g < twin.size(); ++g) {
        Xorshift::xorshift_t<64> expected = twin[g];
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(now[g]->next(), expected.next()) << "generator " << g << " draw " << i;
    }

    // The floor, its units and objects, on their cells under new ids.
    ASSERT_TRUE(r.stratum);
    EXPECT_EQ(r.stratum->type, 2);
    EXPECT_EQ(r.stratum->x, 9);
    ASSERT_TRUE(r.field_view->floor);
    ASSERT_EQ(r.units.size(), 3u);
    auto p2 = Only<unit::player_unit_t>(kPlayer);
    auto v2 = Only<unit::valet_unit_t>(kValet);
    auto e2 = Only<unit::enemy_unit_t>(kEnemy);
    ASSERT_TRUE(p2 && v2 && e2);
    EXPECT_EQ(r.cached_player.lock(), p2);
    EXPECT_EQ(p2->area.low, (stratum::grid_point{2, 2}));
    EXPECT_EQ(v2->area.low, (stratum::grid_point{3, 2}));
    EXPECT_EQ(e2->area.low, (stratum::grid_point{5, 4}));
    EXPECT_EQ(e2->level(), 3);
    ASSERT_EQ(r.lowers.entries.size(), 1u);
    const auto& t2 = r.lowers.entries[0].second;
    EXPECT_EQ(t2->x, 6);
    EXPECT_EQ(t2->z, 5);
    EXPECT_EQ(r.lowers.entries[0].first, stratum::cell_index_of(6, 5))
        << "the cell index on the rebuilt grid";

    // References carried over to the new ids.
    EXPECT_EQ(*r.marked_ids, (std::set<int32_t>{e2->id, t2->id}));
    ASSERT_TRUE(r.hi);
    EXPECT_EQ(*r.hi, (std::deque<int32_t>{e2->id, p2->id}));
    EXPECT_EQ(unit::holder_of_held(*p2), e2) << "the hug is bound again";
    EXPECT_EQ(r.watch_list.size(), 1u) << "the variant-A enemy is watched again";

    // The battle-wide values.
    EXPECT_EQ(r.turn.element, (std::array<uint32_t, 8>{3, 6, 1, 0, 9, 0, 0, 2}));
    EXPECT_FALSE(r.first_turn);
    EXPECT_EQ(r.condition_record.combined & 0x10u, 0x10u) << "the pair's mask is combined again";
    EXPECT_EQ(r.lyki, (std::set<int32_t>{4}));
    EXPECT_EQ(r.field_view->floor->saved_image, radar);
    EXPECT_FALSE(r.first_placement) << "the start presentation ran";
    ASSERT_TRUE(r.rendered) << "the settle waits for the next frame";

    // The presentation: the time stop takes its token, the overlays come on, no warning line is logged.
    Step(20);
    ASSERT_TRUE(r.condition_record.stw);
    EXPECT_TRUE(r.condition_record.stw->presentation) << "the running time stop holds field time again";
    Interface::cockpit_t& cockpit = *r.presentation->implement->cockpit_raw;
    EXPECT_TRUE(cockpit.darkness && cockpit.darkness->size() == 1u);
    EXPECT_TRUE(Logged().empty());
    const size_t steps = presentation->animation_steps.size();
    r.rendered.reset();
    Step(3);
    EXPECT_EQ(presentation->animation_steps.size(), steps + 30) << "the settle ran once";
}

TEST_F(BattleRestore, RecordBytesKeepTheirKindsAndABattleFreeSaveHasNone) {
    system_t& b = NewBattle();
    b.rng_reloc.set_state(0x12345678u); // high word 0
    const std::vector<uint8_t> bytes = Written(b);
    data::parsed_document_t doc(bytes.data(), bytes.size());
    EXPECT_TRUE(doc.root().member("gacnd").empty()) << "no pairs, no key";
    const data::tagged_value_t reloc = doc.root().member("reloc");
    ASSERT_TRUE(reloc.tag());
    EXPECT_LE(data::tag_width(data::tag_size_class(*reloc.tag())), 4u) << "at most four bytes";

    release_battle_process();
    battle.reset();
    EXPECT_FALSE(data::battle_state_source().battle_running());
    EXPECT_FALSE(has_battle_restore());
    EXPECT_EQ(Eval("return BTL_HasRestore()"), "false");
    EXPECT_EQ(Eval("return BTL_RestoreData()"), "false") << "nothing waits";
    EXPECT_FALSE(current_battle());
}

TEST_F(BattleRestore, TheScriptsAskForTheSavedBattleAndRebuildIt) {
    system_t& b = NewBattle();
    AddPlayer(kPlayer, 1, 1);
    std::vector<uint8_t> saved = Written(b);
    battle.reset();
    release_battle_process();
    data::battle_bytes() = saved; // a load keeps the bytes for the scripts
    EXPECT_EQ(Eval("return BTL_HasRestore()"), "true");
    EXPECT_EQ(Eval("return BTL_RestoreData()"), "true");
    ASSERT_TRUE(current_battle());
    EXPECT_EQ(Eval("return BTL_HasRestore()"), "false");
    EXPECT_TRUE(Only<unit::player_unit_t>(kPlayer));

    // A root that is not an object releases the battle.
    data::battle_bytes() = Doc("[1, 2, 3]");
    testsupport::LogCapture log;
    EXPECT_EQ(Eval("return BTL_RestoreData()"), "false");
    EXPECT_FALSE(current_battle());
    EXPECT_TRUE(log.contains("not an object")) << log.text();
    data::battle_bytes() = {0xFF, 0x00, 0x13};
    EXPECT_EQ(Eval("return BTL_RestoreData()"), "false") << "bytes that are no document";
    EXPECT_FALSE(current_battle());
}

// Records a save file may carry: each restores without a crash, and what it leaves out is logged.
TEST_F(BattleRestore, CraftedRecordsRestoreWithoutACrash) {
    struct Case {
        const char* name;
        std::string json;
        const char* logged; // empty: no log line expected
        std::function<void(system_t&)> check;
    };
    const std::vector<Case> cases = {
        {"a radar of another size",
         R"({"stratum": {"type": 2, "ver": 2, "name": "CAVE", "x": 6, "z": 5}, "radar": {"$binary": "0102"}})",
         "radar",
         [](system_t& r) {
             ASSERT_TRUE(r.field_view->floor);
             EXPECT_TRUE(r.field_view->floor->image_stale) << "the fresh image is written next time";
         }},
        {"a name with a parent step",
         R"({"stratum": {"type": 2, "ver": 2, "name": "..\\x", "x": 6, "z": 5}})", "refused",
         [](system_t& r) { EXPECT_FALSE(r.field_view->floor); }},
        {"a name with a separator", R"({"stratum": {"type": 1, "ver": 2, "name": "a\\b", "rank": 1}})",
         "refused", [](system_t& r) { EXPECT_FALSE(r.stratum); }},
        {"a drive name", R"({"stratum": {"type": 2, "ver": 2, "name": "C:", "x": 6, "z": 5}})", "refused",
         [](system_t& r) { EXPECT_FALSE(r.field_view->floor); }},
        {"huge extents", R"({"stratum": {"type": 2, "ver": 2, "name": "CAVE", "x": 2147483647, "z": -5}})",
         "not laid out", [](system_t& r) { EXPECT_FALSE(r.field_view->floor); }},
        {"all-zero seeds and states",
         R"({"seeds": {"$binary": "00000000000000000000000000000000"}, "reloc": 0, "racqs": [0, 0, 0, 0]})",
         "all-zero seeds",
         [](system_t& r) {
             EXPECT_NE(r.seeds.x | r.seeds.y | r.seeds.z | r.seeds.w, 0u);
             EXPECT_NE(r.rng_reloc.state(), 0u);
             EXPECT_NE(r.rng_acquire[1].state(), 0u);
         }},
        {"an unknown race",
         R"({"units": [{"unit": 536870917, "race": 999, "type": 256}], "hi": [536870917]})", "left out",
         [](system_t& r) {
             EXPECT_TRUE(r.units.empty());
             ASSERT_TRUE(r.hi);
             EXPECT_EQ(*r.hi, std::deque<int32_t>{0}) << "its ids translate to nothing";
         }},
        {"two player rows and a repeated id",
         R"({"units": [{"unit": 536870917, "race": 10, "type": 1, "x": 1, "z": 1},
                       {"unit": 536870917, "race": 10, "type": 1, "x": 2, "z": 1}], "hi": [536870917]})",
         "",
         [](system_t& r) {
             ASSERT_EQ(r.units.size(), 2u);
             std::shared_ptr<unit::player_unit_t> last = r.cached_player.lock();
             ASSERT_TRUE(last);
             EXPECT_EQ(last->area.low.x, 2) << "the last one is the cached player";
             EXPECT_EQ(*r.hi, std::deque<int32_t>{last->id}) << "the later translation holds";
         }},
        {"values of the wrong kind",
         R"({"turn": ["a", [1], true], "general": "x", "gacnd": [[1, 2, 3], [4]], "loss": [], "hi": [],
             "stw": ["x"], "lyki": [0, true, "q"], "dkfh": ["dark"], "marker": 5, "units": {"a": 1},
             "lowers": [7, "x"], "renemy": ["a"]})",
         "left out",
         [](system_t& r) {
             EXPECT_EQ(r.turn.element[0], 1u);
             EXPECT_EQ(r.turn.element[2], 1u) << "a bool counts 1";
             EXPECT_EQ(r.general.player_start_cell, -1);
             EXPECT_EQ(r.condition_record.pairs.size(), 1u) << "the shorter array bounds the pairs";
             EXPECT_FALSE(r.condition_record.loss) << "an empty record stays absent";
             EXPECT_FALSE(r.hi);
             ASSERT_TRUE(r.condition_record.stw);
             EXPECT_EQ(r.condition_record.stw->value, 1);
             EXPECT_EQ(r.lyki, (std::set<int32_t>{1}));
             ASSERT_TRUE(r.condition_record.dkfh);
             EXPECT_EQ(*r.condition_record.dkfh, 0.0f);
             EXPECT_TRUE(r.race_distributer);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        ASSERT_TRUE(Restore(Doc(c.json)));
        ASSERT_TRUE(current_battle());
        if (*c.logged)
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        else
            EXPECT_FALSE(log.contains("saved battle")) << log.text();
        c.check(*current_battle());
        Step(2);
    }
}

TEST_F(BattleRestore, TheFloorStartRevealsAsTheDifficultySays) {
    system_t& b = NewBattle();
    ASSERT_TRUE(b.load_sized_floor(6, 5, "CAVE", 2, false));
    AddPlayer(kPlayer, 1, 1);
    auto enemy = AddEnemy(kEnemy, 3, 3);
    auto trap = AddTrap(kTrap, 4, 2);
    struct Case {
        uint32_t flags;
        bool radar;
        std::set<int32_t> marked;
    };
    const std::vector<Case> cases = {
        {0, false, {}},
        {1u << 8, true, {}},
        {1u << 9, false, {enemy->id}},
        {1u << 10, false, {trap->id}},
        {(1u << 9) | (1u << 10) | (1u << 11), false, {enemy->id, trap->id}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        stratum::floor_t& floor = *b.field_view->floor;
        for (auto& cell : floor.map.cells)
            cell.radar = 0;
        logic::set_reveal_flags(c.flags);
        EXPECT_EQ(logic::reveal_flags(), c.flags);
        logic::floor_start_reveal(b);
        EXPECT_EQ(logic::floor_start_marks(b, c.flags), c.marked);
        bool all = true;
        for (const auto& cell : floor.map.cells)
            all = all && (cell.radar & stratum::radar_revealed);
        EXPECT_EQ(all, c.radar);
    }
    // An enemy off the grid is marked only as a plain spawn.
    enemy->type = 0x200;
    enemy->area.low.x = -1;
    enemy->area.high.x = 0;
    EXPECT_TRUE(logic::floor_start_marks(b, 1u << 9).empty());
    Step(2);
}

} // namespace

} // namespace BattleRestore_test
