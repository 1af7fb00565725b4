#include "battle/btEngineLink.h"

#include "battle/act/action_t.h"
#include "battle/act/moves.h"
#include "battle/btSystem.h"
#include "battle/logic/cell_entry.h"
#include "battle/unit/unit_t.h"

#include <limits>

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
std::shared_ptr<unit::unit_t> unit_on(system_t& battle, const unit::unit_t& self, const stratum::grid_rect& rect) {
    for (const auto& [id, other] : battle.units)
        if (other && other.get() != &self && other->is_alive() && logic::rects_overlap(other->area, rect))
            return other;
    return nullptr;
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
    (void)flag;
    if (direction >= 0 && direction <= 7) {
        unit.dir = direction;
        if (logic::can_step(unit, direction, 1)) {
            unit.area = logic::moved_rect(unit.area, direction);
            orders.push_back(std::make_shared<act::move_t>(unit.id, unit.area.low, direction,
                                                           std::numeric_limits<double>::quiet_NaN(), true));
        } else {
            orders.push_back(std::make_shared<act::still_t>(unit.id, direction));
        }
    }
    end_turn(battle);
}

void engine_link_t::stand(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, int32_t direction,
                          uint8_t still_flag, uint8_t flag) {
    (void)still_flag, (void)flag;
    if (direction >= 0 && direction <= 7)
        unit.dir = direction;
    orders.push_back(std::make_shared<act::still_t>(unit.id, direction >= 0 && direction <= 7 ? direction : -1));
    end_turn(battle);
}

void engine_link_t::normal_attack(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                                  uint8_t attack_flag) {
    (void)flag, (void)attack_flag;
    auto action = std::make_shared<act::action_t>();
    action->system = &battle;
    fill_record(action->user, unit);
    action->user.direction = unit.dir;
    action->creation_area = unit.area;
    action->motion_id = normal_attack_motion;
    action->count = 1;
    if (const unit::normal_attack_t& profile = unit.normal_attack(); profile.skill_row)
        std::copy_n(profile.skill_row, action->skill_row.size(), action->skill_row.begin());
    if (std::shared_ptr<unit::unit_t> target =
            unit_on(battle, unit, logic::moved_rect(unit.area, unit.dir))) {
        act::subject_t subject;
        fill_record(subject, *target);
        subject.facing = target->dir;
        subject.count_a = 1;
        action->subjects.push_back(std::move(subject));
        action->struck_subjects.push_back(&action->subjects.back());
    }
    orders.push_back(std::move(action));
    end_turn(battle);
}

void engine_link_t::request(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                            logic::exec_request_t& request) {
    (void)battle, (void)orders, (void)unit, (void)flag, (void)request;
}

void engine_link_t::npc_turn(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, uint8_t flag) {
    (void)orders, (void)unit, (void)flag;
    end_turn(battle);
}

void engine_link_t::end_turn(system_t& battle) {
    std::array<uint32_t, 8>& e = battle.turn.element;
    ++e[5];
    e[6] = e[5];
    ++e[4];
    ++e[1];
}

} // namespace quillon::battle
