// The camp's status panel and a battle for one party: the demo's Mirelle leading with the demo's blade,
// shield and ring in her belongings. The panel shows her life, attack and defence as a battle's player unit
// has them, before and after the belongings' Equip; the blade she then wears offers Take off, and equipping
// it again (as a stale command would) changes nothing. Without a leader the panel shows no figures at all.
#include "battle/unit/player_unit_t.h"
#include "camp/belongings_menu.h"
#include "camp/facilities.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/camp/CampFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace CampStatusPanel_test {

using namespace quillon;

constexpr int32_t kMirelle = 10, kBlade = 0x02000011, kShield = 0x02000021, kRing = 0x02000031;

std::u16string Figure(double v) {
    const std::string s = std::to_string(int64_t(v));
    return std::u16string(s.begin(), s.end());
}

class CampStatusPanel : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables({{u"btUnit", "unit"},
                       {u"btMaster", "master"},
                       {u"btSkill", "skill"},
                       {u"btPassive", "passive"},
                       {u"btGrow", "grow"},
                       {u"btCondition", "condition"}});
        UseDemoTexts();
        UseGrid(8, 8);
        camp::set_battle_seams_for_testing(&seams);
        data::set_ivalue(0, kMirelle);
        for (int32_t id : {kBlade, kShield, kRing}) {
            data::item_t item;
            item.id = id;
            item.info = data::item_row_of(id);
            item.flags = data::item_flag::unique | data::item_flag::identified;
            PartyItems().push_back(item);
        }
        system = pre_shared::make_pre_shared<camp::system_t>(camp::system_t::setup_t{
            std::make_shared<camp::camp_t>(false, true), std::make_shared<camp::camp_io_t>()});
    }
    void TearDown() override {
        system.reset();
        camp::release_camp_process();
        camp::set_battle_seams_for_testing(nullptr);
        BattleBench::TearDown();
    }

    std::vector<std::u16string> Panel() {
        std::vector<std::u16string> out;
        for (const camp::view_line_t& line : system->status_viewer->shown_lines())
            out.push_back(line.text);
        return out;
    }
    // The panel's lines a battle's player unit of the party gives: a unit made now, as the next battle makes
    // it, reads the belongings as they stand.
    std::vector<std::u16string> AsTheBattleShows() {
        if (player)
            Battle().units.erase(player->id);
        player = AddPlayer(kMirelle, 2, 2);
        const data::stats_t figures = player->stat_block();
        const double life = std::min(player->life(), player->max_life());
        return {u"Mirelle", u"Lv 1", u"HP " + Figure(life) + u"/" + Figure(player->max_life()),
                u"ATK " + Figure(figures[1]) + u"  DEF " + Figure(figures[2])};
    }
    int32_t IndexOf(int32_t id) {
        for (size_t i = 0; i < PartyItems().size(); ++i)
            if (PartyItems()[i].id == id)
                return int32_t(i);
        return -1;
    }
    // The item's command menu, closed when the caller lets it go (its comparison goes with it).
    std::shared_ptr<camp::belongings_menu_t> Commands(int32_t id) {
        const int32_t at = IndexOf(id);
        camp::belongings_menu_t::data_t row(system.get(), PartyItems()[size_t(at)], at);
        auto menu = pre_shared::make_pre_shared<camp::belongings_menu_t>(system.get(), camp::node_t::path_t{},
                                                                         row, 0.0f, 0);
        return std::shared_ptr<camp::belongings_menu_t>(menu.get(), [menu](camp::belongings_menu_t*) mutable {
            menu->close_all();
            menu.reset();
        });
    }

    camptest::recording_seams_t seams;
    std::shared_ptr<camp::system_t> system;
    std::shared_ptr<battle::unit::player_unit_t> player;
};

TEST_F(CampStatusPanel, ShowsTheLifeAttackAndDefenceTheBattleHasBeforeAndAfterEquipping) {
    ASSERT_TRUE(system->status_viewer);
    const std::vector<std::u16string> bare = AsTheBattleShows();
    EXPECT_EQ(bare[2], u"HP 30/30") << "the demo's Mirelle at level 1";
    EXPECT_EQ(Panel(), bare);

    // Equip the blade and the shield through the belongings' commands.
    inputter::state_t state;
    for (int32_t id : {kBlade, kShield}) {
        auto menu = Commands(id);
        ASSERT_EQ(menu->commands().front(), (std::pair<int32_t, bool>{84, true})) << "Equip, enabled";
        EXPECT_NE(menu->make_command(84, state, false), -1);
    }
    const std::vector<std::u16string> armed = AsTheBattleShows();
    EXPECT_NE(armed[3], bare[3]);
    EXPECT_EQ(Panel(), armed);

    // What she wears offers Take off; equipping it again anyway leaves every figure as it was.
    for (int32_t id : {kBlade, kShield}) {
        EXPECT_EQ(Commands(id)->commands().front(), (std::pair<int32_t, bool>{85, true})) << "Take off";
        system->io_ptr->equip_item(IndexOf(id), 0);
    }
    EXPECT_EQ(Panel(), armed);
    EXPECT_EQ(AsTheBattleShows(), armed);
}

TEST_F(CampStatusPanel, AComparisonShowsItsOwnAttackAndDefenceInsteadOfTheLeadersLine) {
    auto part = system->status_viewer->make_equipment_part(PartyItems()[size_t(IndexOf(kBlade))], true, 1);
    const std::vector<std::u16string> lines = Panel();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(0, 3), u"HP ");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::u16string& line) { return line.starts_with(u"ATK "); }),
              1)
        << "one attack figure: the comparison's";
    part.reset();
    EXPECT_EQ(Panel().back().substr(0, 4), u"ATK ") << "the leader's line is back";
}

TEST_F(CampStatusPanel, WithoutALeaderThePanelShowsNoFigures) {
    data::set_ivalue(0, 0);
    EXPECT_EQ(Panel(), (std::vector<std::u16string>{u"Lv 1"}));
}

} // namespace CampStatusPanel_test
