// The demo's cave built headless with the camp wired in after the battle, as the program installs the two:
// the camp's script functions are there when the cave's first floor is laid out, so its gifts lie in the bag
// and on their shortcut keys. The Hush Scroll among them silences the floor, and a save keeps the silence;
// the Stillness Scroll stops time, quiets the dungeon's music and brings it back when time flows again.
#include "battle/interface/callbacks.h"
#include "battle/system/btSystem.h"
#include "camp/camp_entries.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "script/LuaScript.h"
#include "tests/support/battle/BattleSimulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace DemoCaveWiring_test {

namespace {

class DemoCaveWiring : public battletest::BattleSimulation {
  protected:
    static const std::vector<quillon::data::item_t>& Bag() {
        return quillon::data::item_section(quillon::data::item_list_id_t::items).get().items;
    }
    bool InBag(int32_t id) {
        return std::any_of(Bag().begin(), Bag().end(),
                           [id](const quillon::data::item_t& item) { return item.id == id; });
    }
    // How many of `id` the bag holds, and the index of its first entry (-1 when none).
    static std::pair<int, int32_t> Held(int32_t id) {
        std::pair<int, int32_t> held{0, -1};
        for (size_t k = 0; k < Bag().size(); ++k)
            if (Bag()[k].id == id) {
                held.first += Bag()[k].count();
                if (held.second < 0)
                    held.second = int32_t(k);
            }
        return held;
    }
};

constexpr std::array<uint32_t, 4> seed{0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du};
constexpr int32_t blink_scroll = 0x02000008, dusk_scroll = 0x02000006, seekers_lens = 0x02000007,
                  whetstone_scroll = 0x02000051, glass_tonic = 0x02000052, hush_scroll = 0x0200000B,
                  stillness_scroll = 0x0200000C;

// The game's music, each call noted before it is made.
class noted_music_t : public quillon::Interface::music_hooks_t {
  public:
    void fade_out() override {
        calls.push_back("fade");
        music_hooks_t::fade_out();
    }
    void stop() override {
        calls.push_back("stop");
        music_hooks_t::stop();
    }
    void play(int32_t number) override {
        calls.push_back("play " + std::to_string(number));
        music_hooks_t::play(number);
    }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(DemoCaveWiring, WithTheCampWiredTheFirstFloorHandsOutItsScrolls) {
    more_wiring = &quillon::camp::install;
    BuildDemoBattle("cave", seed);
    for (const int32_t id :
         {blink_scroll, dusk_scroll, seekers_lens, whetstone_scroll, hush_scroll, stillness_scroll})
        EXPECT_TRUE(InBag(id)) << std::hex << id;
}

// Read from the bag, the Hush Scroll silences the floor for eight turns and slows its reinforcements by half
// again; the silence is in the battle's record, so a save and its load keep it, turns and all.
TEST_F(DemoCaveWiring, TheHushScrollSilencesTheFloorAndTheSilenceOutlivesASaveAndLoad) {
    more_wiring = &quillon::camp::install;
    BuildDemoBattle("cave", seed);
    ASSERT_TRUE(player_unit);
    const auto [count, at] = Held(hush_scroll);
    ASSERT_EQ(count, 1);
    ASSERT_FALSE(Battle().condition_record.anacoustic);
    through_controller = true;
    const std::string trace = Replay({{0.5, "item", {at}}});
    EXPECT_EQ(trace.find("(refused)"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Hush Scroll"), std::string::npos) << trace;
    EXPECT_NE(trace.find("A hush falls over the floor."), std::string::npos) << trace;
    EXPECT_FALSE(InBag(hush_scroll)) << "read once, the scroll is gone";
    ASSERT_TRUE(Battle().condition_record.anacoustic) << trace;
    const int32_t turns = Battle().condition_record.anacoustic->a;
    EXPECT_GT(turns, 0);
    EXPECT_LE(turns, 8);
    EXPECT_FLOAT_EQ(Battle().condition_record.anacoustic->b, 0.5f);

    const saved_game_t saved = SaveGame();
    ASSERT_TRUE(ReloadGame(saved));
    ASSERT_TRUE(Battle().condition_record.anacoustic) << "the load lost the silence";
    EXPECT_EQ(Battle().condition_record.anacoustic->a, turns);
    EXPECT_FLOAT_EQ(Battle().condition_record.anacoustic->b, 0.5f);
}

// Read from the bag while the dungeon's music plays, the Stillness Scroll stops time for three turns: the
// music is kept in the dungeon record and fades. A save and its load in the stop keep the stop, its turns and
// the kept music. The player's waits then run the stop out, and when time flows again the kept music plays.
TEST_F(DemoCaveWiring, TheStillnessScrollStopsTimeAndTheDungeonsMusicComesBackWhenItFlowsAgain) {
    more_wiring = &quillon::camp::install;
    BuildDemoBattle("cave", seed);
    ASSERT_TRUE(player_unit);
    const auto music = std::make_shared<noted_music_t>();
    quillon::Interface::set_music_hooks_for_testing(music);
    constexpr int32_t dungeon_piece = 3;
    Script::SetWord("MusicNo", dungeon_piece);
    const auto [count, at] = Held(stillness_scroll);
    ASSERT_EQ(count, 1);
    ASSERT_FALSE(Battle().condition_record.stw);
    through_controller = true;
    std::string trace = Replay({{0.5, "item", {at}}});
    EXPECT_EQ(trace.find("(refused)"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Stillness Scroll"), std::string::npos) << trace;
    EXPECT_NE(trace.find("stops time!"), std::string::npos) << trace;
    EXPECT_FALSE(InBag(stillness_scroll)) << "read once, the scroll is gone";
    ASSERT_TRUE(Battle().condition_record.stw) << trace;
    const int32_t turns = Battle().condition_record.stw->value;
    EXPECT_GT(turns, 0);
    EXPECT_LE(turns, 3);
    EXPECT_EQ(quillon::Interface::dungeon_music(), dungeon_piece);
    EXPECT_EQ(music->calls, std::vector<std::string>{"fade"});

    const saved_game_t saved = SaveGame();
    ASSERT_TRUE(ReloadGame(saved));
    ASSERT_TRUE(Battle().condition_record.stw) << "the load lost the time stop";
    EXPECT_EQ(Battle().condition_record.stw->value, turns);
    EXPECT_EQ(quillon::Interface::dungeon_music(), dungeon_piece) << "the load lost the kept music";

    std::vector<battletest::recorded_input_t> waits;
    for (int k = 1; k <= turns; ++k)
        waits.push_back({0.5 * k, "wait", {}});
    trace = Replay(waits, 2);
    EXPECT_FALSE(Battle().condition_record.stw) << trace;
    EXPECT_NE(trace.find("Time flows again"), std::string::npos) << trace;
    EXPECT_EQ(music->calls, (std::vector<std::string>{"fade", "stop", "play 3"})) << trace;
    EXPECT_EQ(Script::GetWord("MusicNo"), dungeon_piece);
}

// The Glass Tonics the first floor hands out are drunk from the bag as the bag screen uses them, one a turn:
// each gives life back and takes one from the stack, and the last one leaves the bag.
TEST_F(DemoCaveWiring, TheGlassTonicsFromTheBagHealTurnAfterTurnUntilTheStackIsGone) {
    more_wiring = &quillon::camp::install;
    BuildDemoBattle("cave", seed);
    ASSERT_TRUE(player_unit);
    player_unit->set_life(5.0, false);
    quillon::data::status().edit().hp = 5.0;
    const auto [count, at] = Held(glass_tonic);
    ASSERT_GE(count, 2) << "a stack";
    through_controller = true;
    for (int use = 1; use <= count; ++use) {
        SCOPED_TRACE("use " + std::to_string(use));
        const double life = player_unit->life();
        const std::string trace = Replay({{0.5 * use, "item", {at}}}, use);
        EXPECT_EQ(trace.find("(refused)"), std::string::npos) << trace;
        EXPECT_NE(trace.find("uses [ffff40]Glass Tonic[]."), std::string::npos) << trace;
        EXPECT_GT(player_unit->life(), life) << trace;
        EXPECT_EQ(Held(glass_tonic).first, count - use) << trace;
    }
    EXPECT_FALSE(InBag(glass_tonic));
}

} // namespace DemoCaveWiring_test
