// A valet's unit on the game state: its life in the per-valet state (never exactly 0, kept at 1 by the
// battle's rule, restored at least 1), the first refresh, levels and experience in its "dvalet" entry with
// the best experience, speed, the row binding from stored conditions, and its saved key.
#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
#include "battle/unit/unit_restore.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/SavedForm.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace ValetUnit_test {

namespace {

using namespace quillon;
using namespace quillon::battle::unit;

constexpr int32_t ilsa = 0x20000002;
constexpr int32_t bram = 0x20000003;
constexpr int32_t sealed = 0x24000012;
constexpr int32_t swift = 0x24000001; // passive 29

class ValetUnit : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870914, "type": 1, "placement": 1, "stats": [20, 5, 5, 5], "base_level": 1},
            {"id": 536870915, "type": 1, "placement": 1, "stats": [30, 5, 5, 5], "base_level": 1,
             "unit_flags": 4}])");
        SetTable(u"btLevel", "level", R"([{"experience": 0}, {"experience": 0}, {"experience": 30},
            {"experience": 90}, {"experience": 200}])");
        SetTable(u"btPassive", "passive", R"([{"source_id": 603979777, "passive_id": 1, "kind": 29},
            {"source_id": 603979794, "passive_id": 2, "kind": 200}])");
        SetTable(u"btCondition", "condition", R"([{"id": 603979777}, {"id": 603979794}])");
    }
    double StoredLife(int32_t valet) { return data::status().get().valet_state(valet).hp(); }
};

TEST_F(ValetUnit, LifeIsKeptInThePerValetState) {
    const uint32_t counter = battle::battle_globals().valet_change_counter;
    auto valet = AddValet(ilsa, 0, 0);
    EXPECT_EQ(battle::battle_globals().valet_change_counter, counter + 1);
    EXPECT_EQ(StoredLife(ilsa), DBL_MAX); // a new valet starts full
    EXPECT_TRUE(data::sections().avalet.get().count(ilsa));
    EXPECT_TRUE(valet->row_flag_73 == false);
    EXPECT_TRUE(AddValet(bram, 1, 0)->row_flag_73);

    valet->set_life(0.0);
    EXPECT_EQ(StoredLife(ilsa), DBL_MIN);
    EXPECT_LT(valet->life(), 1.0);
    EXPECT_EQ(battle::battle_globals().valet_change_counter, counter + 3) << "the valet went down";
    valet->set_life(-5.0);
    EXPECT_DOUBLE_EQ(valet->life(), 0.0) << "negative life reads 0";
    EXPECT_FALSE(valet->set_life(8.0, true));
    EXPECT_DOUBLE_EQ(valet->life(), 8.0);

    Battle().condition_record.base[0] |= 0x04;
    Battle().condition_record.recompute();
    for (double value : {-5.0, 0.0, 0.5}) {
        valet->set_life_capped(value, false, 100.0);
        EXPECT_DOUBLE_EQ(StoredLife(ilsa), 1.0) << value;
    }
}

TEST_F(ValetUnit, ARestoredValetNeverStartsDown) {
    data::status().get().valet_state(ilsa).hp() = 0.25;
    auto valet = AddValet(ilsa, 0, 0);
    EXPECT_DOUBLE_EQ(valet->life(), 1.0);
    data::status().get().valet_state(bram).hp() = 14.0;
    EXPECT_DOUBLE_EQ(AddValet(bram, 1, 0)->life(), 14.0);
}

// A valet called in without a stored life is full: every reader sees its maximum life, never the mark the
// state keeps for "full"; a stored life is read as it stands, and a state kept full comes back full.
TEST_F(ValetUnit, AFullValetReadsItsMaximumLife) {
    auto valet = AddValet(ilsa, 0, 0);
    ASSERT_DOUBLE_EQ(valet->max_life(), 20.0);
    EXPECT_DOUBLE_EQ(valet->life(), 20.0);
    EXPECT_DOUBLE_EQ(valet->life_clamped(), 20.0);
    EXPECT_FALSE(valet->is_in_pinch());
    valet->refresh_view();
    EXPECT_DOUBLE_EQ(valet->life(), 20.0) << "still full after the first refresh";
    valet->set_life_capped(valet->life() - 5.0, false, valet->max_life());
    EXPECT_DOUBLE_EQ(valet->life(), 15.0) << "a blow lands on the maximum, not on the mark";
    EXPECT_DOUBLE_EQ(StoredLife(ilsa), 15.0);

    data::status().get().valet_state(bram).hp() = 14.0;
    auto stored = AddValet(bram, 1, 0);
    stored->refresh_view();
    EXPECT_DOUBLE_EQ(stored->life(), 14.0) << "a stored life is kept";

    // The state of a full valet keeps the mark (the game state reads it as full); built on it, the valet is
    // full.
    valet->set_life(DBL_MAX);
    valet.reset();
    EXPECT_EQ(StoredLife(ilsa), DBL_MAX);
    auto back = AddValet(ilsa, 2, 0);
    EXPECT_DOUBLE_EQ(back->life(), 20.0);
}

TEST_F(ValetUnit, TheFirstRefreshRemembersADownValet) {
    auto valet = AddValet(ilsa, 0, 0);
    valet->add_condition_passives(info::condition_row(sealed)->data(), 1);
    valet->set_life(0.0);
    valet->refresh_view();
    EXPECT_TRUE(valet->was_down);
    EXPECT_FALSE(valet->first_refresh);
    EXPECT_FALSE(valet->has_condition(sealed));
    EXPECT_FALSE(data::sections().avalet.get().count(ilsa));
    // Stored full again for the next battle, but down for this one.
    EXPECT_EQ(StoredLife(ilsa), DBL_MAX);
    EXPECT_DOUBLE_EQ(valet->life(), 0.0);
    valet->refresh_view();
    EXPECT_TRUE(valet->was_down);

    auto up = AddValet(bram, 1, 0);
    up->refresh_view();
    EXPECT_FALSE(up->was_down);
    EXPECT_TRUE(data::sections().avalet.get().count(bram));
}

TEST_F(ValetUnit, StoredConditionsBindTheRow) {
    auto& state = data::status().get().valet_state(ilsa).get();
    add_condition_entry(state.conditions, info::condition_row(sealed)->data(),
                        (*info::passive_table().equal_range(sealed).first).data(), 1.0);
    auto valet = AddValet(ilsa, 0, 0);
    EXPECT_TRUE(valet->type & 0x08);
    EXPECT_TRUE(valet->inactive);
    auto free = AddValet(bram, 1, 0);
    EXPECT_FALSE(free->type & 0x08);
    EXPECT_TRUE(free->bind_data(free->row, true));
    EXPECT_TRUE(free->type & 0x08);
}

TEST_F(ValetUnit, LevelsAndBestExperienceLiveInTheRoster) {
    auto stranger = AddValet(ilsa, 0, 0);
    EXPECT_EQ(stranger->level(), 1);
    EXPECT_EQ(stranger->add_exp(50), info::level_result_t{}) << "no roster entry: nothing changes";
    EXPECT_EQ(stranger->set_level(3), info::level_result_t{});

    ASSERT_TRUE(data::find_or_create_valet(bram, 1).record);
    auto valet = AddValet(bram, 1, 0);
    EXPECT_EQ(valet->add_exp(95).kind, info::level_result::new_best);
    EXPECT_EQ(valet->level(), 3);
    EXPECT_EQ(data::best_exp_of(bram), 95);
    EXPECT_EQ(valet->add_exp(-60).kind, info::level_result::down);
    EXPECT_EQ(data::best_exp_of(bram), 95) << "a negative delta records no best";
    EXPECT_EQ(valet->highest_level(), 3);
    EXPECT_EQ(valet->set_level(4).kind, info::level_result::new_best);
    EXPECT_EQ(valet->level(), 4);
    EXPECT_EQ(valet->level_cap(), data::max_level());
}

TEST_F(ValetUnit, SpeedAndRank) {
    auto valet = AddValet(ilsa, 0, 0);
    EXPECT_EQ(valet->speed(), (speed_t{2, 0}));
    valet->add_condition_passives(info::condition_row(swift)->data(), 1);
    EXPECT_EQ(valet->speed(), (speed_t{0, 1}));
    EXPECT_EQ(valet->valet_rank(), 0);
    data::sections().ryriki.edit()[ilsa] = 3;
    EXPECT_EQ(valet->valet_rank(), 3);
    EXPECT_EQ(valet->equipment_bonus_for({1, 2, 3, 4}), (stats_t{}));
}

TEST_F(ValetUnit, TheSavedValetKeyComesBack) {
    valet_saved_t saved{17, true, 42};
    auto valet = std::make_shared<valet_unit_t>(MakeInit(ilsa, 3, 4, 0x02), saved);
    EXPECT_EQ(data::status().get().valet_state(ilsa).get().extra, 42);
    const battletest::SavedForm saved_form(*valet);

    restore_context_t context;
    context.state = &Battle();
    context.id_counter = Battle().shared_counter.get();
    context.make_valet = [](const unit_init_t& init, const valet_saved_t& v) {
        return std::make_shared<valet_unit_t>(init, v);
    };
    auto back =
        std::dynamic_pointer_cast<valet_unit_t>(restore_unit(context, saved_form.root(), valet->origin_row));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->order_key, 17u);
    EXPECT_TRUE(back->panel_flag);
    EXPECT_EQ(back->valet_key, 42);
    EXPECT_EQ(back->area.low, (stratum::grid_point{3, 4}));
}

} // namespace

} // namespace ValetUnit_test
