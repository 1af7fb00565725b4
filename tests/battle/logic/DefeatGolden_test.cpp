// Ten scripted defeats in a fixture battle (enemies of every side and kind falling to the player, a valet, an
// enemy or nothing, inside and outside an action) give a stored list of the game-state changes and the kinds
// of orders and suborders they made.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/hit_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/defeat.h"
#include "battle/logic/defeat_presenters.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace DefeatGolden_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace unit = quillon::battle::unit;
namespace act = quillon::battle::act;

std::string KindOf(const act::order_t* o) {
    if (dynamic_cast<const act::log_t*>(o))
        return "log";
    if (dynamic_cast<const act::dead_to_hide_t*>(o))
        return "dead_to_hide";
    if (dynamic_cast<const act::discard_t*>(o))
        return "discard";
    if (dynamic_cast<const act::change_lv_t*>(o))
        return "change_lv";
    return "order";
}
std::string KindOf(const act::suborder_t* o) {
    if (dynamic_cast<const act::show_log_t<8>*>(o))
        return "show_log<8>";
    if (dynamic_cast<const act::discard_object_t<7>*>(o))
        return "discard_object<7>";
    if (dynamic_cast<const act::show_levelup_t*>(o))
        return "show_levelup";
    return "suborder";
}

class DefeatGolden : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        UsePictureFloor({"##########", "#11111111#", "#11111111#", "#11111111#", "#11111111#", "##########"});
        SetTable(u"btUnit", "unit", R"([{"id": 10, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 20, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1], "bonus4": 12.0},
            {"id": 130, "type": 2, "placement": 1, "stats": [10, 1, 1, 1], "bonus4": -3.0, "item_flags2": 64},
            {"id": 100663297, "type": 6, "initial_count": 1}])");
        SetTable(u"btLevel", "level", R"([{"difference": 0, "experience": 0},
            {"difference": 5, "experience": 0}, {"difference": 7, "experience": 10},
            {"difference": 9, "experience": 30}, {"difference": 11, "experience": 60},
            {"difference": 13, "experience": 100}])");
        files.set(u"btText",
                  testsupport::tagged_from_json(R"({"1": {"10": "Aria", "20": "Pip", "120": "Slime"},
            "2": {"20": "<unit> gained <num> experience.", "177": "Defeating <unit> brought <num> experience.",
                  "198": "<unit> gained <num> youriki.", "219": "<unit> left <num> points."}})"));
        btText::reset();
        btText::install_text_source();
        // The DP amounts 48 to 51 are 8 to 11.
        std::map<uint32_t, std::string> config = {
            {6, "100"},   {7, "99"},   {9, "99999999"}, {21, "0.5"},  {22, "0.25"}, {23, "0.5"},
            {24, "0.5"},  {25, "1.0"}, {48, "8"},       {49, "9"},    {50, "10"},   {51, "11"},
            {162, "0.5"}, {163, "1"},  {165, "1.0"},    {166, "1.0"}, {196, "1"}};
        SetConfig(config);
        data::reset_max_level_for_testing();
        difficulty_.fill(0);
        const float rate = 1.5f, amounts = 1.0f;
        std::memcpy(&difficulty_[20], &rate, 4);
        std::memcpy(&difficulty_[188], &amounts, 4);
        const int16_t normal[2] = {5, 1};
        std::memcpy(&difficulty_[28], normal, 4);
        Battle().difficulty = info::difficultyinf_t(difficulty_.data());
        (*Battle().stage_record)[2] = 1;
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    std::string State() {
        std::ostringstream out;
        out << "pc " << data::pc().level << "/" << data::pc().experience;
        if (const data::valet_t* v = data::peek_valet(20))
            out << " valet " << v->level.level << "/" << v->level.experience;
        out << " pool " << data::ivalue_at(3) << " kill";
        for (int32_t id : data::sections().kill.get())
            out << " " << id;
        out << " defeat " << Battle().general.defeat << " result " << data::last_result().code;
        out << " kotodama " << data::dung2().pairs.size() << " youkon " << data::dung2().queue.size();
        return out.str();
    }
    std::array<uint8_t, 196> difficulty_{};
};

TEST_F(DefeatGolden, TenScriptedDefeats) {
    data::add_valet(20, 1);
    auto player = AddPlayer(10, 1, 1);
    auto valet = AddValet(20, 2, 1);
    struct Step {
        int32_t row;
        uint32_t type;
        int32_t level;
        int32_t cause; // 0 none, 1 the player, 2 the valet, 3 an enemy
        bool in_action;
        int32_t kind;
        int32_t pool;
    };
    const Step steps[] = {{120, 0x100, 2, 1, true, 0, 5},  {120, 0x100, 4, 2, true, 0, 0},
                          {120, 0x400, 3, 1, true, 2, 7},  {120, 0x200, 2, 1, false, 0, 0},
                          {120, 0x100, 1, 3, false, 0, 3}, {120, 0x100, 6, 0, false, 3, 0},
                          {130, 0x100, 2, 1, true, 0, 9},  {120, 0x500, 5, 1, true, 5, 2},
                          {120, 0x100, 2, 1, false, 6, 4}, {120, 0x100, 9, 2, true, 0, 11}};
    std::ostringstream text;
    int n = 0;
    for (const Step& s : steps) {
        auto enemy = AddEnemy(s.row, 4 + n % 3, 3, s.level, s.type);
        enemy->add_takeable_amount(s.pool);
        unit::unit_t* cause = s.cause == 1   ? static_cast<unit::unit_t*>(player.get())
                              : s.cause == 2 ? static_cast<unit::unit_t*>(valet.get())
                              : s.cause == 3 ? static_cast<unit::unit_t*>(AddEnemy(120, 7, 4).get())
                                             : nullptr;
        text << "defeat " << ++n << ":";
        if (s.in_action) {
            act::action_t action;
            action.state = &Battle();
            int32_t doa = 1, reason = 0;
            act::unit_t subject;
            defeat_or_alive(action, subject, doa, reason, cause, *enemy, s.kind == 5, nullptr);
            for (const auto& o : action.suborders)
                text << " " << KindOf(o.get());
        } else {
            order_list_t orders;
            subject_slot_t slot = nullptr;
            present_unit_removal(orders, cause, *enemy, s.kind, slot, 0, false);
            for (const auto& o : orders)
                text << " " << KindOf(o.get());
        }
        text << "\n  " << State() << "\n";
        Battle().units.erase(enemy->id);
    }
    floortest::ExpectGoldenText("defeat_sequence.txt", text.str());
}

} // namespace

} // namespace DefeatGolden_test
