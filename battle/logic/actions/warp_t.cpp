#include "battle/logic/actions/warp_t.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/Presenters.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/controllers.h"
#include "battle/state/dungeon_roles.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/stratum/grid_distance.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/spiral.h"
#include "battle/logic/unit_placement.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"
#include "data/ConditionMaps.h"
#include "qlib/qdlFLD.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;
using stratum::grid_rect;

constexpr int32_t warp_t_hug_condition = 0x24000007;
constexpr int32_t text_warped = 150, text_slipped = 214, text_vanished = 131, text_whisked = 132;
constexpr int32_t teleport_row_type = 4;

warp_services_t& services() {
    static warp_services_t s;
    return s;
}

grid_rect warp_t_at(const grid_rect& area, grid_point low) {
    return {low, {low.x + (area.high.x - area.low.x), low.y + (area.high.y - area.low.y)}};
}

bool warp_t_living(const unit::unit_t& u) {
    return u.life() >= 1.0;
}

// The 8-way step distance from a cell to a unit's area.
int32_t distance_to(grid_point cell, const grid_rect& area) {
    if (area.high.x - area.low.x <= 1 && area.high.y - area.low.y <= 1)
        return stratum::cell_distance(cell.x, cell.y, area.low.x, area.low.y);
    return stratum::chebyshev_to_rect(cell.x, cell.y, area);
}

bool enterable(battle_state_t& state, const entry_test_t& test, grid_point cell) {
    return can_enter_cell(state, cell, test.row_id, test.size, test.mode, test.avoid_exits, test.predicate);
}

// The cells around the candidates, radius 1 to 3, that the unit may enter; the unit's own cell only when
// nothing else is found and it was met on the way.
std::vector<grid_point> ring_search(battle_state_t& state, const entry_test_t& test,
                                    const std::vector<grid_point>& around, grid_point own) {
    std::set<std::pair<int32_t, int32_t>> visited;
    bool own_seen = false;
    for (int32_t r = 1; r <= 3; ++r) {
        std::vector<grid_point> found;
        for (const grid_point& c : around)
            for (int32_t y = c.y - r; y <= c.y + r; ++y)
                for (int32_t x = c.x - r; x <= c.x + r; ++x) {
                    if (!visited.insert({x, y}).second)
                        continue;
                    if (enterable(state, test, {x, y}))
                        found.push_back({x, y});
                    else if (grid_point{x, y} == own)
                        own_seen = true;
                }
        if (!found.empty()) {
            std::sort(found.begin(), found.end(), [](const grid_point& a, const grid_point& b) {
                return a.y != b.y ? a.y < b.y : a.x < b.x;
            });
            found.erase(std::unique(found.begin(), found.end()), found.end());
            return found;
        }
    }
    if (own_seen)
        return {own};
    return {};
}

// Units lifted off the grid while the candidate cells are tested; they get their cells back on every exit.
class lifted_party_t {
  public:
    ~lifted_party_t() {
        for (auto& [unit, area] : lifted)
            unit->area = area;
    }
    void lift(const std::shared_ptr<unit::unit_t>& unit) {
        if (!unit || lifted.count(unit))
            return;
        lifted.emplace(unit, unit->area);
        unit->area = warp_t_at(unit->area, {-1, -1});
    }
    std::map<std::shared_ptr<unit::unit_t>, grid_rect> lifted;
};

const char16_t* warp_t_side_colour(const unit::unit_t& unit) {
    if (unit.ally_flags() != 0)
        return u"[80ffff]";
    if (unit.enemy_flags() != 0)
        return u"[ff8000]";
    return u"[]";
}

} // namespace

warp_t::~warp_t() = default;

void set_warp_services_for_testing(warp_services_t s) {
    services() = std::move(s);
}
QUILLON_HOOK("battle", "set_warp_services_for_testing", services().special_object || services().free_cell,
             services() = warp_services_t());

std::optional<grid_point> default_free_cell(battle_state_t& state, unit::unit_t& unit,
                                            const grid_rect& rect) {
    std::vector<grid_point> cells;
    for (int32_t y = rect.low.y; y < rect.high.y; ++y)
        for (int32_t x = rect.low.x; x < rect.high.x; ++x)
            if (is_free_cell(state, unit, {x, y}))
                cells.push_back({x, y});
    if (cells.empty())
        return std::nullopt;
    return cells[Xorshift::uniform_below(state.rng_reloc, uint32_t(cells.size()))];
}

std::optional<grid_point> special_trap_cell(const battle_state_t& state) {
    for (const auto& entry : state.lowers.entries)
        if (const auto* trap = dynamic_cast<const unit::ltrap_t*>(entry.second.get()))
            switch (uint32_t(trap->no)) {
            case 0x80000001u: // the way on
            case 0x80000002u: // the skip
            case 0x80000003u: // the exits
            case 0x80000005u:
            case 0x80000007u: // the retreat
                return trap->position();
            default:
                break;
            }
    return std::nullopt;
}

std::vector<grid_point> prefer_far_cells(std::vector<grid_point> cells, const grid_rect& area) {
    for (int32_t limit : {6, 3}) {
        std::vector<grid_point> far;
        for (const grid_point& c : cells)
            if (distance_to(c, area) > limit)
                far.push_back(c);
        if (!far.empty())
            return far;
    }
    return cells;
}

bool end_hug_of(act::action_t* act, const std::shared_ptr<unit::unit_t>& unit) {
    if (!unit)
        return false;
    const data::condition_change_t change =
        data::remove_conditions_of_source(unit->conditions_mutable(), warp_t_hug_condition);
    if (change.changed && act)
        present_condition_change(*act, *unit, change.before, data::condition_ids_sorted(unit->conditions()),
                                 {}, -1);
    return true;
}

bool warp_t::before_compute(fighters_t& fighters) {
    const bool party = std::any_of(fighters.begin(), fighters.end(), [](const fighter_t* f) {
        return f && f->unit_ptr && f->unit_ptr->ally_flags() != 0;
    });
    if (party && state) {
        std::set<std::shared_ptr<unit::unit_t>> living_set;
        std::map<const unit::unit_t*, int32_t> order;
        int32_t next = 1;
        if (std::shared_ptr<unit::player_unit_t> player = state->player()) {
            if (warp_t_living(*player))
                living_set.insert(player);
            order.emplace(player.get(), next++);
        }
        unit::walk_registry(state->object_registry, [&](std::shared_ptr<unit::object_t>& object) {
            auto u = std::dynamic_pointer_cast<unit::unit_t>(object);
            if (!u)
                return false;
            if (warp_t_living(*u))
                living_set.insert(u);
            if (order.emplace(u.get(), next).second)
                ++next;
            return false;
        });
        for (const fighter_t* f : fighters)
            if (f && f->unit)
                living_set.erase(f->unit);
        for (const std::shared_ptr<unit::unit_t>& u : living_set) {
            made.push_back(std::make_unique<fighter_t>(u));
            fighters.push_back(made.back().get());
        }
        const auto rank = [&order](const fighter_t* f) {
            auto it = f && f->unit_ptr ? order.find(f->unit_ptr) : order.end();
            return it == order.end() ? INT32_MAX : it->second;
        };
        std::stable_sort(fighters.begin(), fighters.end(),
                         [&rank](const fighter_t* a, const fighter_t* b) { return rank(a) < rank(b); });
    }
    return std::any_of(fighters.begin(), fighters.end(),
                       [](const fighter_t* f) { return f && f->unit_ptr && warp_t_living(*f->unit_ptr); });
}

bool warp_t::apply(act::subject_t& subject, fighter_t& target) {
    unit::unit_t* tu = target.unit_ptr;
    if (!tu || !warp_t_living(*tu) || target.moved || !state || !effect)
        return false;
    // Traps under the player stay quiet when it comes back.
    if (tu->ally_flags() & 0x01)
        if (std::shared_ptr<pc_t> pc = tu->get_pc())
            for (const auto& object : state->lowers.collect_in_rect(tu->area))
                if (dynamic_cast<unit::ltrap_t*>(object.get()))
                    pc->passed_traps.insert(object->id);

    std::shared_ptr<unit::player_unit_t> player = state->player();
    // A party member arrives next to the member warped before it.
    if (tu->ally_flags() != 0 && act) {
        auto self = std::find_if(act->subjects.begin(), act->subjects.end(),
                                 [&](const act::subject_t& s) { return s.id == tu->id; });
        if (self != act->subjects.end()) {
            const int32_t direction = tu->dir >= 0 && tu->dir < 8 ? (tu->dir + 4) % 8 : 8;
            std::optional<grid_point> goal;
            if (player && stratum::cell_index(player->area.low) != -1)
                goal = player->area.low;
            for (auto it = std::make_reverse_iterator(self); it != act->subjects.rend(); ++it) {
                if ((it->group & 0xFF) == 0)
                    continue;
                auto found = state->units.find(it->id);
                if (found == state->units.end() || !found->second)
                    continue;
                const free_cell_t cell =
                    best_spiral_cell(*tu, found->second->area.low, direction, 0, goal ? &*goal : nullptr);
                if (!cell.found)
                    continue;
                move_to(subject, target, {cell.x, cell.y});
                return true;
            }
        }
    }

    std::vector<grid_point> candidates;
    const int32_t mode = fld_detail::le_i32(effect + 36);
    if (mode == 1) {
        const std::optional<grid_point> cell =
            services().special_object ? services().special_object(*state) : special_trap_cell(*state);
        if (cell)
            candidates.push_back(*cell);
    } else if (mode == 2) {
        for (const auto& entry : state->lowers.entries) {
            const unit::lower_t* object = entry.second.get();
            if (dynamic_cast<const unit::ltrap_t*>(object) && object->row_kind() == teleport_row_type)
                candidates.push_back(object->position());
        }
    }
    if (candidates.size() > 1)
        candidates = prefer_far_cells(std::move(candidates), tu->area);

    const grid_point own = tu->area.low;
    {
        lifted_party_t party;
        if (tu->ally_flags() & 0x01) {
            unit::for_each_registered_unit(state->object_registry, [&](unit::unit_t& u) {
                party.lift(std::static_pointer_cast<unit::unit_t>(u.shared_object()));
                return false;
            });
            party.lift(unit::holder_of_held(*tu));
        }
        const entry_test_t test = entry_test_of(*tu);
        std::vector<grid_point> kept;
        for (const grid_point& c : candidates)
            if (c == own || enterable(*state, test, c))
                kept.push_back(c);
        if (kept.empty() && !candidates.empty())
            kept = ring_search(*state, test, candidates, own);
        candidates = std::move(kept);
    }

    grid_point destination = own;
    if (candidates.empty()) {
        const grid_rect& a = tu->area;
        const grid_rect widened{{a.low.x - 3, a.low.y - 3}, {a.high.x + 3, a.high.y + 3}};
        const auto& free_cell = services().free_cell;
        std::optional<grid_point> cell =
            free_cell ? free_cell(*state, *tu, widened) : default_free_cell(*state, *tu, widened);
        if (!cell)
            cell = free_cell ? free_cell(*state, *tu, a) : default_free_cell(*state, *tu, a);
        if (cell)
            destination = *cell;
    } else if (candidates.size() == 1) {
        destination = candidates.front();
    } else {
        // The stream's output is its new state shifted right by one.
        destination = candidates[size_t(effect_stream(warp_seed).next() % uint32_t(candidates.size()))];
    }
    move_to(subject, target, destination);

    if (act) {
        const bool self_warp = actor && actor->unit_ptr == tu;
        const int32_t kind = fld_detail::le_i32(effect + 32);
        const bool quiet = (effect[85] & 0x02) != 0;
        btText::message_t line;
        if (self_warp && !quiet && kind == 2) {
            line = btText::expand(text_warped);
            unit::unit_name_with_color(line, *tu);
        } else if (self_warp && !quiet && kind == 3) {
            line = btText::expand(text_slipped);
            unit::unit_name_with_color(line, *tu);
        } else if (self_warp && tu->enemy_flags() != 0) {
            line = btText::expand(text_vanished);
            unit::unit_name_with_color(line, *tu);
        } else {
            line = btText::expand(text_whisked);
            line.put_unit_coloured(tu->current_row_id(), warp_t_side_colour(*tu));
        }
        if (!line.text.empty())
            push_show_log3(*act, text_t(line.text.c_str(), int32_t(line.text.size())));
    }
    return true;
}

void warp_t::move_to(act::subject_t& subject, fighter_t& target, grid_point cell) {
    unit::unit_t* tu = target.unit_ptr;
    if (!tu)
        return;
    if (std::shared_ptr<unit::unit_t> held = unit::chained_object(*tu))
        end_hug_of(act, held);
    else
        end_hug_of(act, unit::holder_of_held(*tu));
    if (tu->area.low == cell && (tu->ally_flags() & 0x01) && state)
        state->control.last_cell = -1;
    else
        tu->area = warp_t_at(tu->area, cell);
    target.moved = true;
    subject.area_now = tu->area;
    queue_moved_unit(target.unit);
    if (tu->hug)
        move_holder_in_act(act, &subject, *tu);
    if (tu->enemy_flags() != 0 && act) {
        auto handle = std::make_shared<int32_t>(0);
        auto hide = std::make_unique<act::hide_marker_t>();
        hide->unit = tu->id;
        hide->handle = handle;
        act->suborders.push_back(std::move(hide));
        act->suborders.push_back(std::make_unique<act::discard_object_t<6>>(handle));
    }
    if (request && request->item && effect && fld_detail::le_i32(effect + 32) == 1)
        subject.values.push_back(13);
}

bool warp_usage_test(const unit::unit_t& actor, const unit::unit_t& candidate) {
    if (candidate.row_flag_2())
        return false;
    battle_state_t* state = actor.state;
    std::shared_ptr<unit::player_unit_t> player = state ? state->player() : nullptr;
    const bool actor_party = actor.ally_flags() != 0, candidate_party = candidate.ally_flags() != 0;
    if (actor_party != candidate_party) {
        if (!actor_party)
            return true;
        if (state && unit::for_each_registered_unit(state->object_registry, [](unit::unit_t& u) {
                return u.has_condition(0x24000012) || u.has_condition(0x24000021);
            }))
            return false;
        if (!player || player->is_in_pinch())
            return true;
        for (const auto& [id, entry] : player->conditions())
            if (entry.condition_row && (entry.condition_row[0x33] & 0x80))
                return false;
        return true;
    }
    if (candidate.is_in_pinch())
        return true;
    if (!((actor.ally_flags() & 0x02) && (candidate.ally_flags() & 0x02)))
        return false;
    return player && player->is_in_pinch();
}

int32_t warp_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                        int32_t flag) {
    (void)effect, (void)flag;
    return warp_usage_test(actor, candidate) ? 0 : 2;
}

} // namespace quillon::battle::logic
