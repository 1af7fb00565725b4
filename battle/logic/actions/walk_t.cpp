#include "battle/logic/actions/walk_t.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/order_makers.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"
#include "battle/unit/unit_t.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace quillon::battle::logic {

namespace {

constexpr int32_t bound_text = 223;
constexpr const char16_t* skill_colour = u"[ff80ff]";

stratum::grid_point walk_t_plus(stratum::grid_point p, stratum::grid_point d) {
    return {p.x + d.x, p.y + d.y};
}

int32_t walk_t_chebyshev(stratum::grid_point a, stratum::grid_point b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

void walk_t_place(unit::unit_t& u, stratum::grid_point cell) {
    u.area = {cell, {cell.x + (u.area.high.x - u.area.low.x), cell.y + (u.area.high.y - u.area.low.y)}};
}

bool walk_t_inside(const stratum::grid_rect& r, stratum::grid_point p) {
    return p.x >= r.low.x && p.x < r.high.x && p.y >= r.low.y && p.y < r.high.y;
}

dash_trail_sink_t& trail_sink() {
    static dash_trail_sink_t sink;
    return sink;
}

// The line a unit bound to a partner that has gone writes instead of moving.
void log_bound(act::action_t* act, const unit::unit_t& u, const uint8_t* effect) {
    if (!act)
        return;
    btText::message_t line = btText::expand(bound_text);
    unit::unit_name_with_color(line, u);
    line.put_tag(1, btText::name(fld_detail::le_i32(effect)), skill_colour);
    push_show_log3(*act, text_t(line.text.c_str(), int32_t(line.text.size())));
}

std::unique_ptr<act::dash_actor_t> dash_of(const unit::unit_t& u, int32_t direction, stratum::grid_point cell,
                                           bool camera) {
    auto dash = std::make_unique<act::dash_actor_t>();
    dash->unit = u.id;
    dash->direction = direction;
    dash->cell = cell;
    dash->camera = camera;
    return dash;
}

// The player's dash pushes valets off its cell and off each other's, one cell back along the dash, until a
// scan moves none; each pushed valet then dashes to where it ended.
void push_valets_aside(battle_state_t& battle, act::action_t* act, const unit::unit_t& player,
                       stratum::grid_point d) {
    const std::vector<std::shared_ptr<unit::unit_t>> valets = registered_valets(battle);
    std::map<int32_t, std::pair<std::shared_ptr<unit::unit_t>, stratum::grid_point>> noted;
    bool moved = true;
    while (moved) {
        moved = false;
        for (const std::shared_ptr<unit::unit_t>& v : valets) {
            const stratum::grid_point cell = v->area.low;
            bool in_way = cell == player.area.low;
            for (const std::shared_ptr<unit::unit_t>& other : valets)
                in_way = in_way || (other != v && other->area.low == cell);
            if (!in_way)
                continue;
            const stratum::grid_point back{cell.x - d.x, cell.y - d.y};
            if (!can_stand_at(*v, 2, back))
                continue;
            if (act) {
                auto [it, made] = act->others.try_emplace(v->id);
                act::unit_t& record = it->second;
                if (made) {
                    record.id = v->id;
                    record.row_id = v->row_id();
                    record.row = v->row;
                    record.group = v->type;
                    record.area = record.area_now = v->area;
                    for (auto s = act->subjects.rbegin(); s != act->subjects.rend(); ++s)
                        if (s->id == v->id) {
                            record.area = s->area;
                            break;
                        }
                }
                walk_t_place(*v, back);
                record.area_now = v->area;
            } else {
                walk_t_place(*v, back);
            }
            noted[v->id] = {v, back};
            moved = true;
            break;
        }
    }
    if (act)
        for (const auto& [id, entry] : noted)
            act->suborders.push_back(dash_of(*entry.first, entry.first->dir, entry.second, false));
}

} // namespace

void set_dash_trail_sink(dash_trail_sink_t sink) {
    trail_sink() = std::move(sink);
}
QUILLON_LIFETIME_HOOK("battle", "set_dash_trail_sink", "each battle controller", trail_sink(),
                      trail_sink() = nullptr);

bool bound_to_gone_partner(const unit::unit_t& u) {
    if (u.hug && !u.hug->holder.lock())
        return true;
    if (std::shared_ptr<unit::hug_t> holding = u.hugging.lock(); holding && !holding->held.lock())
        return true;
    return false;
}

std::vector<std::shared_ptr<unit::unit_t>> registered_valets(battle_state_t& state) {
    std::vector<std::shared_ptr<unit::unit_t>> out;
    for_each_registered_unit(state, [&out](unit::unit_t& u) {
        if (u.ally_flags() & 0x02)
            if (auto shared = std::dynamic_pointer_cast<unit::unit_t>(u.shared_object()))
                out.push_back(std::move(shared));
        return false;
    });
    return out;
}

std::shared_ptr<unit::unit_t> find_valet_at(battle_state_t& state, stratum::grid_point cell) {
    for (const std::shared_ptr<unit::unit_t>& valet : registered_valets(state))
        if (valet->life() >= 1.0 && walk_t_inside(valet->area, cell))
            return valet;
    return nullptr;
}

bool walk_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    if (!actor || !actor->unit_ptr || !effect)
        return false;
    unit::unit_t& a = *actor->unit_ptr;
    if (bound_to_gone_partner(a)) {
        log_bound(act, a, effect);
        return false;
    }
    battle_state_t* battle = a.state ? a.state : state;
    const stratum::grid_point start = a.area.low;
    const stratum::grid_point d = stratum::direction_offset(a.dir);
    const int32_t n = fld_detail::le_i32(effect + 32);
    const int32_t own_mode = dynamic_cast<const unit::player_unit_t*>(&a) ? 1 : 0;

    // The plan: as far as the unit may stand, then back off the valets standing at its end.
    stratum::grid_point plan = start;
    for (int32_t k = 0; k < n && can_stand_at(a, own_mode, walk_t_plus(plan, d)); ++k)
        plan = walk_t_plus(plan, d);
    while (battle && plan != start && find_valet_at(*battle, plan))
        plan = {plan.x - d.x, plan.y - d.y};

    // The party's cells before the walk.
    std::vector<std::pair<std::shared_ptr<unit::unit_t>, stratum::grid_point>> party;
    if (battle)
        for (const auto& [id, u] : battle->units)
            if (u && u.get() != &a && u->ally_flags() != 0)
                party.emplace_back(u, u->area.low);

    // The walk itself, changing places with a valet in the way.
    for (int32_t k = 0; k < n; ++k) {
        const stratum::grid_point next = walk_t_plus(a.area.low, d);
        if (can_stand_at(a, 3, next)) {
            walk_t_place(a, next);
            continue;
        }
        const std::shared_ptr<unit::unit_t> valet = battle ? find_valet_at(*battle, next) : nullptr;
        if (!valet)
            break;
        const stratum::grid_point valet_cell = valet->area.low;
        walk_t_place(*valet, a.area.low);
        if (!can_stand_at(a, 3, next)) {
            walk_t_place(*valet, valet_cell);
            break;
        }
        walk_t_place(a, next);
    }
    // The use's record of its acting unit holds the cell the walk ended on: the presentation moves the
    // walker's actor there, as it does after a dash.
    if (act)
        act->user.area_now = a.area;

    // The valets passed go back to their cells; those that must make room are noted.
    std::map<int32_t, stratum::grid_point> displaced;
    const bool beyond_plan = walk_t_chebyshev(start, plan) < walk_t_chebyshev(start, a.area.low);
    if (beyond_plan)
        plan = a.area.low;
    for (const auto& [u, cell] : party) {
        if (beyond_plan && u->area.low != cell && !(u->ally_flags() & 0x01))
            displaced[u->id] = u->area.low;
        walk_t_place(*u, cell);
    }
    if (plan == start)
        return false;
    auto record = std::make_unique<move_record_t>();
    record->steps = walk_t_chebyshev(start, plan);
    record->start = start;
    record->displaced = std::move(displaced);
    actor->move_record = std::move(record);
    return true;
}

bool dash_t::before_compute(fighters_t& fighters) {
    const bool victims = !fighters.empty();
    if (!actor || !actor->unit_ptr || !effect)
        return victims;
    unit::unit_t& a = *actor->unit_ptr;
    if (bound_to_gone_partner(a)) {
        log_bound(act, a, effect);
        return victims;
    }
    battle_state_t* battle = a.state ? a.state : state;
    const int32_t dir = a.dir;
    const int32_t s = fld_detail::le_i32(effect + 32);
    stratum::grid_point d = stratum::direction_offset(dir);
    if (s < 0)
        d = {-d.x, -d.y};
    const int64_t n = s < 0 ? -int64_t(s) : int64_t(s);
    const bool is_player = dynamic_cast<const unit::player_unit_t*>(&a) != nullptr;
    const int32_t w = a.area.high.x - a.area.low.x, h = a.area.high.y - a.area.low.y;
    stratum::grid_point cell = a.area.low;
    for (int64_t k = 0; k < n; ++k) {
        const stratum::grid_point next = walk_t_plus(cell, d);
        if ((act && walk_t_inside(act->creation_area, next)) || !can_stand_at(a, is_player ? 1 : 0, next))
            break;
        cell = next;
        if (battle && trail_sink())
            trail_sink()(*battle, {next, {next.x + w, next.y + h}});
    }
    if (cell == a.area.low)
        return victims;
    walk_t_place(a, cell);
    if (act) {
        act->user.area_now = a.area;
        if (fld_detail::le_i32(effect + 36) != 0)
            act->suborders.push_back(dash_of(a, dir, cell, (a.ally_flags() & 0x01) != 0));
    }
    move_holder_in_act(act, nullptr, a);
    if (is_player && battle)
        push_valets_aside(*battle, act, a, d);
    return victims;
}

} // namespace quillon::battle::logic
