#include "battle/logic/actions/summon_calls.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/controllers.h"
#include "battle/state/dungeon_roles.h"
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/markers.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/order_makers_effects.h"
#include "battle/logic/placement.h"
#include "battle/logic/spiral.h"
#include "battle/logic/unit_division.h"
#include "battle/logic/view_presenters.h"
#include "battle/logic/weighted_pick.h"
#include "battle/state/btRowFields.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "data/ParamSets.h"
#include "data/SectionPrimitives.h"
#include "qlib/Random.h"
#include "qlib/btConfig.h"
#include "qlib/qdlFLD.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_called = 89;

std::optional<summon_services_t>& testing_services() {
    static std::optional<summon_services_t> s;
    return s;
}

bool summon_calls_blocks_like_object(const unit::unit_t& u) {
    const uint8_t* row = u.current_row();
    return row && (row[70] & 0x02);
}

bool summon_calls_living(const unit::unit_t& u) {
    return u.life() >= 1.0;
}

std::shared_ptr<ai_t> summon_calls_controller_of(const unit::unit_t* u) {
    auto* npc = dynamic_cast<unit::npc_unit_t*>(const_cast<unit::unit_t*>(u));
    return npc ? npc->get_ai() : nullptr;
}

// A repeatable draw from the actor controller's third stream: a copy, the stored stream one step on.
Xorshift::xorshift_t<64> call_copy(ai_t& ai) {
    Xorshift::xorshift_t<64> copy = ai.call_stream();
    ai.call_stream().next();
    return copy;
}

entry_test_t row_entry_test(const info::unitinf_t& row) {
    entry_test_t test;
    test.row_id = row.id();
    test.size = row.i32(16);
    test.mode = row.type();
    return test;
}

std::optional<stratum::grid_point> spiral_cell_for(battle_state_t& state, const info::unitinf_t& row,
                                                   stratum::grid_point start, int32_t direction) {
    const free_cell_t found = best_spiral_cell(state, start, direction, row_entry_test(row), 0, nullptr);
    if (!found.found)
        return std::nullopt;
    return stratum::grid_point{found.x, found.y};
}

// The current floor's level (0 before a floor is laid out).
int32_t floor_level(const battle_state_t& state) {
    return state.stage_record ? (*state.stage_record)[2] : 0;
}

void log_called(act::action_t& act, bool presented) {
    if (!presented)
        return;
    const btText::message_t line = btText::expand(text_called);
    if (!line.text.empty())
        push_show_log4(act, text_t(line.text.c_str(), int32_t(line.text.size())));
}

// Up to 2n + 10 unit ids drawn by `draw`, keeping the rows that exist, until n rows are held.
template <class Draw> std::vector<info::unitinf_t> draw_rows(int32_t n, Draw&& draw) {
    std::vector<info::unitinf_t> rows;
    for (int64_t k = 0; k < 2 * int64_t(n) + 10 && int64_t(rows.size()) < n; ++k)
        if (std::optional<info::unitinf_t> row = info::unit_row(draw(k)))
            rows.push_back(*row);
    return rows;
}

weighted_table_t table_of(const info::drop_candidates_t& candidates) {
    weighted_table_t table;
    for (const info::drop_candidate_t& c : candidates.entries)
        table.push_back({c.weight, c.id});
    return table;
}

// The number of stages of a parameter set's "deliverable" array.
size_t deliverable_stages(const data::tagged_value_t& set) {
    return data::find_array(set, "deliverable").remaining();
}

// Cells sorted by row, then column (stable), keeping the first of equal entries.
struct facing_cell_t {
    stratum::grid_point cell;
    int32_t facing;
};

float wrap_signed(float d) {
    constexpr float two_pi = 6.2831855f;
    constexpr float pi = std::numbers::pi_v<float>;
    d = std::fmod(d + pi, two_pi);
    if (d < 0.0f)
        d += two_pi;
    return d - pi;
}

} // namespace

void set_summon_services_for_testing(std::optional<summon_services_t> services) {
    testing_services() = std::move(services);
}
QUILLON_HOOK("battle", "set_summon_services_for_testing", testing_services().has_value(),
             testing_services().reset());

std::vector<std::shared_ptr<unit::unit_t>> summon_call_group(battle_state_t& state,
                                                             const stratum::grid_rect& area, int32_t facing,
                                                             int32_t count, float spread) {
    if (const std::optional<summon_services_t>& t = testing_services())
        return t->call_group ? t->call_group(state, area, facing, count, spread)
                             : std::vector<std::shared_ptr<unit::unit_t>>{};
    return spawn_enemies(state, area.low, facing, count, true, spread);
}

int32_t summon_floor_unit(battle_state_t& state) {
    if (const std::optional<summon_services_t>& t = testing_services())
        return t->draw_floor_unit ? t->draw_floor_unit(state) : 0;
    return races(state).pick(0);
}

std::vector<stratum::grid_no> summon_free_cells(battle_state_t& state) {
    if (const std::optional<summon_services_t>& t = testing_services())
        return t->free_cells ? t->free_cells(state) : std::vector<stratum::grid_no>{};
    return placement_area(state, 0, false, false, true, nullptr);
}

std::shared_ptr<unit::unit_t> summon_enemy(battle_state_t& state, const uint8_t* row,
                                           stratum::grid_point cell, int32_t facing, int32_t level) {
    spawn_request_t request;
    request.row = row;
    request.cell = cell;
    request.facing = facing;
    request.level = level;
    request.no_actor = true;
    request.level_rule = 1;
    return spawn_unit(state, request);
}

bool base_call_t::may_call(const act::subject_t& subject, const fighter_t& target) const {
    return subject.count_a >= 2 && target.unit_ptr && summon_calls_living(*target.unit_ptr) &&
           !summon_calls_blocks_like_object(*target.unit_ptr);
}

// ---- presentation ----

namespace {

// The player's view of units that just appeared, recomputed one newcomer at a time over the markers shown
// now: a newcomer the player does not see gets a view token, whose hide entry (taken out of the view) keeps
// the new actor hidden while the token lives. The rest of the view (the marker set, anything to let go of)
// is presented in the act record. Nothing without the player's marker object.
std::map<int32_t, std::weak_ptr<const void>>
refresh_markers_for(act::action_t& act, const std::vector<std::shared_ptr<unit::unit_t>>& units) {
    std::map<int32_t, std::weak_ptr<const void>> hidden;
    if (!act.state)
        return hidden;
    const std::shared_ptr<unit::player_unit_t> player = act.state->player();
    const std::shared_ptr<pc_t> pc = player ? player->get_pc() : nullptr;
    if (!pc || !pc->marker)
        return hidden;
    pending_view_t view;
    view.previous = &pc->shown_markers;
    view.marker_mode = &pc->marker_mode;
    // The recomputation adds to the markers shown, never replaces them with the newcomers alone.
    view.markers = pc->shown_markers;
    const int32_t margin = perception_of(*player).margin;
    const int32_t mode = enemy_reveal_mode();
    for (const std::shared_ptr<unit::unit_t>& u : units) {
        if (!u)
            continue;
        update_marker_of(view, *player, margin, *u, mode);
        const auto entry =
            std::find_if(view.hides.begin(), view.hides.end(), [&](const pending_view_t::hide_t& h) {
                return h.unit == u->id && !h.holder.expired();
            });
        if (entry == view.hides.end())
            continue;
        hidden.emplace(u->id, entry->holder);
        view.hides.erase(entry);
    }
    flush_pending_view_in_action(act, view, 0, pc->marker_mode, false);
    return hidden;
}

} // namespace

bool present_new_units(act::action_t& act, const std::vector<std::shared_ptr<unit::unit_t>>& units,
                       bool keep_turn_flags, int32_t kind, bool visible, std::shared_ptr<void> group) {
    if (units.empty())
        return false;
    const std::map<int32_t, std::weak_ptr<const void>> hidden = refresh_markers_for(act, units);
    for (const std::shared_ptr<unit::unit_t>& u : units) {
        if (!u)
            continue;
        if (std::shared_ptr<ai_t> ai = summon_calls_controller_of(u.get())) {
            if (!keep_turn_flags)
                for (size_t flag = 0; flag < 4; ++flag)
                    ai->turn_flags[flag] = true;
            ai->turn_flags[7] = true;
        }
        const auto unseen = hidden.find(u->id);
        std::vector<act::aura_value_t> auras;
        for (const unit::modifier_t& m : u->passive_95_modifiers())
            auras.push_back({m.value, m.first, m.second});
        std::unique_ptr<act::add_actor_t> entry =
            make_add_actor(*u, u->life(), u->max_life(), u->passive_condition_ids(), std::move(auras),
                           unseen != hidden.end() ? 4 : kind, visible, group);
        if (unseen != hidden.end())
            entry->hide_holder = unseen->second;
        act.suborders.push_back(std::move(entry));
        if (!act.preload_list)
            act.preload_list = std::make_unique<std::vector<int32_t>>();
        act.preload_list->push_back(u->current_row_id());
        queue_moved_unit(u);
    }
    return true;
}

// ---- calls ----

bool call_t::apply(act::subject_t& subject, fighter_t& target) {
    if (!may_call(subject, target) || !state || !act)
        return false;
    const std::vector<std::shared_ptr<unit::unit_t>> called = summon_call_group(
        *state, target.unit_ptr->area, target.unit_ptr->dir, row_int(effect, 0x20), row_real(effect, 0x34));
    log_called(*act, present_new_units(*act, called, row_int(effect, 0x24) != 0, 1, true, {}));
    if (request && request->item)
        subject.values.push_back(13);
    return true;
}

bool e_summon_t::apply(act::subject_t& subject, fighter_t& target) {
    if (!may_call(subject, target) || !state || !act || !actor || !actor->unit)
        return false;
    // The actor's controller keeps the stage and the stream; a player has neither and summons nothing.
    const std::shared_ptr<ai_t> ai = summon_calls_controller_of(actor->unit.get());
    if (!ai)
        return false;
    const int32_t u = row_int(effect, 0x20);
    const int32_t n = row_int(effect, 0x28);
    std::vector<info::unitinf_t> rows;
    if (u > 0) {
        if (std::optional<info::unitinf_t> row = info::unit_row(u))
            rows.assign(size_t(std::max(n, 0)), *row);
    } else if (u == -1 || u == -2) {
        const data::tagged_value_t& set = data::btparam_entry(row_int(effect, 0));
        Xorshift::xorshift_t<64> copy = call_copy(*ai);
        if (u == -1) {
            const info::drop_candidates_t stage = data::deliverable_candidates(set, ai->summon_counter, true);
            if (!stage.entries.empty()) {
                const weighted_table_t table = table_of(stage);
                rows = draw_rows(n, [&](int64_t) {
                    const int32_t* id = pick_weighted_canonical(copy, table, stage.total);
                    return id ? *id : 0;
                });
            }
        } else if (deliverable_stages(set) > 0) {
            rows = draw_rows(n, [&](int64_t k) {
                const info::drop_candidates_t stage = data::deliverable_candidates(set, uint32_t(k), true);
                const weighted_table_t table = table_of(stage);
                const int32_t* id = pick_weighted_canonical(copy, table, stage.total);
                return id ? *id : 0;
            });
        }
    } else {
        rows = draw_rows(n, [&](int64_t) { return summon_floor_unit(*state); });
    }
    ++ai->summon_counter;
    if (rows.empty())
        return false;

    // Anchors: the player, then the party members still on the floor.
    std::vector<std::shared_ptr<unit::unit_t>> anchors;
    if (std::shared_ptr<unit::player_unit_t> player = state->player())
        anchors.push_back(player);
    unit::walk_registry(state->object_registry, [&](std::shared_ptr<unit::object_t>& object) {
        if (auto member = std::dynamic_pointer_cast<unit::unit_t>(object))
            anchors.push_back(member);
        return false;
    });

    const int32_t d = row_int(effect, 0x30);
    std::vector<facing_cell_t> cells;
    for (const std::shared_ptr<unit::unit_t>& anchor : anchors) {
        const stratum::grid_point o = anchor->area.low;
        for (int32_t k = 0; k < 8; ++k) {
            const stratum::grid_point step = stratum::direction_offset(k);
            for (const int32_t r : {d, d + 1})
                cells.push_back({{o.x + step.x * r, o.y + step.y * r}, (k + 4) % 8});
        }
    }
    std::stable_sort(cells.begin(), cells.end(), [](const facing_cell_t& a, const facing_cell_t& b) {
        return row_order_less(a.cell, b.cell);
    });
    std::vector<facing_cell_t> candidates;
    const info::unitinf_t& first = rows.front();
    for (size_t i = 0; i < cells.size(); ++i) {
        bool repeated = false;
        for (size_t j = i; j-- > 0 && cells[j].cell == cells[i].cell;)
            repeated = repeated || cells[j].facing == cells[i].facing;
        if (!repeated &&
            can_enter_cell(*state, cells[i].cell, first.id(), first.i32(16), first.type(), false))
            candidates.push_back(cells[i]);
    }
    if (candidates.empty()) {
        // Nobody to stand beside: the units come out of the actor, facing the first anchor that gives a
        // direction.
        const stratum::float_point centre = stratum::cell_center(actor->unit->area);
        int32_t facing = 4;
        for (const std::shared_ptr<unit::unit_t>& anchor : anchors) {
            const stratum::float_point c = stratum::cell_center(anchor->area);
            const int32_t dir = dir8_from_vector({c.x - centre.x, c.y - centre.y});
            if (dir != -1) {
                facing = dir;
                break;
            }
        }
        const stratum::grid_rect& own = actor->unit->area;
        for (int32_t y = own.low.y; y < own.high.y; ++y)
            for (int32_t x = own.low.x; x < own.high.x; ++x)
                candidates.push_back({{x, y}, facing});
        if (candidates.empty())
            return false;
    }
    Xorshift::xorshift_t<32>& placement = effect_stream(placement_seed);
    Xorshift::shuffle31(candidates.begin(), candidates.end(), placement);
    while (candidates.size() < rows.size()) {
        std::vector<facing_cell_t> again = candidates;
        Xorshift::shuffle31(again.begin(), again.end(), placement);
        candidates.insert(candidates.end(), again.begin(), again.end());
    }

    int32_t level = row_int(effect, 0x24);
    if (level <= 0)
        level += floor_level(*state);
    const double scaled = round_half_even(double(level) * double(row_real(effect, 0x34)));
    level = int32_t(std::clamp(scaled, 1.0, 99.0));

    std::vector<std::shared_ptr<unit::unit_t>> made;
    for (size_t i = 0; i < rows.size(); ++i) {
        const facing_cell_t& c = candidates[i];
        if (std::optional<stratum::grid_point> cell = spiral_cell_for(*state, rows[i], c.cell, c.facing))
            if (std::shared_ptr<unit::unit_t> unit =
                    summon_enemy(*state, rows[i].data(), *cell, c.facing, level))
                made.push_back(std::move(unit));
    }
    log_called(*act, present_new_units(*act, made, false, 1, true, {}));
    return true;
}

bool y_summon_t::apply(act::subject_t& subject, fighter_t& target) {
    if (!may_call(subject, target) || !state || !act || !actor || !actor->unit)
        return false;
    const std::shared_ptr<ai_t> ai = summon_calls_controller_of(actor->unit.get());
    if (!ai)
        return false;
    count_ring_summon();
    unit::unit_t& self = *actor->unit;
    const int32_t n = row_int(effect, 0x20);

    std::vector<info::unitinf_t> rows;
    const int32_t m = std::min(row_int(effect, 0x24), 16);
    if (m > 0)
        if (std::optional<info::floorinf_t> header = info::floor_row(INT32_MIN))
            for (int32_t k = 0; k < m; ++k)
                if (std::optional<info::unitinf_t> row =
                        info::unit_row(int32_t(fld_detail::le_f32(header->data() + 0x5c + 4 * k))))
                    rows.push_back(*row);
    if (rows.empty())
        rows = draw_rows(n, [&](int64_t) { return summon_floor_unit(*state); });

    // The ring round the actor, straight ahead first; of two cells as far round on either side, the one on
    // the negative side first.
    const stratum::float_point centre = stratum::cell_center(self.area);
    const float facing_angle = uint32_t(self.dir) > 7 ? std::numeric_limits<float>::quiet_NaN()
                                                      : float(self.dir) * 6.2831855f / 8.0f;
    std::map<float, facing_cell_t> keyed;
    for (int32_t y = self.area.low.y - 1; y < self.area.high.y + 1; ++y)
        for (int32_t x = self.area.low.x - 1; x < self.area.high.x + 1; ++x) {
            if (x >= self.area.low.x && x < self.area.high.x && y >= self.area.low.y && y < self.area.high.y)
                continue;
            const float a =
                std::atan2(float(y) - centre.y, float(x) - centre.x) + std::numbers::pi_v<float> / 2;
            const float diff = wrap_signed(a - facing_angle);
            const float key = diff >= 0.0f
                                  ? std::nextafter(std::fabs(diff), std::numeric_limits<float>::infinity())
                                  : std::nextafter(std::fabs(diff), -std::numeric_limits<float>::infinity());
            keyed.emplace(key, facing_cell_t{{x, y}, stratum::dir8_from_angle(a)});
        }
    std::vector<facing_cell_t> ring_order;
    for (const auto& [key, cell] : keyed)
        ring_order.push_back(cell);

    int32_t level = self.level();
    if (state->difficulty.data())
        level -= info::step_value_for(floor_level(*state),
                                      state->difficulty.step_table((self.type & 0x200) ? 1 : 0), 0);
    if (self.type & 0xC00) {
        const btConfig::entry_t* entry = btConfig::at(119);
        level -= entry ? entry->as_int(0) : 0;
    }
    level = std::max(level, 1);

    std::vector<info::conditioninf_t> conditions;
    for (const size_t at : {size_t(0x2c), size_t(0x30)}) {
        const int32_t id = row_int(effect, at);
        if (id != 0 && id != INT32_MIN)
            if (std::optional<info::conditioninf_t> row = info::condition_row(id))
                conditions.push_back(*row);
    }

    Xorshift::xorshift_t<64> copy = call_copy(*ai);
    std::vector<info::unitinf_t> shuffled = rows;
    Xorshift::shuffle(shuffled.begin(), shuffled.end(), copy);
    std::vector<facing_cell_t> ring = ring_order;
    std::vector<std::shared_ptr<unit::unit_t>> made;
    for (int32_t i = 0; i < n && !rows.empty() && !ring_order.empty(); ++i) {
        if (shuffled.empty()) {
            shuffled = rows;
            Xorshift::shuffle(shuffled.begin(), shuffled.end(), copy);
        }
        if (ring.empty())
            ring = ring_order;
        const info::unitinf_t row = shuffled.back();
        shuffled.pop_back();
        const facing_cell_t spot = ring.front();
        ring.erase(ring.begin());
        const int32_t search = uint32_t(self.dir) > 7 ? -1 : (spot.facing + self.dir) % 8;
        const std::optional<stratum::grid_point> cell = spiral_cell_for(*state, row, spot.cell, search);
        if (!cell)
            continue;
        const stratum::float_point at = stratum::cell_center(stratum::cell_rect(*cell));
        const int32_t facing = dir8_from_vector({at.x - centre.x, at.y - centre.y});
        std::shared_ptr<unit::unit_t> unit = summon_enemy(*state, row.data(), *cell, facing, level);
        if (!unit)
            continue;
        for (const info::conditioninf_t& condition : conditions)
            add_condition_to_unit(*unit, condition.data(), 0, row_int(effect, 0x28), 0, unit.get());
        subject_of(*unit).count_a = 2;
        made.push_back(std::move(unit));
    }
    log_called(*act, present_new_units(*act, made, true, 2, true, {}));
    return true;
}

bool z_summon_t::apply(act::subject_t& subject, fighter_t& target) {
    if (!may_call(subject, target) || !state || !act || !actor || !actor->unit)
        return false;
    const int32_t wanted = row_int(effect, 0x24) - living_enemy_count(*state);
    if (wanted < 1)
        return false;
    const std::optional<info::unitinf_t> row = info::unit_row(row_int(effect, 0x20));
    if (!row)
        return false;
    const std::shared_ptr<ai_t> ai = summon_calls_controller_of(actor->unit.get());
    if (!ai)
        return false;
    const int32_t level = target.unit_ptr->level();

    std::vector<stratum::grid_point> near_party, near_bosses;
    for (const auto& [id, u] : state->units) {
        (void)id;
        if (!u || summon_calls_blocks_like_object(*u) || !summon_calls_living(*u))
            continue;
        if (u->ally_flags() != 0)
            add_area_margin_cells(near_party, *u);
        if (u->type & 0x200)
            add_area_margin_cells(near_bosses, *u);
    }
    sort_unique_cells(near_party);
    sort_unique_cells(near_bosses);
    near_bosses.erase(std::remove_if(near_bosses.begin(), near_bosses.end(),
                                     [&](stratum::grid_point p) {
                                         return std::binary_search(near_party.begin(), near_party.end(), p,
                                                                   row_order_less);
                                     }),
                      near_bosses.end());

    Xorshift::xorshift_t<64> copy = call_copy(*ai);
    Xorshift::shuffle(near_party.begin(), near_party.end(), copy);
    Xorshift::shuffle(near_bosses.begin(), near_bosses.end(), copy);
    // Taken from the end: the cells near the party first.
    std::vector<stratum::grid_point> candidates = near_bosses;
    candidates.insert(candidates.end(), near_party.begin(), near_party.end());

    std::vector<int32_t> facings;
    while (int32_t(facings.size()) < wanted)
        for (int32_t k = 0; k < 8; ++k)
            facings.push_back(k);
    Xorshift::shuffle(facings.begin(), facings.end(), copy);

    std::vector<std::shared_ptr<unit::unit_t>> made;
    for (int32_t i = 0; i < wanted; ++i) {
        while (!candidates.empty()) {
            const stratum::grid_point cell = candidates.back();
            candidates.pop_back();
            if (!can_enter_cell(*state, cell, row->id(), row->i32(16), 1, false))
                continue;
            const int32_t facing = facings.empty() ? actor->unit->dir : facings.back();
            std::shared_ptr<unit::unit_t> unit = summon_enemy(*state, row->data(), cell, facing, level);
            if (!unit)
                continue;
            subject_of(*unit).count_a = 2;
            made.push_back(std::move(unit));
            if (!facings.empty())
                facings.pop_back();
            break;
        }
    }
    log_called(*act, present_new_units(*act, made, true, 5, true, {}));
    return true;
}

// ---- counts and usage rules ----

int32_t living_enemy_count(battle_state_t& state) {
    int32_t n = 0;
    for (const auto& [id, u] : state.units) {
        (void)id;
        if (u && (u->type & 0x100) && !summon_calls_blocks_like_object(*u) && summon_calls_living(*u))
            ++n;
    }
    return n;
}

bool row_order_less(stratum::grid_point a, stratum::grid_point b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

void sort_unique_cells(std::vector<stratum::grid_point>& cells) {
    std::sort(cells.begin(), cells.end(), row_order_less);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

void add_area_margin_cells(std::vector<stratum::grid_point>& cells, const unit::unit_t& unit) {
    const stratum::grid_rect& a = unit.area;
    for (int32_t y = a.low.y - 3; y < a.high.y + 3; ++y)
        for (int32_t x = a.low.x - 3; x < a.high.x + 3; ++x)
            cells.push_back({x, y});
}

int32_t e_summon_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                            int32_t flag) {
    (void)candidate, (void)flag;
    const int32_t limit = row_int(effect, 0x2c);
    if (limit == INT32_MAX || !actor.state)
        return 0;
    int32_t count = 0;
    for (const auto& [id, u] : actor.state->units) {
        (void)id;
        if (u && u->enemy_flags() != 0 && !summon_calls_blocks_like_object(*u) && summon_calls_living(*u))
            ++count;
    }
    return limit < count ? 2 : 0;
}

namespace {

// The usage draw on the actor controller's fourth stream itself.
bool usage_draw(const unit::unit_t& actor, double p) {
    if (!(p > 0.0))
        return false;
    if (p >= 1.0)
        return true;
    const std::shared_ptr<ai_t> ai = summon_calls_controller_of(&actor);
    return ai && Xorshift::bernoulli(ai->call_test_stream(), p);
}

} // namespace

bool y_summon_usage_test(const unit::unit_t& actor, const uint8_t* effect) {
    if (floor_special_mode() || ring_summon_count() >= 1)
        return false;
    if (valet_summoned())
        return true;
    const double m = std::max(1.0, actor.max_life());
    const double r = actor.life_up_to(m) / m;
    double p = 0.0;
    if (r < 0.3333333333)
        p = row_real(effect, 0x38);
    else if (r < 0.6666666666)
        p = row_real(effect, 0x34);
    else
        return false;
    return usage_draw(actor, p);
}

int32_t y_summon_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                            int32_t flag) {
    (void)candidate, (void)flag;
    return y_summon_usage_test(actor, effect) ? 0 : 2;
}

bool z_summon_usage_test(const unit::unit_t& actor, const uint8_t* effect) {
    const int32_t a = actor.state ? living_enemy_count(*actor.state) : 0;
    if (a <= 0)
        return true;
    const int32_t b = row_int(effect, 0x28);
    if (b < a)
        return false;
    const float c = b == 0 ? 1.0f : float(a - b) / float(0 - b);
    const float lo = row_real(effect, 0x34), hi = row_real(effect, 0x38);
    const float p = lo == hi ? lo : (hi - lo) * c + lo;
    return usage_draw(actor, p);
}

int32_t z_summon_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                            int32_t flag) {
    (void)candidate, (void)flag;
    return z_summon_usage_test(actor, effect) ? 0 : 2;
}

} // namespace quillon::battle::logic
