#include "battle/logic/unit_step.h"

#include "app/Settings.h"
#include "battle/act/moves.h"
#include "battle/logic/area_keeper.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/occupied_cells.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/targets.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace quillon::battle::logic {

namespace {

constexpr int32_t tile_a = 1015, tile_b = 1016, quiet_object = 1014;

Xorshift::xorshift_t<32>& stream_a() {
    return effect_stream(stagger_seed, false);
}
Xorshift::xorshift_t<32>& stream_b() {
    return effect_stream(stagger_seed, true);
}

stratum::grid_rect shifted(const stratum::grid_rect& area, int32_t direction) {
    const stratum::grid_point o = step_offset(direction);
    return {{area.low.x + o.x, area.low.y + o.y}, {area.high.x + o.x, area.high.y + o.y}};
}

// Whether a rectangle holds one of the floor's tile cells (sorted cell indexes).
bool unit_step_holds_tile_cell(const std::vector<stratum::grid_no>& tiles, const stratum::grid_rect& area) {
    for (int32_t y = area.low.y; y < area.high.y; ++y)
        for (int32_t x = area.low.x; x < area.high.x; ++x) {
            if (x < 0 || y < 0 || uint32_t(x) >= stratum::grid_width || uint32_t(y) >= stratum::grid_height)
                continue;
            if (std::binary_search(tiles.begin(), tiles.end(), stratum::cell_index({x, y})))
                return true;
        }
    return false;
}

int32_t stagger(unit::unit_t& unit, int32_t direction, bool& stands) {
    if (!Xorshift::bernoulli32(stream_a(), btConfig::get_double_or(32, 0.5)))
        return direction;
    if (Xorshift::bernoulli32(stream_b(), btConfig::get_double_or(33, 0.5))) {
        stands = true;
        return direction;
    }
    const int32_t start = Xorshift::uniform_int32(stream_b(), 0, 7);
    for (int32_t k = 0; k < 8; ++k) {
        const int32_t d = (start + k) % 8;
        if (d != unit.dir && can_step(unit, d, 0))
            return d;
    }
    return direction;
}

int32_t side_step(unit::unit_t& unit, int32_t mode, int32_t kind, int32_t direction) {
    if (mode == 0 && !Xorshift::bernoulli32(stream_a(), 0.5))
        return direction;
    const int32_t s = Xorshift::bernoulli32(stream_b(), 0.5) ? -1 : 1;
    std::shared_ptr<unit::unit_t> player = unit.state ? unit.state->player() : nullptr;
    const bool follow = (unit.ally_flags() & 0x02) && player;
    const std::vector<stratum::grid_no>* tiles = nullptr;
    if (kind == 1 && unit.state && !special_object_cells(*unit.state).empty())
        tiles = &special_object_cells(*unit.state);
    for (const int32_t turn : {s, -s}) {
        const int32_t d = ((direction + turn) % 8 + 8) % 8;
        if (!can_step(unit, d, 0))
            continue;
        const stratum::grid_rect moved = shifted(unit.area, d);
        if (follow && !stratum::is_adjacent(moved, player->area))
            continue;
        if (tiles && unit_step_holds_tile_cell(*tiles, moved))
            continue;
        return d;
    }
    return direction;
}

struct threat_t {
    unit::unit_t* unit;
    const uint8_t* attack;
};

// The moving unit at rect X: some threat may target it and reaches it with its normal attack.
bool threatened(unit::unit_t& unit, const std::vector<threat_t>& threats, const stratum::grid_rect& at) {
    unit.area = at;
    for (const threat_t& t : threats) {
        const uint8_t b84 = t.attack[84];
        const int32_t perception = (b84 & 0x20) ? 2 + ((b84 >> 4) & 1) : (b84 >> 4) & 1;
        if (!can_target_unit(*t.unit, unit, perception))
            continue;
        if (in_line_range(*t.unit, at, (b84 & 0x40) != 0, attack_range_cells(*t.unit)))
            return true;
    }
    return false;
}

int32_t avoid_ambush(unit::unit_t& unit, int32_t direction) {
    const int32_t room = stratum::cell_link_at(unit.area.low);
    if (room == -1 || !unit.state)
        return direction;
    battle_state_t& system = *unit.state;
    const stratum::grid_rect target = shifted(unit.area, direction);
    std::shared_ptr<unit::unit_t> player = system.player();
    const int32_t player_room = player ? stratum::cell_link_at(player->area.low) : -1;
    std::vector<threat_t> threats;
    auto consider = [&](unit::unit_t& other) {
        if (&other == &unit)
            return;
        if (stratum::rect_distance(other.area, target) > 4)
            return;
        const int32_t other_room = player ? player_room : stratum::cell_link_at(other.area.low);
        if (other_room != room)
            return;
        const uint8_t* attack = other.normal_attack().skill_row;
        if (attack)
            threats.push_back({&other, attack});
    };
    if (player)
        consider(*player);
    for_each_registered_unit(system, [&](unit::unit_t& other) {
        consider(other);
        return false;
    });
    if (threats.empty())
        return direction;

    area_keeper_t keeper(unit);
    // The candidates turn aside from where the unit stands, not from where the last test left its area.
    const stratum::grid_rect origin = unit.area;
    for (const threat_t& threat : threats) {
        (void)threat;
        if (!threatened(unit, threats, target))
            continue;
        const stratum::grid_point reference = player ? player->area.low : threat.unit->area.low;
        const int32_t d0 = stratum::chebyshev_to_rect(reference.x, reference.y, target);
        for (int32_t k = 1; k <= 2; ++k) {
            std::vector<int32_t> kept;
            for (const int32_t offset : {k, -k}) {
                const int32_t d = ((direction + offset) % 8 + 8) % 8;
                const stratum::grid_rect moved = shifted(origin, d);
                if (stratum::chebyshev_to_rect(reference.x, reference.y, moved) > d0)
                    continue;
                const int32_t size = unit.row ? info::unitinf_t(unit.row).i32(16) : unit.size;
                const int32_t entry_mode = unit.row ? info::unitinf_t(unit.row).type() : 0;
                if (!can_enter_cell(system, moved.low, unit.row_id(), size, entry_mode, false))
                    continue;
                if (threatened(unit, threats, moved))
                    continue;
                kept.push_back(d);
            }
            if (kept.empty())
                continue;
            if (kept.size() > 1 && unit.ai)
                Xorshift::shuffle(kept.begin(), kept.end(), unit.ai->streams[0]);
            return kept.front();
        }
    }
    return direction;
}

bool overlap(const stratum::grid_rect& a, const stratum::grid_rect& b) {
    return a.low.x < b.high.x && b.low.x < a.high.x && a.low.y < b.high.y && b.low.y < a.high.y;
}

// Whether an object or unit stands next to the player's new cell and stops its walk.
bool next_to(const stratum::grid_rect& area, stratum::grid_point cell) {
    return stratum::chebyshev_to_rect(cell.x, cell.y, area) <= 1;
}

bool interrupts(unit::unit_t& unit) {
    if (!unit.state || g_settings.btlSkipEnable != 0)
        return false;
    battle_state_t& system = *unit.state;
    const stratum::grid_rect wide{{unit.area.low.x - 1, unit.area.low.y - 1},
                                  {unit.area.high.x + 1, unit.area.high.y + 1}};
    const stratum::grid_point p = unit.area.low;
    bool found = false;
    system.lowers.refresh_index();
    system.lowers.find_in_rect_if(wide, [&](unit::lower_t& object) {
        if (object.row_id() == quiet_object)
            return false;
        if (auto* trap = dynamic_cast<unit::ltrap_t*>(&object); trap && trap->ext)
            return false;
        if (stratum::cell_distance(object.x, object.z, p.x, p.y) > 1)
            return false;
        found = true;
        return true;
    });
    if (found)
        return true;
    auto blocks = [&](unit::unit_t& other) {
        return other.is_alive() && !other.is_hidden() && !other.inactive && overlap(other.area, wide) &&
               next_to(other.area, p);
    };
    std::shared_ptr<unit::unit_t> blocker = remembered_blocker().lock();
    if (blocker && blocks(*blocker))
        return true;
    for (const auto& [id, other] : system.units) {
        (void)id;
        if (other && other.get() != &unit && other->enemy_flags() != 0 && blocks(*other)) {
            remembered_blocker() = other;
            return true;
        }
    }
    remembered_blocker().reset();
    return false;
}

} // namespace

std::weak_ptr<unit::unit_t>& remembered_blocker() {
    static std::weak_ptr<unit::unit_t> blocker;
    return blocker;
}

stratum::grid_point step_offset(int32_t direction) {
    if (direction < 0 || direction > 7)
        return {0, 0};
    return stratum::direction_offset(direction);
}

void set_unit_cell(unit::unit_t& unit, stratum::grid_point cell) {
    const int32_t w = unit.area.high.x - unit.area.low.x, h = unit.area.high.y - unit.area.low.y;
    unit.area = {cell, {cell.x + w, cell.y + h}};
}

bool take_step(order_list_t& orders, unit::unit_t& unit, int32_t mode, int32_t kind, int32_t direction,
               bool steady) {
    note_engine_call("take_step", unit);
    if (unit.has_passive(26) && !steady) {
        bool stands = false;
        direction = stagger(unit, direction, stands);
        if (stands)
            return true;
    } else if (unit.has_passive(43) && mode != 2) {
        direction = side_step(unit, mode, kind, direction);
    } else if (dynamic_cast<unit::npc_unit_t*>(&unit) && unit.enemy_flags() != 0 && kind == 0 &&
               unit.has_passive(166)) {
        direction = avoid_ambush(unit, direction);
    }

    unit.dir = direction;
    set_unit_cell(unit, shifted(unit.area, direction).low);

    const bool player = (unit.ally_flags() & 0x01) != 0;
    const bool interrupt = player && interrupts(unit);
    const int32_t step_frames = unit.row ? info::unitinf_t(unit.row).i32(24) : 0;
    const double step_time =
        step_frames != 0 ? double(step_frames) / 30.0 : std::numeric_limits<double>::quiet_NaN();
    auto move = std::make_shared<act::move_t>(unit.id, unit.area.low, direction, step_time, player, interrupt,
                                              player ? 0 : (mode != 0 ? 1 : 0), player ? unit.id : 0);
    orders.push_back(std::move(move));
    return true;
}

} // namespace quillon::battle::logic
