#include "battle/logic/target_resolution.h"

#include "battle/logic/logic_helpers.h"
#include "battle/logic/members.h"
#include "battle/stratum/CRogueMap.h"
#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/MasterTables.h"
#include "platform/d3dx9/d3dx9mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;
using stratum::grid_rect;

constexpr int32_t range_floor_open = 0x220000F0;
constexpr int32_t range_floor_but_actor = 0x220000F5;
constexpr int32_t range_valets = 0x220000F8;
constexpr int32_t range_player_and_valets = 0x220000FA;
constexpr int32_t range_dungeon_cells = 0x220000FB;
constexpr int32_t range_living_valets = 0x220000FC;
constexpr int32_t range_object_centre = 0x220000FD;
constexpr int32_t range_normal_attack = 0x22FFFFFF;

bool target_resolution_less_yx(const grid_point& a, const grid_point& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

int32_t skill_word(const uint8_t* row, size_t at) {
    return info::skillinf_t(row).i32(at);
}

int32_t target_resolution_passive_word(const uint8_t* row, int word) {
    return info::passiveinf_t(row).i32(size_t(word) * 4);
}

bool target_resolution_mask_bit(const uint8_t* row, int bit) {
    return (row[72 + bit / 8] >> (bit % 8)) & 1;
}

// Squared distance of a cell to a point; NaN for an unset cell, so it never wins a comparison.
float target_resolution_distance2(grid_point p, stratum::float_point c) {
    const stratum::float_point f = stratum::to_float_point(p);
    const float dx = f.x - c.x;
    const float dy = f.y - c.y;
    return dx * dx + dy * dy;
}

// The first candidate cell nearest to c (none for no cells or only unset ones).
bool nearest_cell(const cell_list_t& cells, stratum::float_point c, grid_point& out) {
    bool found = false;
    float best = 0.0f;
    for (const grid_point& p : cells) {
        const float d = target_resolution_distance2(p, c);
        if (std::isnan(d))
            continue;
        if (!found || d < best) {
            best = d;
            out = p;
            found = true;
        }
    }
    return found;
}

bool target_resolution_contains(const grid_rect& r, grid_point p) {
    return p.x >= r.low.x && p.x < r.high.x && p.y >= r.low.y && p.y < r.high.y;
}

// The registered valets in registry order (with `living`, only those with life of at least 1 and no
// passive of kind 131).
template <class Visit> void for_each_chain_valet(battle_state_t& system, bool living, Visit&& visit) {
    for_each_registered_unit(system, [&](unit::unit_t& u) {
        if (!dynamic_cast<unit::valet_unit_t*>(&u))
            return false;
        if (living && (u.life() < 1.0 || u.has_passive(131)))
            return false;
        visit(u);
        return false;
    });
}

size_t registry_size(battle_state_t& system) {
    return system.object_registry.entries.size();
}

// Visits the skill's own passive rows (table order) when the mask bit is set, else the actor's rows of the
// kind; `visit` gets each row whose value is the wanted one and whose third value is 1.
template <class Visit>
void visit_object_rows(const uint8_t* row, const unit::unit_t& actor, int mask, int32_t kind, Visit&& visit) {
    if (target_resolution_mask_bit(row, mask)) {
        auto [first, last] = info::passive_table().equal_range(skill_word(row, 0));
        for (auto it = first; it != last; ++it) {
            const info::passiveinf_t passive = *it;
            if (target_resolution_passive_word(passive.data(), 4) == 0 &&
                target_resolution_passive_word(passive.data(), 6) == 1)
                visit(target_resolution_passive_word(passive.data(), 5));
        }
        return;
    }
    const int32_t key = skill_word(row, 0);
    actor.any_passive_if(kind, [&](const uint8_t* p) {
        if (target_resolution_passive_word(p, 4) == key && target_resolution_passive_word(p, 6) == 1)
            visit(target_resolution_passive_word(p, 5));
        return false;
    });
}

// Range 0x220000FD: the cell under the bounding sphere's centre of the matching floor objects.
void object_centre_cells(resolution_t& r) {
    battle_state_t* system = r.actor.state;
    if (!system)
        return;
    lowers_t& lowers = system->lowers;
    lowers.refresh_index();
    std::vector<D3DXVECTOR3> points;
    visit_object_rows(r.row, r.actor, 51, 164, [&](int32_t object_row) {
        for (const lowers_t::entry_t& entry : lowers.entries)
            if (entry.second && entry.second->row_id() == object_row)
                points.push_back({float(entry.second->x) + 0.5f, 0.0f, float(entry.second->z) + 0.5f});
    });
    if (points.empty())
        return;
    D3DXVECTOR3 centre{};
    float radius = 0.0f;
    if (FAILED(D3DXComputeBoundingSphere(points.data(), DWORD(points.size()), sizeof(D3DXVECTOR3), &centre,
                                         &radius)))
        return;
    r.cells.push_back({int32_t(centre.x), int32_t(centre.z)});
    r.result.undirected_cells = true;
}

// A wall cell strictly between the corner and a cell on one of the eight lines through the corner.
bool behind_wall(grid_point corner, grid_point p) {
    const int32_t dx = p.x - corner.x;
    const int32_t dy = p.y - corner.y;
    if (!(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)))
        return false;
    const int32_t sx = (dx > 0) - (dx < 0);
    const int32_t sy = (dy > 0) - (dy < 0);
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    for (int32_t i = 1; i < steps; ++i)
        if (is_wall_cell({corner.x + sx * i, corner.y + sy * i}))
            return true;
    return false;
}

// Range flag 0x100: the aim goes to the nearest unit on the candidate cells.
void aim_at_nearest_unit(resolution_t& r, const rangeinf_t& entry) {
    r.result.nearest_unit_aim = true;
    if (r.cells.empty())
        return;
    if (r.aim_fallback)
        r.aim_chosen = true;
    const stratum::float_point c = r.actor.center();
    const bool all_sides = (entry.flags & range_all_sides) != 0;
    auto aim_nearest_cell = [&] {
        grid_point p{};
        if (nearest_cell(r.cells, c, p))
            r.aim = stratum::cell_rect(p);
    };
    if (units_on_cells(r, r.cells, all_sides).empty()) {
        aim_nearest_cell();
        return;
    }
    r.held = meddling_any();
    const std::vector<std::shared_ptr<unit::unit_t>> units = units_on_cells(r, r.cells, all_sides);
    if (units.empty()) {
        aim_nearest_cell();
        return;
    }
    std::shared_ptr<unit::unit_t> nearest;
    float best = 0.0f;
    for (const std::shared_ptr<unit::unit_t>& u : units) {
        const stratum::float_point uc = u->center();
        const float d = (uc.x - c.x) * (uc.x - c.x) + (uc.y - c.y) * (uc.y - c.y);
        if (!nearest || d < best) {
            nearest = u;
            best = d;
        }
    }
    r.aim = nearest->area;
    if ((entry.flags & range_all_sides) && !r.any_side &&
        !can_target_in_cells(r.actor, *nearest, skill_relation_kind(r.row), r.line, r.cells)) {
        r.aim_chosen = true;
        return;
    }
    const int32_t size = r.actor.row ? info::unitinf_t(r.actor.row).i32(16) : 1;
    bool on_ray = false;
    if (size == 1) {
        const grid_point step = stratum::direction_offset(r.direction);
        grid_point p = r.actor.area.low;
        for (int32_t i = 0; i < 20; ++i, p = {p.x + step.x, p.y + step.y})
            if (target_resolution_contains(r.aim, p)) {
                r.aim = stratum::cell_rect(p);
                on_ray = true;
                break;
            }
    }
    if (!on_ray) {
        const grid_rect target = r.aim;
        if (target.low.x == stratum::unset_coord || target.low.y == stratum::unset_coord ||
            target.high.x == stratum::unset_high || target.high.y == stratum::unset_high)
            return;
        bool found = false;
        float nearest_d = 0.0f;
        grid_point best_cell{};
        for (int32_t y = target.low.y; y < target.high.y; ++y)
            for (int32_t x = target.low.x; x < target.high.x; ++x) {
                const float d = target_resolution_distance2({x, y}, c);
                if (!found || d < nearest_d) {
                    found = true;
                    nearest_d = d;
                    best_cell = {x, y};
                }
            }
        if (!found)
            return;
        r.aim = stratum::cell_rect(best_cell);
    }
    if (r.key.area_id == 0x220000F2)
        r.aim_chosen = true;
}

// Range flag 0x4000: the candidate cells by distance, cut at the first closed cell; the last one left.
void aim_along_line(resolution_t& r) {
    r.result.line_aim = true;
    const stratum::float_point c = r.actor.center();
    struct keyed_t {
        float d;
        grid_point p;
    };
    std::vector<keyed_t> keyed;
    keyed.reserve(r.cells.size());
    for (const grid_point& p : r.cells)
        keyed.push_back({target_resolution_distance2(p, c), p});
    // Equal distances keep (y, x) order; unset cells (NaN) go last.
    std::sort(keyed.begin(), keyed.end(), [](const keyed_t& a, const keyed_t& b) {
        const bool an = std::isnan(a.d), bn = std::isnan(b.d);
        if (an != bn)
            return bn;
        if (!an && a.d != b.d)
            return a.d < b.d;
        return target_resolution_less_yx(a.p, b.p);
    });
    size_t kept = 0;
    while (kept < keyed.size() && stratum::cell_at(keyed[kept].p).open != 0)
        ++kept;
    r.cells.clear();
    if (kept == 0)
        return;
    const grid_point last = keyed[kept - 1].p;
    r.aim = stratum::cell_rect(last);
    r.aim_chosen = true;
    r.cells.push_back(last);
}

// Range flag 0x2000: the first farthest candidate cell.
void aim_at_farthest(resolution_t& r) {
    const stratum::float_point c = r.actor.center();
    bool found = false;
    float best = 0.0f;
    grid_point far{};
    for (const grid_point& p : r.cells) {
        const float d = target_resolution_distance2(p, c);
        if (std::isnan(d))
            continue;
        if (!found || d > best) {
            found = true;
            best = d;
            far = p;
        }
    }
    if (!found)
        return;
    r.aim = stratum::cell_rect(far);
    r.aim_chosen = true;
}

void range_entry_cells(resolution_t& r) {
    unit::unit_t& actor = r.actor;
    rangeinf_t* entry = find_range_entry(r.choice, actor.area.high.x - actor.area.low.x);
    if (!entry)
        return;
    r.result.undirected_cells = entry->offsets && !entry->offsets->per_dir;
    const int32_t index = r.choice.all_offsets ? 0 : (line_only_for(actor, r.row) ? 1 : 0);
    const offset_list_t offsets = rangeinf_t::cells(entry, index, r.direction);
    r.cells = place_range_cells(offsets, entry, actor.state, &actor, actor.area,
                                unit::hug_state(actor) == -1, true);
    if (entry->flags & range_chained) {
        aim_at_nearest_unit(r, *entry);
    } else if ((entry->flags & range_line_aim) && !r.cells.empty()) {
        aim_along_line(r);
    } else if ((entry->flags & range_farthest) && !r.cells.empty()) {
        aim_at_farthest(r);
    } else if (((actor.enemy_flags() & 0x01) || (actor.ally_flags() & 0x02)) && line_only_for(actor, r.row) &&
               !(actor.state && any_watch_reached(*actor.state))) {
        const grid_point corner = actor.area.low;
        std::erase_if(r.cells,
                      [&](const grid_point& p) { return is_wall_cell(p) || behind_wall(corner, p); });
    }
}

void candidate_cells(resolution_t& r) {
    battle_state_t* system = r.actor.state;
    const int32_t id = r.choice.range_id;
    auto sort_unique = [&] {
        std::sort(r.cells.begin(), r.cells.end(), target_resolution_less_yx);
        r.cells.erase(std::unique(r.cells.begin(), r.cells.end()), r.cells.end());
    };
    switch (id) {
    case range_floor_open:
    case range_floor_but_actor: {
        r.result.undirected_cells = true;
        r.cells.reserve(stratum::grid_cell_count);
        for (uint32_t y = 0; y < stratum::grid_height; ++y)
            for (uint32_t x = 0; x < stratum::grid_width; ++x)
                if (stratum::cell_at({int32_t(x), int32_t(y)}).open != 0)
                    r.cells.push_back({int32_t(x), int32_t(y)});
        if (id == range_floor_but_actor)
            for (const grid_point& p : rect_cells(r.actor.area)) {
                auto at = std::lower_bound(r.cells.begin(), r.cells.end(), p, target_resolution_less_yx);
                if (at != r.cells.end() && *at == p)
                    r.cells.erase(at);
            }
        return;
    }
    case range_dungeon_cells:
        // The dungeon record keeps no such cell set, so the range has no cells.
        r.result.undirected_cells = true;
        return;
    case range_valets:
    case range_player_and_valets:
    case range_living_valets:
        r.result.undirected_cells = true;
        if (!system)
            return;
        r.cells.reserve(registry_size(*system) + 1);
        if (id == range_player_and_valets)
            if (const std::shared_ptr<unit::player_unit_t> player = system->player())
                r.cells.push_back(player->area.low);
        for_each_chain_valet(*system, id == range_living_valets,
                             [&](unit::unit_t& v) { r.cells.push_back(v.area.low); });
        sort_unique();
        return;
    case range_object_centre:
        object_centre_cells(r);
        return;
    default:
        range_entry_cells(r);
        return;
    }
}

void choose_range(resolution_t& r, const range_choice_t* given) {
    if (given && given->range_id != 0) {
        r.choice = *given;
    } else if (skill_word(r.row, 12) == range_normal_attack) {
        r.choice = r.actor.range_request();
        r.choice.all_offsets = false;
    } else {
        r.choice.range_id = skill_word(r.row, 12);
        r.choice.all_offsets = false;
        const int32_t key = skill_word(r.row, 0);
        r.actor.any_passive_if(106, [&](const uint8_t* p) {
            if (target_resolution_passive_word(p, 4) != key)
                return false;
            r.choice.range_id = target_resolution_passive_word(p, 5);
            r.choice.all_offsets = target_resolution_passive_word(p, 6) != 0;
            return true;
        });
        r.choice.modifiers = r.actor.passive_86_set(r.row);
    }
    r.per_cell = r.any_side && r.aim_fallback && r.actor.has_passive(26);
}

bool straight_line(const uint8_t* row) {
    return (row[84] & 0x40) != 0;
}

} // namespace

area_key_t area_key_t::of(int32_t area_id) {
    return {area_id, area_id != 0 ? Xorshift::xorshift_t<64>::default_seed : 0};
}

resolved_targets_t resolve_skill_targets(const uint8_t* skill_row, const range_choice_t* choice, bool line,
                                         unit::unit_t& actor, int32_t direction, bool aim_fallback,
                                         bool any_side, bool preview, area_key_t key) {
    if (!skill_row)
        return {};
    resolution_t r(skill_row, actor);
    r.line = line;
    r.direction = direction;
    r.aim_fallback = aim_fallback;
    r.any_side = any_side;
    r.preview = preview;
    r.key = key;
    r.aim = actor.area;
    choose_range(r, choice);
    candidate_cells(r);
    build_target_areas(r);
    r.result.cells = std::move(r.cells);
    return std::move(r.result);
}

resolved_targets_t resolve_targets_with_key(const uint8_t* skill_row, area_key_t key, unit::unit_t& actor,
                                            int32_t direction, bool aim_fallback, bool any_side) {
    if (!skill_row)
        return {};
    return resolve_skill_targets(skill_row, nullptr, straight_line(skill_row), actor, direction, aim_fallback,
                                 any_side, false, key);
}

resolved_targets_t resolve_command_targets(const uint8_t* skill_row, unit::unit_t& actor, int32_t direction) {
    if (!skill_row)
        return {};
    return resolve_skill_targets(skill_row, nullptr, straight_line(skill_row), actor, direction, true, false,
                                 true, area_key_t::of(canonical_skill_id(skill_word(skill_row, 16))));
}

} // namespace quillon::battle::logic
