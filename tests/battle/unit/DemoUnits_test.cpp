// The demo battle's rows: the player, the two valets and the enemy races stand on one cell each, the enemies
// attack with their master's skill, and the floor item and trap of the cave are named in battle texts.
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace DemoUnits_test {

namespace {

using namespace quillon;
using namespace quillon::battle::unit;

class DemoUnits : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        files.set(u"btText", testsupport::tagged_from_json(battletest::DemoTableFile("btText.json")));
        btText::reset();
        btText::install_text_source();
        data::status().get().hp = 30.0;
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
};

TEST_F(DemoUnits, TheCaveBattlesUnitsStandOnOneCellEach) {
    auto player = AddPlayer(0x20000001, 2, 2);
    auto ilsa = AddValet(0x20000002, 3, 2);
    auto bram = AddValet(0x20000003, 2, 3);
    auto rat = AddEnemy(0x20001001, 8, 8, 2);
    for (const std::shared_ptr<unit_t>& unit :
         std::vector<std::shared_ptr<unit_t>>{player, ilsa, bram, rat}) {
        EXPECT_EQ(unit->size, 1) << unit->row_id();
        EXPECT_TRUE(unit->is_alive()) << unit->row_id();
    }
    EXPECT_EQ(rat->normal_attack().attack_id, 0x22000001); // the master's Strike
    EXPECT_TRUE(bram->row_flag_73);
    EXPECT_EQ(std::u16string(rat->name().c_str()), u"Cave Rat");
    btText::message_t text(u"<unit> meets <unit>.");
    unit_name_with_color(text, *ilsa);
    EXPECT_EQ(text.text, u"[80ffff]Ilsa[] meets [80ffff]Ilsa[].");
}

TEST_F(DemoUnits, TheCavesFloorItemAndTrapAreNamed) {
    auto pearl = AddItem(0x02000004, 4, 4);
    auto snare = AddTrap(0x01000001, 5, 4, 2);
    btText::message_t found(u"<item> and <trap>");
    lower_name_text(found, *pearl);
    lower_name_text(found, *snare);
    EXPECT_NE(found.text.find(u"Cave Pearl"), std::u16string::npos);
    EXPECT_NE(found.text.find(u"[40ff40]Spike Snare[]"), std::u16string::npos);
    EXPECT_EQ(std::u16string(snare->name_detail().c_str()), u"Spike Snare(2)");
}

} // namespace

} // namespace DemoUnits_test
