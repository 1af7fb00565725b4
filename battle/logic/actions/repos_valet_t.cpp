#include "battle/logic/actions/repos_valet_t.h"

#include "battle/act/action_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/members.h"
#include "battle/logic/spiral.h"
#include "battle/logic/target_resolution.h"
#include "battle/state/btMembers.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/controllers.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;

constexpr int32_t repos_valet_t_off_grid = INT32_MIN;
constexpr int32_t formation_area = 0x220000F0;
constexpr std::array<int32_t, 8> deferred_order = {0, 6, 2, 5, 3, 7, 1, 4};

int32_t wrap8(int32_t d) {
    return ((d % 8) + 8) % 8;
}

grid_point step_of(int32_t d) {
    return d >= 0 && d < 8 ? stratum::direction_offset(d) : grid_point{0, 0};
}

grid_point repos_valet_t_plus(grid_point a, grid_point b) {
    return {a.x + b.x, a.y + b.y};
}

int32_t repos_valet_t_chebyshev(grid_point a, grid_point b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// An angle folded into [-pi, pi).
float fold(float a) {
    constexpr float pi = std::numbers::pi_v<float>, two_pi = 2.0f * std::numbers::pi_v<float>;
    a = std::fmod(a + pi, two_pi);
    if (a < 0.0f)
        a += two_pi;
    return a - pi;
}

// The bearing of a cell from p, turned so that the facing north is 0; NaN for p itself.
float repos_valet_t_bearing(grid_point p, grid_point c) {
    if (c == p)
        return std::numeric_limits<float>::quiet_NaN();
    return std::atan2(float(c.y - p.y), float(c.x - p.x)) + std::numbers::pi_v<float> / 2.0f;
}

// One valet of the plan: its unit, where it stood, whether it still needs a place and whether it is bound.
struct repos_valet_t_entry_t {
    std::shared_ptr<unit::unit_t> unit;
    int32_t direction = 0;
    grid_point cell{};
    bool pending = false;
    bool chained = false;
};

// Every valet of the plan gets its cell and facing back on every exit.
class restore_t {
  public:
    explicit restore_t(const std::vector<repos_valet_t_entry_t>& entries) : entries_(entries) {}
    ~restore_t() {
        for (const repos_valet_t_entry_t& e : entries_) {
            e.unit->dir = e.direction;
            e.unit->area = {e.cell, {e.cell.x + e.unit->size, e.cell.y + e.unit->size}};
        }
    }
    restore_t(const restore_t&) = delete;
    restore_t& operator=(const restore_t&) = delete;

  private:
    std::vector<repos_valet_t_entry_t> entries_;
};

struct planner_t {
    battle_state_t& battle;
    grid_point p;
    int32_t facing;
    std::vector<repos_valet_t_entry_t> entries;

    void place(repos_valet_t_entry_t& e, grid_point cell, int32_t d) {
        e.unit->area = {cell, {cell.x + e.unit->size, cell.y + e.unit->size}};
        e.unit->dir = wrap8(d);
        e.pending = false;
    }
    void lift(repos_valet_t_entry_t& e) {
        e.unit->area = {{repos_valet_t_off_grid, repos_valet_t_off_grid},
                        {repos_valet_t_off_grid + e.unit->size, repos_valet_t_off_grid + e.unit->size}};
        e.pending = true;
    }
    bool free(grid_point c) const { return is_free_cell(battle, c); }
    // The first free spiral cell 1..99 around a cell, turned by a direction.
    bool spiral_place(repos_valet_t_entry_t& e, grid_point around, int32_t d) {
        for (int32_t j = 1; j <= 99; ++j) {
            const grid_point c = spiral_cell(around, j, wrap8(d));
            if (c != stratum::unset_point && free(c)) {
                place(e, c, d);
                return true;
            }
        }
        return false;
    }
    // The free cell nearest to a (by steps) on the first ring around b that has one.
    bool place_in_nearest_ring(repos_valet_t_entry_t& e, grid_point a, grid_point b) {
        for (int32_t r = 1; r <= 7; ++r) {
            bool found = false;
            grid_point best{};
            int32_t best_d = 0;
            for (int32_t y = b.y - r; y <= b.y + r; ++y)
                for (int32_t x = b.x - r; x <= b.x + r; ++x) {
                    const grid_point c{x, y};
                    if (repos_valet_t_chebyshev(c, b) != r || !free(c))
                        continue;
                    const int32_t d = std::abs(x - a.x) + std::abs(y - a.y);
                    if (!found || d < best_d) {
                        found = true;
                        best = c;
                        best_d = d;
                    }
                }
            if (found) {
                place(e, best, facing);
                return true;
            }
        }
        return false;
    }

    void return_to_remembered() {
        const formation_places_t& remembered = formation_places();
        for (repos_valet_t_entry_t& e : entries)
            if (!e.chained)
                lift(e);
        auto remembered_cell = [&](const repos_valet_t_entry_t& e, grid_point& cell, int32_t& d) {
            const auto it = remembered.find(e.unit->row_id());
            if (it == remembered.end())
                return false;
            d = it->second.second;
            const uint32_t index = it->second.first;
            const uint32_t w = stratum::grid_width;
            if (w == 0 || index >= stratum::grid_cell_count)
                return false;
            cell = {int32_t(index % w), int32_t(index / w)};
            return true;
        };
        for (repos_valet_t_entry_t& e : entries) {
            grid_point c;
            int32_t d;
            if (e.pending && remembered_cell(e, c, d) && free(c))
                place(e, c, d);
        }
        for (repos_valet_t_entry_t& e : entries) {
            grid_point c;
            int32_t d;
            if (e.pending && remembered_cell(e, c, d))
                spiral_place(e, c, d);
        }
        for (repos_valet_t_entry_t& e : entries)
            if (e.pending)
                spiral_place(e, p, facing);
    }

    bool form(const uint8_t* effect) {
        // The range's cells around the player as the engine resolves a use.
        std::array<uint8_t, 88> row{};
        std::memcpy(row.data(), effect, row.size());
        std::memcpy(row.data() + 12, effect + 32, 4);
        const int32_t area = formation_area;
        std::memcpy(row.data() + 16, &area, 4);
        unit::unit_t& player = *battle.player();
        cell_list_t cells =
            resolve_targets_with_key(row.data(), area_key_t::of(area), player, facing, false, false).cells;
        if (cells.empty())
            return false;
        std::stable_sort(entries.begin(), entries.end(),
                         [this](const repos_valet_t_entry_t& a, const repos_valet_t_entry_t& b) {
                             return registry_key_of(battle, *a.unit) < registry_key_of(battle, *b.unit);
                         });
        const bool first_formation = formation_places().empty();
        formation_places_t remembered;
        if (first_formation)
            for_each_registered_unit(battle, [&remembered](unit::unit_t& u) {
                if (u.ally_flags() & 0x02) {
                    const uint32_t index = stratum::cell_index(u.area.low) < 0
                                               ? 0xFFFFFFFFu
                                               : uint32_t(stratum::cell_index(u.area.low));
                    remembered.try_emplace(u.row_id(), index, u.dir);
                }
                return false;
            });

        const bool line = fld_detail::le_i32(effect + 36) != 0;
        std::sort(cells.begin(), cells.end(),
                  [](grid_point a, grid_point b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        const grid_point s = step_of(facing);
        const float facing_angle =
            s == grid_point{0, 0} ? std::numeric_limits<float>::quiet_NaN()
                                  : std::atan2(float(s.y), float(s.x)) + std::numbers::pi_v<float> / 2.0f;
        if (!line) {
            std::stable_sort(cells.begin(), cells.end(), [this](grid_point a, grid_point b) {
                switch (facing) {
                case 0:
                    return a.x < b.x;
                case 1:
                    return a.x != b.x ? a.x < b.x : a.y < b.y;
                case 2:
                    return a.y < b.y;
                case 3:
                    return a.y != b.y ? a.y < b.y : a.x > b.x;
                case 4:
                    return a.x > b.x;
                case 5:
                    return a.x != b.x ? a.x > b.x : a.y > b.y;
                case 6:
                    return a.y > b.y;
                case 7:
                    return a.y != b.y ? a.y > b.y : a.x < b.x;
                default:
                    return false;
                }
            });
        } else {
            std::stable_sort(cells.begin(), cells.end(), [&](grid_point a, grid_point b) {
                return formation_cell_less(p, facing_angle, a, b);
            });
        }
        if (cells.size() > entries.size())
            cells.resize(entries.size());
        else if (cells.size() < entries.size())
            entries.resize(cells.size());
        for (repos_valet_t_entry_t& e : entries)
            if (!e.chained)
                lift(e);

        if (!line) {
            std::stable_sort(cells.begin(), cells.end(), [this](grid_point a, grid_point b) {
                return bearing_from_back(p, facing, a) < bearing_from_back(p, facing, b);
            });
            std::vector<size_t> deferred;
            bool any_pending = false;
            for (size_t i = 0; i < entries.size(); ++i) {
                if (!entries[i].pending)
                    continue;
                any_pending = true;
                if (free(cells[i]))
                    place(entries[i], cells[i], facing);
                else
                    deferred.push_back(i);
            }
            int32_t sign = 1;
            for (size_t i : deferred) {
                if (!entries[i].pending)
                    continue;
                bool found = false;
                grid_point best{};
                for (int32_t k = 0; k < 8; ++k) {
                    const grid_point c = repos_valet_t_plus(
                        cells[i], step_of(wrap8(sign * deferred_order[size_t(k)] + facing)));
                    if (free(c) &&
                        (!found || repos_valet_t_chebyshev(c, p) < repos_valet_t_chebyshev(best, p))) {
                        found = true;
                        best = c;
                    }
                }
                if (found) {
                    place(entries[i], best, facing);
                    sign = -sign;
                }
            }
            if (any_pending) {
                grid_point prev = p;
                for (size_t i = 0; i < entries.size(); ++i) {
                    repos_valet_t_entry_t& e = entries[i];
                    if (e.pending)
                        (void)(place_in_nearest_ring(e, p, prev) || place_in_nearest_ring(e, p, cells[i]) ||
                               place_in_nearest_ring(e, cells[i], p));
                    prev = e.pending ? cells[i] : e.unit->area.low;
                }
            }
        } else {
            grid_point cur = p;
            const double norm = std::sqrt(double(s.x) * s.x + double(s.y) * s.y);
            const std::array<grid_point, 8> around = neighbour_order(facing);
            const std::array<double, 8>& bias = line_bias_table();
            for (repos_valet_t_entry_t& e : entries) {
                bool placed = false;
                if (e.pending) {
                    bool found = false;
                    double best_score = 0.0;
                    grid_point best{};
                    for (size_t k = 0; k < 8; ++k) {
                        const grid_point c = repos_valet_t_plus(cur, around[k]);
                        if (!free(c))
                            continue;
                        const double score =
                            std::abs(double(c.y - p.y) * s.x - double(c.x - p.x) * s.y) / norm + bias[k];
                        if (!found || score < best_score) {
                            found = true;
                            best_score = score;
                            best = c;
                        }
                    }
                    if (found) {
                        place(e, best, facing);
                        cur = best;
                        placed = true;
                    }
                }
                // An off-grid unit is never beside cur; its coordinates are not subtracted.
                const grid_point at = e.unit->area.low;
                if (!placed && at.x != repos_valet_t_off_grid && repos_valet_t_chebyshev(at, cur) <= 1)
                    cur = at;
            }
        }
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].pending)
                spiral_place(entries[i], cells[i], facing);
        if (first_formation && !remembered.empty())
            remember_formation_places(std::move(remembered));
        return true;
    }
};

} // namespace

bool is_free_cell(battle_state_t& battle, stratum::grid_point cell) {
    if (cell.x < 0 || cell.y < 0 || uint32_t(cell.x) >= stratum::grid_width ||
        uint32_t(cell.y) >= stratum::grid_height || !area_passable({cell, {cell.x + 1, cell.y + 1}}))
        return false;
    for (const auto& [id, u] : battle.units)
        if (u && cell.x >= u->area.low.x && cell.x < u->area.high.x && cell.y >= u->area.low.y &&
            cell.y < u->area.high.y)
            return false;
    return true;
}

bool formation_cell_less(stratum::grid_point p, float facing_angle, stratum::grid_point a,
                         stratum::grid_point b) {
    const int32_t da = repos_valet_t_chebyshev(a, p), db = repos_valet_t_chebyshev(b, p);
    if (da != db)
        return da < db;
    const float ba = repos_valet_t_bearing(p, a), bb = repos_valet_t_bearing(p, b);
    constexpr float bucket = std::numbers::pi_v<float> / 12.0f;
    const float ka = std::round(std::abs(fold(ba - facing_angle)) / bucket);
    const float kb = std::round(std::abs(fold(bb - facing_angle)) / bucket);
    if (ka != kb)
        return ka < kb;
    return fold(ba - bb) < 0.0f;
}

const std::array<double, 8>& line_bias_table() {
    static const std::array<double, 8> table = [] {
        std::array<double, 8> t{};
        for (int32_t k = 0; k < 8; ++k) {
            const double v = double((k + 1) / 2) * 0.25 * std::sqrt(4.1);
            t[size_t(k)] = v * v;
        }
        return t;
    }();
    return table;
}

std::array<stratum::grid_point, 8> neighbour_order(int32_t direction) {
    constexpr std::array<int32_t, 8> turns = {0, -1, 1, -2, 2, -3, 3, 4};
    std::array<stratum::grid_point, 8> out{};
    for (size_t k = 0; k < 8; ++k)
        out[k] = step_of(wrap8(direction + turns[k]));
    return out;
}

int32_t bearing_from_back(stratum::grid_point p, int32_t direction, stratum::grid_point cell) {
    const int32_t d = dir8_from_vector({float(cell.x - p.x), float(cell.y - p.y)});
    return wrap8(d - direction - 4);
}

bool plan_valet_formation(planned_places_t& planned, unit::player_unit_t& player, const uint8_t* effect) {
    battle_state_t* battle = player.state;
    if (!battle || !effect)
        return false;
    planner_t plan{*battle, player.area.low, player.dir, {}};
    for (const auto& [id, u] : battle->units)
        if (u && dynamic_cast<unit::valet_unit_t*>(u.get()) && (u->ally_flags() & 0x02) && u->life() >= 1.0)
            plan.entries.push_back({u, u->dir, u->area.low, false, u->hug || unit::chained_object(*u)});
    const restore_t restore(plan.entries);
    if (fld_detail::le_i32(effect + 32) == formation_return_key)
        plan.return_to_remembered();
    else if (!plan.form(effect))
        return false;
    for (const repos_valet_t_entry_t& e : plan.entries)
        if (!e.pending)
            planned[e.unit->id] = {e.unit->dir, e.unit->area.low.x, e.unit->area.low.y};
    return true;
}

bool repos_valet_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    planned_.clear();
    battle_state_t* battle = actor && actor->unit_ptr ? actor->unit_ptr->state : state;
    const std::shared_ptr<unit::player_unit_t> player = battle ? battle->player() : nullptr;
    if (!player)
        return false;
    return plan_valet_formation(planned_, *player, effect);
}

bool repos_valet_t::apply(act::subject_t& subject, fighter_t& target) {
    if (!target.unit_ptr)
        return true;
    unit::unit_t& u = *target.unit_ptr;
    const auto it = planned_.find(u.id);
    if (it == planned_.end())
        return true;
    u.dir = it->second.direction;
    u.area = {{it->second.x, it->second.y}, {it->second.x + u.size, it->second.y + u.size}};
    subject.facing = u.dir;
    subject.area_now = u.area;
    subject.count_a = 2;
    return true;
}

void repos_valet_t::after_compute(fighters_t& fighters, int32_t stage) {
    (void)fighters, (void)stage;
    battle_state_t* battle = actor && actor->unit_ptr ? actor->unit_ptr->state : state;
    if (!battle)
        return;
    for (const auto& [id, u] : battle->units)
        if (u && (u->ally_flags() & 0x02))
            u->get_log().mark_a = int32_t(battle->turn_number());
    set_formation_flag();
}

std::optional<std::vector<stratum::grid_point>> extra_range_cells(const uint8_t* skill_row,
                                                                  unit::player_unit_t& player) {
    planned_places_t planned;
    if (!skill_row || !plan_valet_formation(planned, player, skill_row))
        return std::nullopt;
    std::vector<stratum::grid_point> cells;
    for (const auto& [id, place] : planned)
        cells.push_back({place.x, place.y});
    return cells;
}

} // namespace quillon::battle::logic
