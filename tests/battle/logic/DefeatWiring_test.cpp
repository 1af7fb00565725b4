// A defeat in the running battle, fed through the game's wiring (battle::install, the input controller): the
// conditions a fallen unit's passives give to the units they name, shown in the battle log and held after,
// the items it carried dropped beside it, their actors sinking into the floor, and a boss's drop held back
// while its token lives.
#include "battle/act/commands.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "tests/support/battle/ReinforcedFloor.h"
#include "tests/support/battle/TraceRecorder.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DefeatWiring_test {

namespace {

using namespace quillon;
using battletest::battle_definition_t;

constexpr int32_t mirelle = 10, first_valet = 0x20000001, rat = 0x20001001;
constexpr int32_t poison = 0x24000001, demo_herb = 33554433;

// A word as the hex text of its four bytes, lowest first.
std::string LittleEndianHex(int32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int k = 0; k < 4; ++k) {
        const uint32_t byte = (uint32_t(value) >> (8 * k)) & 0xFF;
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

class DefeatWiring : public battletest::ReinforcedFloorSimulation {
  protected:
    // The demo's texts with the line that names a unit a fallen one marked.
    void UseDemoTextsWithMarkLine() {
        std::string text = battletest::DemoTableFile("btText.json");
        const size_t battle_texts = text.find("\"2\": {");
        ASSERT_NE(battle_texts, std::string::npos);
        text.insert(text.find('{', battle_texts) + 1, R"("229": "The fall marks <unit>.", )");
        files.set(u"btText", testsupport::tagged_from_json(text));
        btText::reset();
    }
    // Mirelle facing a rat of one life point east of her, with a valet behind her.
    std::shared_ptr<battle::unit::unit_t> BuildRatBeside() {
        battle_definition_t d;
        d.floor = {"#######", "#11111#", "#11111#", "#######"};
        d.units = {{'p', mirelle, 2, 1, 2}, {'v', first_valet, 1, 2, 2}, {'e', rat, 3, 1, 6}};
        Build(d);
        std::shared_ptr<battle::unit::unit_t> found;
        for (const auto& [id, unit] : Battle().units)
            if (unit && unit->enemy_flags() != 0)
                found = unit;
        if (found)
            found->set_life(1.0, false);
        return found;
    }
    // The object id of the demo's herb lying on the floor (0: none).
    int32_t HerbOnFloor() {
        for (const auto& [cell, object] : Battle().lowers.entries)
            if (auto* item = dynamic_cast<battle::unit::litem_t*>(object.get());
                item && item->item.id == demo_herb)
                return item->id;
        return 0;
    }
    // The arguments of the recorded commands of a name made for one unit, in order.
    static std::vector<std::string> CommandsOn(const battletest::TraceRecorder& made, const std::string& name,
                                               int32_t unit) {
        const std::string id = std::to_string(unit);
        std::vector<std::string> out;
        for (const battletest::TraceRecorder::entry_t* entry : made.Named(name))
            if (entry->arguments == id || entry->arguments.rfind(id + ",", 0) == 0)
                out.push_back(entry->arguments);
        return out;
    }
    std::shared_ptr<battle::unit::unit_t> UnitOfRow(int32_t row) {
        for (const auto& [id, unit] : Battle().units)
            if (unit && unit->row_id() == row)
                return unit;
        return nullptr;
    }
};

// The rat's passive names the units of one row: those of that row that stand receive the poison when it
// falls, the log says so, and the others are left alone.
TEST_F(DefeatWiring, AFallenUnitsPassiveGivesItsConditionToTheUnitsItNames) {
    struct Case {
        const char* name;
        int32_t named_row;
        bool held_before; // Mirelle is poisoned already
        int32_t receiver; // 0: nobody
        const char* mark;
        const char* message;
    };
    const Case cases[] = {
        {"the player", mirelle, false, mirelle, "The fall marks [80ffff]Mirelle[].",
         "[80ffff]Mirelle[] is poisoned!"},
        {"the player poisoned already", mirelle, true, mirelle, "The fall marks [80ffff]Mirelle[].",
         "[80ffff]Mirelle[] is poisoned further."},
        {"a valet", first_valet, false, first_valet, "The fall marks [80ffff]Brannoc[].",
         "[80ffff]Brannoc[] is poisoned!"},
        {"a row not on the floor", 0x20001002, false, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        UseDemoBattle();
        UseDemoTextsWithMarkLine();
        UseDemoTableWith(u"btPassive", "passive",
                         "{\"source_id\": " + std::to_string(rat) +
                             ", \"passive_id\": 1, \"kind\": 125, \"second\": " + std::to_string(poison) +
                             ", \"unread24\": \"" + LittleEndianHex(c.named_row) + "00000000\"}");
        const std::shared_ptr<battle::unit::unit_t> victim = BuildRatBeside();
        ASSERT_TRUE(victim && victim->has_passive(125));
        if (c.held_before) {
            const std::optional<info::conditioninf_t> row = info::condition_row(poison);
            ASSERT_TRUE(row && player_unit->add_condition_passives(row->data(), 9).changed);
        }
        through_controller = true;
        const std::string trace = Replay({{0.5, "attack", {}}});
        ASSERT_FALSE(Battle().units.count(victim->id)) << "the rat fell\n" << trace;
        for (int32_t row : {mirelle, first_valet}) {
            const std::shared_ptr<battle::unit::unit_t> unit = UnitOfRow(row);
            ASSERT_TRUE(unit);
            EXPECT_EQ(unit->has_condition(poison), row == c.receiver || (row == mirelle && c.held_before))
                << row << '\n'
                << trace;
        }
        if (!c.receiver) {
            EXPECT_EQ(trace.find("The fall marks"), std::string::npos) << trace;
            EXPECT_EQ(trace.find("is poisoned"), std::string::npos) << trace;
            continue;
        }
        const size_t mark = trace.find(std::string("  log ") + c.mark);
        ASSERT_NE(mark, std::string::npos) << trace;
        EXPECT_NE(trace.find(std::string("  log ") + c.message, mark), std::string::npos)
            << "the message follows the line that names the unit\n"
            << trace;
    }
}

// The rat carried an item: it lies beside the rat's cell after the fall and its actor sinks into the floor.
TEST_F(DefeatWiring, ACarriedItemDropsAndSinks) {
    UseDemoBattle();
    const std::shared_ptr<battle::unit::unit_t> victim = BuildRatBeside();
    auto* carrier = dynamic_cast<battle::unit::enemy_unit_t*>(victim.get());
    ASSERT_TRUE(carrier);
    const uint8_t* herb = data::item_row_of(demo_herb);
    ASSERT_TRUE(herb);
    carrier->push_carried_item(data::item_ref_t(herb, 0));
    battletest::TraceRecorder made;
    through_controller = true;
    const std::string trace = Replay({{0.5, "attack", {}}});
    ASSERT_FALSE(Battle().units.count(victim->id)) << "the rat fell\n" << trace;
    const int32_t dropped = HerbOnFloor();
    ASSERT_NE(dropped, 0) << "the herb lies on the floor\n" << trace;
    EXPECT_EQ(CommandsOn(made, "subside", dropped), (std::vector<std::string>{std::to_string(dropped)}))
        << made.Text();
    EXPECT_TRUE(CommandsOn(made, "hide", dropped).empty()) << "the reward step holds nothing back\n"
                                                           << made.Text();
}

// A boss's drop (here, at a sure chance, the herb) lies beside it, its actor hidden while the drop's token
// lives: the attack's action keeps the token until its last anchor.
TEST_F(DefeatWiring, ABossDropIsHeldBackUntilTheActionLetsItsTokenGo) {
    SetConfig({{146, "1.0"}, {147, std::to_string(demo_herb)}});
    UseDemoBattle();
    const std::shared_ptr<battle::unit::unit_t> victim = BuildRatBeside();
    ASSERT_TRUE(victim);
    victim->type |= 0x400; // the strong variant: a boss
    std::array<uint8_t, 196> difficulty{};
    const float sure = 1.0f;
    std::memcpy(difficulty.data() + 172, &sure, sizeof sure);
    Battle().difficulty = info::difficultyinf_t(difficulty.data());
    battletest::TraceRecorder made;
    through_controller = true;
    const std::string trace = Replay({{0.5, "attack", {}}});
    ASSERT_FALSE(Battle().units.count(victim->id)) << "the rat fell\n" << trace;
    const int32_t dropped = HerbOnFloor();
    ASSERT_NE(dropped, 0) << "the herb lies on the floor\n" << trace;
    EXPECT_EQ(CommandsOn(made, "hide", dropped),
              (std::vector<std::string>{std::to_string(dropped) + ", token, true, false, -1, 0"}))
        << "hidden at once while the drop's token lives\n"
        << made.Text();
}

} // namespace

} // namespace DefeatWiring_test
