// Turn warnings (levels from the configuration, one warning per check, the restore's overlay without a log
// line, stages without warnings) and the player's start presentation with its MP step and valet panel.
#include "battle/interface/hud/cockpit_t.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TurnWarnings_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

// Records each HUD command when it is made ("made ...") and when it runs ("ran ...").
class HudRecorder : public battletest::RecordingPresentation {
  public:
    driver::node_ptr miasma(int32_t level, bool continuing) override {
        return Note("miasma " + std::to_string(level) + (continuing ? " continuing" : ""));
    }
    driver::node_ptr player_panel(int32_t unit, int32_t mp_shown, int32_t floor_level) override {
        (void)unit;
        return Note("panel mp " + std::to_string(mp_shown) + " floor " + std::to_string(floor_level));
    }
    driver::node_ptr conditions(uint32_t mask) override { return Note("conditions " + std::to_string(mask)); }
    driver::node_ptr speak_voices(int32_t, uint8_t voice) override {
        return Note("voices " + std::to_string(voice));
    }
    driver::node_ptr mp_gauge(int32_t mp) override { return Note("gauge " + std::to_string(mp)); }
    driver::node_ptr mp_value(int32_t value) override { return Note("value " + std::to_string(value)); }
    driver::node_ptr set_valet_hp(int32_t value, bool on) override {
        return Note("valet hp " + std::to_string(value) + (on ? " on" : ""));
    }
    driver::node_ptr refresh_panels() override { return Note("refresh"); }

    driver::node_ptr Note(const std::string& what) {
        made.push_back(what);
        return handle->callback([this, what] { ran.push_back(what); });
    }

    const Interface::interface_t* handle = nullptr;
    std::vector<std::string> made, ran;
};

class TurnWarnings : public battletest::BattleBench {
  protected:
    void SetUp() override {
        presentation = hud;
        BattleBench::SetUp();
        btText::reset();
        files.set(u"btText",
                  testsupport::tagged_from_json(
                      R"({"2": {"179": "Warning one", "180": "Warning two", "181": "Warning three"}})"));
        hud->handle = Battle().presentation.get();
    }
    void TearDown() override {
        btText::reset();
        BattleBench::TearDown();
    }
    // Levels with thresholds: entries 53 (the count) and 54 + 3n.
    void Levels(const std::vector<int32_t>& thresholds) {
        std::map<uint32_t, std::string> entries{{53, std::to_string(thresholds.size())}};
        for (size_t n = 0; n < thresholds.size(); ++n)
            entries[uint32_t(54 + 3 * n)] = std::to_string(thresholds[n]);
        SetConfig(entries);
    }
    // Sets the elapsed turns (element 4 minus element 7) and checks.
    void At(uint32_t elapsed, bool continuing = false) {
        Battle().turn.element[7] = 3;
        Battle().turn.element[4] = 3 + elapsed;
        Battle().check_turn_warnings(continuing);
    }
    std::vector<std::u16string> Logs() {
        std::vector<std::u16string> out;
        for (const auto& entry : Battle().presentation->implement->cockpit_raw->log_history())
            out.push_back(std::u16string(entry.text.c_str(), size_t(entry.text.length())));
        return out;
    }

    std::shared_ptr<HudRecorder> hud = std::make_shared<HudRecorder>();
};

TEST_F(TurnWarnings, WithoutLevelsNothingIsEverShown) {
    Levels({});
    At(0);
    EXPECT_EQ(Battle().warning_state.next_threshold, 0x7FFFFFFF);
    At(500);
    EXPECT_TRUE(hud->made.empty());
    EXPECT_EQ(Battle().warning_base, 503);
}

TEST_F(TurnWarnings, AJumpPastTwoThresholdsShowsTheHigherOnly) {
    Levels({10, 20, 30});
    At(5);
    EXPECT_TRUE(hud->made.empty());
    EXPECT_EQ(Battle().warning_state.next_threshold, 10);
    At(25);
    EXPECT_EQ(hud->made, (std::vector<std::string>{"miasma 1"}));
    EXPECT_EQ(Logs(), (std::vector<std::u16string>{u"Warning two"}));
    EXPECT_EQ(Battle().warning_state.current_level, 1);
    EXPECT_FALSE(Battle().warning_state.last_reached);
    for (uint32_t e : {26u, 27u, 29u})
        At(e);
    EXPECT_EQ(hud->made.size(), 1u);
    At(30);
    EXPECT_EQ(hud->made, (std::vector<std::string>{"miasma 1", "miasma 2"}));
    EXPECT_EQ(Logs(), (std::vector<std::u16string>{u"Warning two", u"Warning three"}));
    EXPECT_TRUE(Battle().warning_state.last_reached);
    At(90);
    EXPECT_EQ(hud->made.size(), 2u);
}

TEST_F(TurnWarnings, StepByStepEveryLevelShowsOnce) {
    Levels({2, 4, 6});
    for (uint32_t e = 0; e <= 9; ++e)
        At(e);
    EXPECT_EQ(hud->made, (std::vector<std::string>{"miasma 0", "miasma 1", "miasma 2"}));
    EXPECT_EQ(Battle().warning_state.next_threshold, 0x7FFFFFFF);
}

TEST_F(TurnWarnings, ANegativeTopThresholdCountsZeroAndEndsTheWalk) {
    Levels({5, -3});
    At(10);
    EXPECT_TRUE(hud->made.empty());
}

TEST_F(TurnWarnings, ARestoreBringsTheOverlayBackWithoutALogLine) {
    Levels({10, 20, 30});
    At(25, true);
    EXPECT_EQ(hud->made, (std::vector<std::string>{"miasma 1 continuing"}));
    EXPECT_TRUE(Logs().empty());
}

TEST_F(TurnWarnings, AStageOfKindTwoHasNoWarnings) {
    Levels({10});
    (*Battle().stage_record)[0] = 0x00020005;
    const warning_state_t before = Battle().warning_state;
    At(50);
    EXPECT_TRUE(hud->made.empty());
    EXPECT_EQ(Battle().warning_state.next_threshold, before.next_threshold);
    EXPECT_EQ(Battle().warning_state.last_warned, before.last_warned);
    EXPECT_EQ(Battle().warning_base, 53);
}

TEST_F(TurnWarnings, ThePlayersStartWithTheMpStepAndTheValetPanel) {
    data::set_ivalue(14, 20); // the MP ceiling
    data::status().edit().carried = 7.9f;
    (*Battle().stage_record)[0] = 0x00000004;
    Battle().condition_record.combined = 0x41;
    SetTable(u"btUnit", "unit", R"([{"id": 10, "type": 1, "placement": 1}])");
    auto player = AddUnit<unit::player_unit_t>(10, 2, 2, 0x01);
    player->set_mp(12);
    Battle().second = true;
    Battle().show_player_start(*player);
    EXPECT_FALSE(Battle().second);
    EXPECT_EQ(hud->made, (std::vector<std::string>{"panel mp 11 floor 4", "conditions 65", "voices 0",
                                                   "gauge 12", "value 11", "valet hp 7 on", "refresh"}));
    // The gauge, its value, the sound and the valet panel wait for the quarter second.
    EXPECT_EQ(hud->ran, (std::vector<std::string>{"panel mp 11 floor 4", "conditions 65", "voices 0"}));

    // Without the step: the MP as it is, the valet panel right after the voices.
    hud->made.clear();
    hud->ran.clear();
    Battle().show_player_start(*player);
    EXPECT_EQ(hud->made, (std::vector<std::string>{"panel mp 12 floor 4", "conditions 65", "voices 0",
                                                   "valet hp 7 on", "refresh"}));
    EXPECT_EQ(hud->ran, hud->made);

    // A battle mode shows no valet panel.
    hud->made.clear();
    battle_globals().battle_mode = true;
    Battle().show_player_start(*player);
    EXPECT_EQ(hud->made, (std::vector<std::string>{"panel mp 12 floor 4", "conditions 65", "voices 0"}));
}

} // namespace

} // namespace TurnWarnings_test
