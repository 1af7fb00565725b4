#include "battle/logic/effect_action.h"

#include "battle/act/action_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/logic/logic_helpers.h"
#include "battle/state/battle_state.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/state/lowers_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"

#include <cmath>

namespace quillon::battle::logic {

namespace {

int32_t draw_serial() {
    int32_t& counter = effect_action_serial();
    counter = int32_t(uint32_t(counter) + 1u);
    if (counter == 0)
        counter = 1;
    return counter;
}

} // namespace

int32_t& effect_action_serial() {
    static int32_t counter = 0;
    return counter;
}

action_t::action_t(act::action_t* act_record, fighter_t* acting, std::set<int32_t>* identified,
                   exec_request_t* use, const uint8_t* effect_row, const uint8_t* weapon_row)
    : act(act_record), actor(acting), request(use), effect(effect_row), weapon_effect(weapon_row),
      scratch(identified), serial(draw_serial()) {
    if (actor && actor->unit_ptr)
        state = actor->unit_ptr->state;
}

action_t::~action_t() = default;

bool action_t::apply(act::subject_t& subject, fighter_t& target) {
    (void)subject, (void)target;
    return false;
}

bool action_t::compute(act::subject_t& subject, fighter_t& target, fighters_t& fighters) {
    (void)fighters;
    return apply(subject, target);
}

int32_t action_t::kind() const {
    return effect ? info::skillinf_t(effect).i32(28) : 0;
}

double action_t::target_value(const fighter_t& other, int32_t code) const {
    return actor ? fighter_value(*actor, &other, code, 0.0) : 0.0;
}

double action_t::gauge_maximum(const fighter_t& other, int32_t code, int32_t selector, double def) const {
    return actor ? logic::gauge_maximum(*actor, other, code, selector, def) : def;
}

battle_state_t* action_t::battle() const {
    if (act && act->state)
        return act->state;
    return actor && actor->unit_ptr ? actor->unit_ptr->state : nullptr;
}

act::subject_t& action_t::subject_of(const unit::unit_t& unit) {
    return subject_in(*act, unit);
}

has_is_hit_t::~has_is_hit_t() = default;
has_global_before_compute_t::~has_global_before_compute_t() = default;
has_global_after_compute_t::~has_global_after_compute_t() = default;

int32_t base_add_condition_t::chance(fighter_t& target, const uint8_t* condition_row) {
    (void)target, (void)condition_row;
    return 0;
}

std::vector<std::weak_ptr<unit::unit_t>>& moved_units() {
    static std::vector<std::weak_ptr<unit::unit_t>> units;
    return units;
}

void queue_moved_unit(const std::shared_ptr<unit::unit_t>& unit) {
    moved_units().push_back(unit);
}

void move_holder_with(unit::unit_t& held, const holder_mover_t& mover) {
    const std::shared_ptr<unit::unit_t> holder = unit::chained_owner(held.hug.get());
    if (!holder)
        return;
    held.hug->pos_now = held.area.low;
    stratum::grid_point goal = held.area.low;
    const int32_t size = held.row ? info::unitinf_t(held.row).i32(16) : 1;
    if (size > 1) {
        const stratum::float_point c = stratum::cell_center(unit::chained_area(*held.hug));
        bool found = false;
        float best = 0.0f;
        for (int32_t y = held.area.low.y; y < held.area.high.y; ++y)
            for (int32_t x = held.area.low.x; x < held.area.high.x; ++x) {
                const float dx = float(x) - c.x, dy = float(y) - c.y;
                const float d = dx * dx + dy * dy;
                if (!found || d < best) {
                    found = true;
                    best = d;
                    goal = {x, y};
                }
            }
    }
    if (holder->area.low == goal)
        return;
    const stratum::grid_rect old = holder->area;
    const int32_t w = old.high.x - old.low.x;
    const int32_t h = old.high.y - old.low.y;
    holder->area = {goal, {goal.x + w, goal.y + h}};
    if (mover)
        mover(*holder, old);
}

void record_unit_move(act::order_t* order, act::subject_t* subject, unit::unit_t& unit,
                      const stratum::grid_rect& old_area) {
    bool shown = false;
    if (auto* record = dynamic_cast<act::action_t*>(order)) {
        for (act::subject_t& s : record->subjects)
            if (s.id == unit.id) {
                s.area_now = unit.area;
                shown = true;
            }
        if (record->user.id == unit.id) {
            record->user.area_now = unit.area;
            shown = true;
        }
    }
    if (!shown && subject) {
        auto it = subject->riders.find(unit.id);
        if (it != subject->riders.end())
            it->second.second = unit.area;
        else
            subject->riders.emplace(unit.id, std::make_pair(old_area, unit.area));
    }
    queue_moved_unit(std::dynamic_pointer_cast<unit::unit_t>(unit.shared_object()));
}

void move_holder_in_act(act::order_t* order, act::subject_t* subject, unit::unit_t& held) {
    move_holder_with(held, [&](unit::unit_t& holder, const stratum::grid_rect& old) {
        record_unit_move(order, subject, holder, old);
    });
}

bool stands_on_trap_5(lowers_t& lowers, const stratum::grid_rect& area) {
    if (area.high.x - area.low.x >= 2 || area.high.y - area.low.y >= 2)
        return false;
    return lowers.find_in_rect_if(area, [](unit::lower_t& object) {
        if (!dynamic_cast<unit::ltrap_t*>(&object))
            return false;
        const uint8_t* row = object.row;
        return row && info::unitinf_t(row).i32(20) == 5;
    });
}

bool on_trap_5(fighter_t& fighter) {
    unit::unit_t* u = fighter.unit_ptr;
    if (!u || !u->state)
        return false;
    fighter_t::trap_5_cache_t& cache = fighter.trap_5;
    if (cache.valid && cache.x == u->area.low.x && cache.y == u->area.low.y)
        return cache.answer;
    cache.answer = stands_on_trap_5(u->state->lowers, u->area);
    cache.x = u->area.low.x;
    cache.y = u->area.low.y;
    cache.valid = true;
    return cache.answer;
}

} // namespace quillon::battle::logic
