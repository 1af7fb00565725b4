#include "battle/control/btEngineLink.h"

#include "battle/act/action_t.h"
#include "battle/act/moves.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/cell_entry.h"
#include "battle/logic/defeat_presenters.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/player_commands.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <limits>
#include <set>

namespace quillon::battle {

namespace {

engine_link_t g_least;
engine_link_t* g_link = nullptr;

constexpr int32_t normal_attack_motion = 0x23000001;

// A unit's record as the act sequencer takes it.
template <class Record> void fill_record(Record& record, const unit::unit_t& unit) {
    record.id = unit.id;
    record.row_id = unit.row_id();
    record.row = unit.row;
    record.group = unit.type;
    record.area = record.area_now = unit.area;
}

// The first living unit other than `self` standing on the cells of `rect`.
std::shared_ptr<unit::unit_t> unit_on(system_t& battle, const unit::unit_t& self,
                                      const stratum::grid_rect& rect) {
    for (const auto& [id, other] : battle.units)
        if (other && other.get() != &self && other->is_alive() && logic::rects_overlap(other->area, rect))
            return other;
    return nullptr;
}

// The unit map's pointer to a unit.
std::shared_ptr<unit::unit_t> shared_unit(system_t& battle, const unit::unit_t& unit) {
    auto it = battle.units.find(unit.id);
    return it != battle.units.end() && it->second.get() == &unit ? it->second : nullptr;
}

// The effect rows of a skill carried out by the acting unit on one target: each row's effect action tries
// its hit and computes its effect; the subject counts 2 once one reached it.
void strike(act::action_t& action, act::subject_t& subject, const std::shared_ptr<unit::unit_t>& user,
            const std::shared_ptr<unit::unit_t>& target, int32_t skill_id, const uint8_t* skill_row) {
    auto [first, last] = logic::find_attack_records(skill_id);
    if (first == last)
        return;
    const info::skillinf_t head = *first;
    const uint8_t* header = head.kind() == 1 ? head.data() : nullptr;
    logic::fighter_t actor(user), victim(target);
    logic::exec_request_t request(skill_row, 0, {}, false);
    std::set<int32_t> scratch;
    for (auto it = first; it != last; ++it) {
        const info::skillinf_t row = *it;
        std::unique_ptr<logic::action_t> effect =
            logic::make_action(&action, &actor, &scratch, &request, row.data(), header);
        if (!effect)
            continue;
        if (auto* hit = dynamic_cast<logic::has_is_hit_t*>(effect.get()); hit && !hit->is_hit(victim))
            continue;
        // The target was reached: the effect takes hold unless its computation says otherwise.
        subject.count_a = std::max(subject.count_a, 2);
        logic::fighters_t fighters{&actor, &victim};
        effect->compute(subject, victim, fighters);
    }
}

// The least normal attack: the unit's attack toward its facing, its effect rows carried out on the unit in
// front; a beaten unit leaves the floor.
std::shared_ptr<act::action_t> attack_in_front(system_t& battle, unit::unit_t& unit) {
    auto action = std::make_shared<act::action_t>();
    action->system = &battle;
    fill_record(action->user, unit);
    action->user.direction = unit.dir;
    action->creation_area = unit.area;
    action->motion_id = normal_attack_motion;
    action->action_serial = logic::action_serial();
    action->count = 1;
    const unit::normal_attack_t& profile = unit.normal_attack();
    if (profile.skill_row)
        std::copy_n(profile.skill_row, action->skill_row.size(), action->skill_row.begin());
    const std::shared_ptr<unit::unit_t> self = shared_unit(battle, unit);
    const std::shared_ptr<unit::unit_t> target =
        unit_on(battle, unit, logic::moved_rect(unit.area, unit.dir));
    if (target && self) {
        act::subject_t subject;
        fill_record(subject, *target);
        subject.facing = target->dir;
        subject.count_a = 1;
        action->subjects.push_back(std::move(subject));
        action->struck_subjects.push_back(&action->subjects.back());
        strike(*action, action->subjects.back(), self, target, profile.attack_id, profile.skill_row);
        if (action->subjects.back().took_hold())
            action->count = 2;
        // A beaten unit leaves the floor; its actor goes with the action's presentation of its fate. The
        // bridge shows the defeat first: an enemy's rewards and drops, a valet's release, the player's
        // result.
        if (!target->is_alive()) {
            int32_t dead = 1, reason = 0;
            logic::defeat_or_alive(*action, action->subjects.back(), dead, reason, self.get(), *target, false,
                                   nullptr);
            battle.set_awake(*target, false);
            battle.units.erase(target->id);
        }
    }
    return action;
}

} // namespace

engine_link_t& engine_link() {
    return g_link ? *g_link : g_least;
}

void set_engine_link(engine_link_t* link) {
    g_link = link;
}

void engine_link_t::reset_run_marks(system_t& battle) {
    (void)battle;
}

void engine_link_t::walk(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, int32_t direction,
                         uint8_t flag) {
    (void)battle;
    auto command = [&unit, direction](act::order_list_t& out, std::shared_ptr<act::action_t>&,
                                      logic::FLICK_WEAPON&) {
        if (direction >= 0 && direction <= 7) {
            unit.dir = direction;
            if (logic::can_step(unit, direction, 1)) {
                unit.area = logic::moved_rect(unit.area, direction);
                out.push_back(std::make_shared<act::move_t>(unit.id, unit.area.low, direction,
                                                            std::numeric_limits<double>::quiet_NaN(), true));
            } else {
                out.push_back(std::make_shared<act::still_t>(unit.id, direction));
            }
        }
        return false;
    };
    orders = logic::run_npc_phase(unit, command, flag != 0, false);
}

void engine_link_t::stand(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, int32_t direction,
                          uint8_t still_flag, uint8_t flag) {
    (void)battle, (void)still_flag;
    auto command = [&unit, direction](act::order_list_t& out, std::shared_ptr<act::action_t>&,
                                      logic::FLICK_WEAPON&) {
        const bool turned = direction >= 0 && direction <= 7;
        if (turned)
            unit.dir = direction;
        out.push_back(std::make_shared<act::still_t>(unit.id, turned ? direction : -1));
        return false;
    };
    orders = logic::run_npc_phase(unit, command, flag != 0, false);
}

void engine_link_t::normal_attack(system_t& battle, act::order_list_t& orders, unit::unit_t& unit,
                                  uint8_t flag, uint8_t attack_flag) {
    (void)attack_flag;
    ++logic::action_serial();
    auto command = [&battle, &unit](act::order_list_t& out, std::shared_ptr<act::action_t>& made,
                                    logic::FLICK_WEAPON&) {
        made = attack_in_front(battle, unit);
        out.push_back(made);
        return true;
    };
    orders = logic::run_npc_phase(unit, command, flag != 0, false);
}

void engine_link_t::request(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                            logic::exec_request_t& request) {
    (void)battle;
    orders = logic::run_player_command(unit, flag != 0, request);
}

void engine_link_t::npc_turn(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, uint8_t flag) {
    // A turn whose step was counted already (the player's arrival was handled first) goes on where it was.
    const std::array<uint32_t, 8>& e = battle.turn.element;
    orders = logic::run_npc_phase(unit, logic::command_t(), flag != 0, e[6] < e[5]);
}

int32_t engine_link_t::floor_skill(system_t& battle, act::order_list_t& orders, unit::unit_t& player,
                                   int32_t object_id, const uint8_t* object_row, const uint8_t* skill_row,
                                   bool fire) {
    (void)battle;
    if (!fire || !skill_row)
        return 0;
    const stratum::grid_point cell = player.area.low;
    logic::exec_request_t request(skill_row, 0, {}, false);
    request.trap_row = object_row;
    request.trap_object = object_id;
    std::shared_ptr<act::action_t> action;
    std::shared_ptr<unit::unit_t> direct;
    std::shared_ptr<unit::warping_t> warp;
    uint8_t flags = logic::run_first | logic::run_last;
    const int32_t result = logic::execute_action(orders, action, player, false, request, nullptr, 1, 0,
                                                 nullptr, &flags, nullptr, &direct, &warp, 0, 0, nullptr);
    if (player.life() < 1.0 || data::last_result().code != -1 || player.area.low != cell)
        return -1;
    return result;
}

} // namespace quillon::battle
