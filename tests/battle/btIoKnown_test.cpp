// The game-state view's answers about the player in a running battle: its statistics from the live unit
// when the race asked for is the player's, the camp's otherwise; and what it knows of its items, the
// knowing passive making the whole bag known.
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/io/btIo.h"
#include "battle/logic/skill_usability.h"
#include "battle/state/btText.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/ControllerBench.h"

#include <gtest/gtest.h>

namespace btIoKnown_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using battletest::hero_row;

constexpr int32_t herb = 0x02000001;
constexpr int32_t flask = 0x02000002;
constexpr int32_t other_race = 0x20000002;

using battletest::Bag;
data::item_t Unknown(int32_t id) {
    data::item_t item = data::item_ref_t(info::unit_row(id)->data(), 2);
    item.stack() = 1;
    item.flags = (item.flags & ~data::item_flag::identification) | data::item_flag::unidentified;
    return item;
}

class KnownSlots : public battletest::ControllerBench {
  protected:
    void SetUp() override {
        ControllerBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 4, 3, 2]},
            {"id": 536870914, "type": 1, "placement": 1, "stats": [11, 5, 6, 7]},
            {"id": 33554433, "type": 6, "stack_limit": 9, "initial_count": 1},
            {"id": 33554434, "type": 6, "stack_limit": 9, "initial_count": 1}])");
        Bag() = data::item_list_t{};
    }
    // A condition of the player that brings a passive of `kind`.
    void GiveThePlayerAPassive(unit::player_unit_t& player, int32_t kind) {
        SetTable(u"btPassive", "passive",
                 R"([{"source_id": 603979777, "passive_id": 1, "kind": )" + std::to_string(kind) + "}]");
        SetTable(u"btCondition", "condition", R"([{"id": 603979777}])");
        player.add_condition_passives(info::condition_row(0x24000001)->data(), 1);
    }
};

TEST_F(KnownSlots, ThePlayersRaceAnswersFromTheLiveUnitAndOtherRacesAsTheCampDoes) {
    main_t& c = Make();
    io_t view(&Battle(), &c);
    camp::camp_io_t camp;
    data::set_ivalue(0, other_race);
    EXPECT_EQ(view.player_base_stats(), camp.base_stats_of(other_race))
        << "no player: the race of variable 0";

    auto player = AddPlayer(hero_row, 3, 3);
    const unit::stats_t own = player->base_stats();
    EXPECT_EQ(view.player_base_stats(), own);
    EXPECT_EQ(view.base_stats_of(hero_row), own);
    EXPECT_EQ(view.base_stats_of(other_race), camp.base_stats_of(other_race));
    const data::stats_t base{10.0, 10.0, 10.0, 10.0};
    EXPECT_EQ(view.passive_bonus_of(hero_row, base), player->passive_stat_bonus(base));
    EXPECT_EQ(view.player_passive_bonus(base), player->passive_stat_bonus(base));
    EXPECT_EQ(view.passive_bonus_of(other_race, base), camp.passive_bonus_of(other_race, base));
}

TEST_F(KnownSlots, TheKnowingPassiveMakesTheWholeBagKnownAndAnItemWithARowIsIdentified) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    Bag().add(Unknown(herb));
    Bag().add(Unknown(flask));
    view.refresh_player();
    EXPECT_FALSE(Bag().items[0].is_identified()) << "without the passive nothing changes";

    GiveThePlayerAPassive(*player, 143);
    view.refresh_player();
    EXPECT_TRUE(Bag().items[0].is_identified());
    EXPECT_TRUE(Bag().items[1].is_identified());

    data::item_t loose = Unknown(flask);
    view.identify_item(loose);
    EXPECT_TRUE(loose.is_identified());
    data::item_t rowless;
    rowless.id = 0x02000099;
    rowless.flags = data::item_flag::unidentified;
    view.identify_item(rowless);
    EXPECT_FALSE(rowless.is_identified()) << "an item without a row stays as it is";
}

TEST_F(KnownSlots, ADeviltrysCostLabelShowsItsBattleValueUnlessItHasNone) {
    SetTable(u"btDeviltry", "deviltry", R"([
        {"skill_id": 570425346, "battle_value": 0}, {"skill_id": 570425347, "battle_value": 12}])");
    io_t view(&Battle(), &Make());
    const int32_t none = 0x22000002, priced = 0x22000003, missing = 0x22000009;
    EXPECT_TRUE(view.text_of(&none).empty());
    EXPECT_TRUE(view.text_of(&missing).empty());
    EXPECT_TRUE(view.text_of(nullptr).empty());
    const std::u16string label = view.text_of(&priced).c_str();
    ASSERT_GE(label.size(), 2u);
    EXPECT_EQ(label.substr(label.size() - 2), u"  ");
    const std::u16string format = btText::entry_t::wide(btText::text(0, 136)).c_str();
    if (!format.empty()) {
        EXPECT_NE(label.find(u"12"), std::u16string::npos) << "the value in the label's format";
    }
}

TEST_F(KnownSlots, TheDeviltryListNamesTheBattlesSetAndOnlyItsEntriesMayBeChosen) {
    SetTable(u"btSkill", "skill", R"([{"id": 570425347, "kind": 2}, {"id": 570425348, "kind": 2}])");
    SetTable(u"btDeviltry", "deviltry", R"([{"skill_id": 570425347, "slot_skill": 570425347}])");
    io_t view(&Battle(), &Make());
    EXPECT_TRUE(view.player_pending().empty()) << "no player";
    EXPECT_FALSE(view.skill_selectable(info::skill_row(0x22000003)->data()));

    auto player = AddPlayer(hero_row, 3, 3);
    EXPECT_EQ(view.player_pending(), (std::vector<int32_t>{0x22000003}));
    const uint8_t* listed = info::skill_row(0x22000003)->data();
    EXPECT_EQ(view.skill_selectable(listed), logic::is_usable_now(*player, listed, false));
    EXPECT_FALSE(view.skill_selectable(info::skill_row(0x22000004)->data())) << "not in the set";
    EXPECT_FALSE(view.skill_selectable(nullptr));
}

TEST_F(KnownSlots, ASqueezeShowsALargeRadarSmallWhileHeldAndHoldersShareIt) {
    io_t view(&Battle(), &Make());
    const std::shared_ptr<Interface::cockpit_t> cockpit = Battle().presentation->implement->cockpit;
    if (!cockpit) {
        EXPECT_EQ(view.squeeze_youkai(), nullptr) << "nothing to squeeze without a cockpit";
        return;
    }
    struct case_t {
        int32_t mode;
        int32_t held;
    };
    for (const case_t k : {case_t{2, 1}, case_t{3, 3}, case_t{1, 1}}) {
        SCOPED_TRACE(k.mode);
        cockpit->set_radar_mode(k.mode);
        std::shared_ptr<const void> first = view.squeeze_youkai();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(view.squeeze_youkai(), first) << "one holder shared";
        EXPECT_EQ(cockpit->radar_mode(), k.held);
        first.reset();
        EXPECT_EQ(cockpit->radar_mode(), k.mode) << "given back when the last holder lets go";
    }
}

} // namespace

} // namespace btIoKnown_test
