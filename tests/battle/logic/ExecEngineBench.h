// The execution engine's test bench: the demo's skills in a room of the demo battle's units, the player
// facing north with a valet beside it and two enemies, and the helpers that run a use and read its orders.
#pragma once

#include "app/SoundCache.h"
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/exec_run.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/npc_phase.h"
#include "battle/state/pending_reaction.h"
#include "battle/logic/player_commands.h"
#include "battle/logic/range_table.h"
#include "battle/logic/targets.h"
#include "battle/logic/unit_division.h"
#include "battle/logic/warpable.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/controllers.h"
#include "battle/unit/hug_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "qlib/qdlFLD.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>

namespace exectest {

using namespace quillon::battle::logic;
using quillon::battle::pending_reaction_t;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace unit = quillon::battle::unit;

constexpr int32_t quake = 0x22000009, lance = 0x2200000C;

// The player faces north from (4, 5) with a valet beside it; one enemy stands north at (4, 1), one east at
// (7, 3).
class ExecEngine : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        UseDemoRanges();
        data::status().get().hp = 30.0;
        data::status().get().mp = 10;
        data::set_ivalue(14, 20);
        UsePictureFloor({"###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
                         "#111111111#", "#111111111#", "###########"});
        player = AddPlayer(0x20000001, 4, 5);
        player->dir = 0;
        valet = AddValet(0x20000002, 2, 5);
        Battle().register_object(valet);
        north = AddEnemy(0x20001001, 4, 1, 2);
        east = AddEnemy(0x20001001, 7, 3, 2);
    }
    void TearDown() override {
        set_doa_callback_for_testing(nullptr);
        set_death_step_for_testing(nullptr);
        set_weapon_preparer(nullptr);
        set_auto_capture_maker_for_testing(nullptr);
        set_leave_steps_for_testing(nullptr, nullptr);
        rangeinf_t::reset_table();
        data::set_battle_texts(nullptr);
        quillon::btText::reset();
        BattleBench::TearDown();
    }
    // The demo's battle texts for the lines a use shows.
    void UseDemoTexts() {
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        quillon::btText::reset();
        quillon::btText::install_text_source();
    }
    // A copy of a demo skill's first row (the engine reads the request's row, not the table's).
    std::array<uint8_t, 88> Row(int32_t skill) {
        std::array<uint8_t, 88> row{};
        const std::optional<quillon::info::skillinf_t> found = quillon::info::skill_row(skill);
        EXPECT_TRUE(found) << std::hex << skill;
        if (found)
            std::memcpy(row.data(), found->data(), row.size());
        return row;
    }
    // The same row as a plain damaging attack: the attacker's strength times 1.
    std::array<uint8_t, 88> Damaging(int32_t skill) {
        std::array<uint8_t, 88> row = Row(skill);
        const float one = 1.0f, zero = 0.0f;
        const int32_t no_attribute = -1;
        row[32] = 0x01, row[33] = row[34] = row[35] = 0;
        std::memcpy(row.data() + 52, &one, 4);
        std::memcpy(row.data() + 56, &zero, 4);
        std::memcpy(row.data() + 60, &one, 4);
        std::memcpy(row.data() + 68, &no_attribute, 4);
        return row;
    }
    // One engine run of the player (forced or not) with the given run flags.
    int32_t Run(const uint8_t* row, int32_t forced, std::shared_ptr<act::action_t>& slot,
                uint8_t flags = run_first | run_last, const strike_roll_t* roll = nullptr,
                unit::unit_t* actor = nullptr) {
        exec_request_t request(row, 0, {}, false);
        std::shared_ptr<unit::unit_t> direct;
        std::shared_ptr<unit::warping_t> warp;
        return execute_action(orders, slot, actor ? *actor : *player, false, request, roll, forced, 0,
                              nullptr, &flags, nullptr, &direct, &warp, 0, 0, nullptr);
    }
    // One forced run of a request on one unit only.
    int32_t RunOn(unit::unit_t& actor, exec_request_t& request, const std::shared_ptr<unit::unit_t>& target,
                  std::shared_ptr<warping_t>* warp = nullptr, int32_t forced = 1) {
        std::shared_ptr<act::action_t> slot;
        std::shared_ptr<unit::unit_t> direct = target;
        std::shared_ptr<warping_t> none;
        uint8_t flags = run_first | run_last;
        return execute_action(orders, slot, actor, false, request, nullptr, forced, 0, nullptr, &flags,
                              nullptr, &direct, warp ? warp : &none, 0, 0, nullptr);
    }
    static act::action_t* ActionAt(const command_orders_t& orders, size_t i) {
        return i < orders.size() ? dynamic_cast<act::action_t*>(orders[i].get()) : nullptr;
    }
    static const act::show_consumed_t* Cost(const act::action_t& action) {
        for (const auto& s : action.suborders)
            if (const auto* c = dynamic_cast<const act::show_consumed_t*>(s.get()))
                return c;
        return nullptr;
    }

    command_orders_t orders;
    std::shared_ptr<unit::player_unit_t> player;
    std::shared_ptr<unit::valet_unit_t> valet;
    std::shared_ptr<unit::enemy_unit_t> north, east;
};

} // namespace exectest
