// The displays of the screens opened over a battle: the player's cell, and where a skill would reach and
// what it would hit, drawn on the floor grid (with the throwing arc when aimed) while the caller holds the
// handle; and the units' cells marked for the target rules while a screen asks what an entry may do.
#include "battle/io/btIo.h"

#include "battle/interface/interface_t.h"
#include "battle/logic/actions/repos_valet_t.h"
#include "battle/logic/logic_helpers.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/target_resolution.h"
#include "battle/logic/targets.h"
#include "battle/state/btRowFields.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quillon::battle {

namespace {

constexpr uint32_t kReachColour = 0xFFFF8000;
constexpr uint32_t kAimColour = 0xFFFFFF00;
constexpr int32_t kOutOfTheWay = 327670;
constexpr int32_t kAreaGroups[] = {0x220000F0, 0x220000F5};
constexpr int32_t kAreaLinks[] = {0x220000F0, 0x220000F6, 0x220000F7, 0x220000FD};
// The areas an item's own skill keeps when it is shown through the item (no second resolution).
constexpr int32_t kOwnAreas[] = {0x220000F0, 0x220000F1, 0x220000F5, 0x220000F6, 0x220000F7, 0x220000FD};
// The item kind and class whose use shows the bodies its own skill would hit.
constexpr int32_t kAimedItemKind = 10;
constexpr int32_t kAimedItemClass = 0x21000061;
constexpr int32_t kFormationRange = 55;

template <size_t N> bool one_of(int32_t value, const int32_t (&set)[N]) {
    return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

int64_t io_range_squared_distance(stratum::grid_point a, stratum::grid_point b) {
    const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Row by row, then along the row.
bool point_less(const stratum::grid_point& a, const stratum::grid_point& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

void io_range_sort_unique(std::vector<stratum::grid_point>& cells) {
    // Lists already in order (the resolution hands some over sorted) skip the sort.
    if (!std::is_sorted(cells.begin(), cells.end(), point_less))
        std::sort(cells.begin(), cells.end(), point_less);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

void add_rect_cells(std::vector<stratum::grid_point>& out, const stratum::grid_rect& r) {
    for (int32_t y = r.low.y; y < r.high.y; ++y)
        for (int32_t x = r.low.x; x < r.high.x; ++x)
            out.push_back({x, y});
}

// Whether a cell lies on the floor: inside the grid with a cell entry that is not blank.
bool on_floor(stratum::grid_point p) {
    return stratum::cell_index(p) >= 0 && !logic::is_wall_cell(p);
}

// The player's sight: a limit only when the player stands outside every room or its reach says so.
struct io_range_sight_t {
    bool limited = false;
    bool sees(unit::player_unit_t& player, const unit::unit_t& unit) const {
        return !limited || in_player_sight(player, unit);
    }
};

io_range_sight_t player_sight(unit::player_unit_t& player) {
    return {stratum::cell_link_at(player.area.low) == -1 || player.speed().flag != 0};
}

// Units moved out of the way for the time of one display, put back on every exit.
class hiding_pass_t {
  public:
    hiding_pass_t(system_t& battle, unit::player_unit_t& player, const io_range_sight_t& sight,
                  const uint8_t* row) {
        if (!sight.limited)
            return;
        const bool plain = (row[82] & 0x20) != 0, others = !plain && (row[83] & 0x08) != 0;
        if (!plain && !others)
            return;
        for (const auto& [id, u] : battle.units) {
            if (!u || u.get() == &player)
                continue;
            const uint8_t side = u->ally_flags();
            if ((plain && side != 0) || (others && (side & 0x01)))
                continue;
            if (sight.sees(player, *u))
                continue;
            moved_.push_back({u, u->area.low});
            const int32_t size = u->area.high.x - u->area.low.x;
            u->area = {{kOutOfTheWay, kOutOfTheWay}, {kOutOfTheWay + size, kOutOfTheWay + size}};
        }
    }
    ~hiding_pass_t() {
        for (const auto& [u, low] : moved_) {
            const int32_t size = u->area.high.x - u->area.low.x;
            u->area = {low, {low.x + size, low.y + size}};
        }
    }
    hiding_pass_t(const hiding_pass_t&) = delete;
    hiding_pass_t& operator=(const hiding_pass_t&) = delete;

  private:
    std::vector<std::pair<std::shared_ptr<unit::unit_t>, stratum::grid_point>> moved_;
};

// The nearest listed cell's squared distance from P (an empty list is infinitely far).
int64_t nearest_listed(const logic::target_area_t& area, stratum::grid_point p) {
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const stratum::grid_point& c : area.cells)
        best = std::min(best, io_range_squared_distance(c, p));
    return best;
}

// The record to keep for the player's cell P when the resolution leaves one to choose.
size_t best_record(const std::vector<logic::target_area_t>& areas, stratum::grid_point p) {
    size_t best = 0;
    for (size_t k = 1; k < areas.size(); ++k) {
        const logic::target_area_t &a = areas[k], &b = areas[best];
        const int64_t da = io_range_squared_distance(a.aim.low, p),
                      db = io_range_squared_distance(b.aim.low, p);
        if (da != db) {
            if (da < db)
                best = k;
            continue;
        }
        if (a.aim.high != b.aim.high) {
            if (io_range_squared_distance(a.aim.high, p) < io_range_squared_distance(b.aim.high, p))
                best = k;
            continue;
        }
        if (nearest_listed(a, p) < nearest_listed(b, p))
            best = k;
    }
    return best;
}

// The handles one display owns, released together.
struct display_t {
    std::vector<std::shared_ptr<void>> parts;
};

} // namespace

io_t::range_display_t io_t::range_display(const uint8_t* skill, bool aiming, const uint8_t* use) {
    range_display_t out;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    stratum::floor_t* floor = system->field_view ? system->field_view->floor.get() : nullptr;
    if (!player || !skill)
        return out;
    const io_range_sight_t sight = player_sight(*player);
    const stratum::grid_point p = player->area.low;

    logic::resolved_targets_t targets;
    const int32_t link = logic::canonical_skill_id(row_int(skill, 16));
    if (skill[84] & 0x80) {
        // The skill follows the weapon the player attacks with: its skill and range.
        int32_t area_id = 0;
        unit::attack_profile_t profile;
        player->attack_profile_of(area_id, profile);
        const std::optional<info::skillinf_t> weapon = info::skill_row(profile.skill_id);
        const logic::range_choice_t choice{area_id, profile.modifiers, profile.all_offsets};
        targets = logic::resolve_skill_targets(weapon ? weapon->data() : skill, &choice,
                                               (skill[84] & 0x40) != 0, *player, player->dir, true, false,
                                               true, logic::area_key_t::of(link));
    } else {
        targets = logic::resolve_command_targets(skill, *player, player->dir);
    }

    // The area cells: every cell of every target unit for the area skills, else the resolution's own.
    std::vector<stratum::grid_point> v;
    if (one_of(row_int(skill, 12), kAreaGroups) && one_of(row_int(skill, 16), kAreaLinks)) {
        for (const logic::target_area_t& area : targets.areas)
            for (const std::shared_ptr<unit::unit_t>& u : area.units)
                if (u)
                    add_rect_cells(v, u->area);
        io_range_sort_unique(v);
    } else {
        v.assign(targets.cells.begin(), targets.cells.end());
    }
    if (targets.nearest_unit_aim && targets.areas.size() >= 2) {
        logic::target_area_t kept = targets.areas[best_record(targets.areas, p)];
        targets.areas.assign(1, std::move(kept));
    }

    std::vector<stratum::grid_point> reach, aim, bodies;
    if (!(skill[83] & 0x08)) {
        std::vector<stratum::grid_point>& d = aiming ? reach : aim;
        if (targets.areas.size() == 1 && !targets.areas[0].cells.empty()) {
            logic::target_area_t& record = targets.areas[0];
            stratum::grid_point q = stratum::unset_point;
            if (aiming && !record.units.empty()) {
                std::vector<stratum::grid_point> cells(record.cells.begin(), record.cells.end());
                io_range_sort_unique(cells);
                for (const std::shared_ptr<unit::unit_t>& u : record.units) {
                    if (!u || !sight.sees(*player, *u))
                        continue;
                    std::vector<stratum::grid_point> covered;
                    add_rect_cells(covered, u->area);
                    for (const stratum::grid_point& c : covered)
                        if (std::binary_search(cells.begin(), cells.end(), c, point_less))
                            bodies.push_back(c);
                }
                int64_t best = std::numeric_limits<int64_t>::max();
                for (const stratum::grid_point& c : bodies)
                    if (const int64_t dist = io_range_squared_distance(c, p); dist < best)
                        best = dist, q = c;
            }
            d.insert(d.end(), record.cells.begin(), record.cells.end());
            std::erase_if(d, [](const stratum::grid_point& c) { return !on_floor(c); });
            if (!record.units.empty()) {
                if (q.x != stratum::unset_coord)
                    aim.push_back(q);
                // An item of the aimed class hits what its own skill's area would: the bodies follow a
                // second resolution in that area.
                const std::optional<info::unitinf_t> item =
                    use ? info::unit_row(row_int(use, 0)) : std::nullopt;
                const int32_t own_area = use ? logic::canonical_skill_id(row_int(use, 16)) : 0;
                if (item && item->type() == kAimedItemKind && item->i32(8) == kAimedItemClass &&
                    own_area != 0 && !one_of(own_area, kOwnAreas)) {
                    const logic::range_choice_t choice{row_int(skill, 12), player->passive_86_set(skill),
                                                       false};
                    logic::resolved_targets_t again = logic::resolve_skill_targets(
                        skill, &choice, (skill[84] & 0x40) != 0, *player, player->dir, true, false, true,
                        logic::area_key_t::of(row_int(use, 16)));
                    if (again.areas.size() == 1 && !again.areas[0].cells.empty()) {
                        record.cells = std::move(again.areas[0].cells);
                        record.units = std::move(again.areas[0].units);
                    }
                }
                if (!(skill[82] & 0x20))
                    for (const std::shared_ptr<unit::unit_t>& u : record.units)
                        if (u && !u->inactive_or_hidden() && system->presentation &&
                            !system->presentation->has_active_modifier(u->id) && sight.sees(*player, *u))
                            add_rect_cells(bodies, u->area);
            }
        }
        if (d.empty())
            d = v;
        else
            d.insert(d.end(), v.begin(), v.end());
    } else {
        aim = v;
        std::stable_sort(aim.begin(), aim.end(), [p](const auto& a, const auto& b) {
            return io_range_squared_distance(a, p) < io_range_squared_distance(b, p);
        });
    }
    io_range_sort_unique(reach);
    io_range_sort_unique(aim);
    io_range_sort_unique(bodies);
    std::vector<stratum::grid_point> shown;
    std::set_difference(reach.begin(), reach.end(), aim.begin(), aim.end(), std::back_inserter(shown),
                        point_less);
    // A formation skill also shows where the valets would stand.
    if (row_int(skill, 28) == kFormationRange)
        if (const std::optional<std::vector<stratum::grid_point>> extra =
                logic::extra_range_cells(skill, *player)) {
            for (const stratum::grid_point& c : *extra) {
                bodies.push_back(c);
                if (!std::binary_search(aim.begin(), aim.end(), c, point_less))
                    shown.push_back(c);
            }
            io_range_sort_unique(bodies);
            io_range_sort_unique(shown);
        }

    auto toward_viewer = [&p](const std::vector<stratum::grid_point>& cells) {
        return std::any_of(cells.begin(), cells.end(), [&p](const auto& c) { return c.y > p.y + 1; });
    };
    out.toward_viewer = !shown.empty() ? toward_viewer(shown) : toward_viewer(aim);
    out.reach = shown;
    out.aim = aim;
    out.bodies = bodies;
    if (floor) {
        auto display = std::make_shared<display_t>();
        display->parts.push_back(floor->grid_lines());
        display->parts.push_back(floor->cell_squares(shown, kReachColour));
        display->parts.push_back(floor->cell_squares(aim, kAimColour));
        display->parts.push_back(floor->cell_boxes(bodies));
        out.handle = display;
    }
    return out;
}

io_t::arc_t io_t::throw_arc(const uint8_t* skill) const {
    arc_t arc;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player || !skill || row_int(skill, 28) != 1)
        return arc;
    const int32_t dir = player->dir;
    const stratum::grid_point d = stratum::direction_offset(dir);
    const float f = row_real(skill, 52);
    const bool near = std::fabs(f) < 1.0f;
    float length = float(row_int(skill, 32)) - (near ? 0.9f : 0.15f);
    switch (dir) {
    case 0:
        length = near ? std::min(length, 4.0f) : length * 0.8f;
        break;
    case 1:
    case 7:
        if (near)
            length = std::min(length, 4.0f);
        break;
    case 3:
    case 5:
        if (near)
            length = std::min(length, 3.75f);
        break;
    case 4:
        length = near ? std::min(length, 3.75f) : length * 1.2f;
        break;
    default:
        break;
    }
    const stratum::grid_point p = player->area.low;
    auto coordinate = [](int32_t c) {
        return c == stratum::unset_coord ? std::numeric_limits<float>::quiet_NaN() : float(c);
    };
    const stratum::float_point start{coordinate(p.x) + 0.35f * float(d.x),
                                     coordinate(p.y) + 0.35f * float(d.y)};
    const stratum::float_point end{coordinate(p.x) + length * float(d.x),
                                   coordinate(p.y) + length * float(d.y)};
    auto world = [](stratum::float_point q, float height) {
        const D3DXVECTOR3 w = stratum::grid_to_world(q);
        return std::array<float, 3>{w.x, height, w.z};
    };
    arc.made = true;
    arc.length = length;
    arc.from = world(start, near ? 5.0f * 0.75f : 5.0f * 1.5f);
    arc.to = world(end, 3.75f);
    const float apex = std::pow(f, 5.0f / 6.0f);
    arc.apex = std::isnan(apex) ? 0.01f : std::max(0.01f, apex);
    arc.toward_viewer = dir == 3 || dir == 4 || dir == 5;
    return arc;
}

camp::screen_views_t::view_part_t io_t::show_player_cell() {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    stratum::floor_t* floor = system->field_view ? system->field_view->floor.get() : nullptr;
    if (!player || !floor)
        return {};
    return {floor->cell_squares({player->area.low}, kAimColour), false};
}

camp::screen_views_t::view_part_t io_t::show_action_range(camp::skill_row_t skill) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player || !skill)
        return {};
    const hiding_pass_t hidden(*system, *player, player_sight(*player), skill);
    range_display_t display = range_display(skill, false);
    return {std::move(display.handle), display.toward_viewer};
}

camp::screen_views_t::view_part_t io_t::show_action_range_aimed(camp::skill_row_t skill,
                                                                camp::skill_row_t item_skill) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player || !skill)
        return {};
    const hiding_pass_t hidden(*system, *player, player_sight(*player), skill);
    range_display_t display = range_display(skill, true, item_skill);
    const arc_t arc = throw_arc(skill);
    if (!arc.made || !system->presentation || !system->presentation->implement)
        return {std::move(display.handle), display.toward_viewer};
    auto both = std::make_shared<display_t>();
    both->parts.push_back(std::move(display.handle));
    const D3DXVECTOR3 from{arc.from[0], arc.from[1], arc.from[2]}, to{arc.to[0], arc.to[1], arc.to[2]};
    both->parts.push_back(system->presentation->implement->make_arrow(from, to, arc.apex));
    return {both, arc.toward_viewer};
}

std::shared_ptr<void> io_t::mark_units_meddling() {
    std::deque<stratum::grid_no> cells;
    for_each_registered_unit(*system, [&cells](unit::unit_t& u) {
        logic::meddling_add_unit_cells(true, cells, u);
        return false;
    });
    return logic::push_meddling_cells(cells);
}

} // namespace quillon::battle
