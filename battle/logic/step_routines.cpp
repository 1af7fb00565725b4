#include "battle/logic/step_routines.h"

#include "battle/logic/occupied_cells.h"
#include "battle/logic/unit_step.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/unit_t.h"
#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace quillon::battle::logic {

namespace {

constexpr int32_t step_routines_stay = -1;

Xorshift::xorshift_t<64>* rng_of(unit::unit_t& unit) {
    return unit.ai ? &unit.ai->streams[0] : nullptr;
}

template <class It> void shuffle_with(unit::unit_t& unit, It begin, It end) {
    if (Xorshift::xorshift_t<64>* rng = rng_of(unit))
        Xorshift::shuffle(begin, end, *rng);
}

int32_t search_mode_of(int32_t mode) {
    return mode == 2 ? 3 : 0;
}

bool in_room(const unit::unit_t& unit) {
    return stratum::cell_link_at(unit.area.low) != -1;
}

stratum::grid_rect step_routines_moved_by(const stratum::grid_rect& area, int32_t direction) {
    const stratum::grid_point o = step_offset(direction);
    return {{area.low.x + o.x, area.low.y + o.y}, {area.high.x + o.x, area.high.y + o.y}};
}

// The rectangle of a cell index; an index at or past the grid gives unset coordinates.
stratum::grid_rect cell_rect_of(int32_t index) {
    const uint32_t count = stratum::grid_width * stratum::grid_height;
    if (index < 0 || uint32_t(index) >= count || stratum::grid_width == 0)
        return {{INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN}};
    const int32_t x = int32_t(uint32_t(index) % stratum::grid_width);
    const int32_t y = int32_t(uint32_t(index) / stratum::grid_width);
    return {{x, y}, {x + 1, y + 1}};
}

int32_t queue_position(const std::deque<int32_t>& queue, int32_t cell) {
    const auto it = std::find(queue.begin(), queue.end(), cell);
    return int32_t(it - queue.begin());
}

bool step_routines_holds_tile_cell(const std::vector<stratum::grid_no>& tiles,
                                   const stratum::grid_rect& area) {
    for (int32_t y = area.low.y; y < area.high.y; ++y)
        for (int32_t x = area.low.x; x < area.high.x; ++x) {
            if (x < 0 || y < 0 || uint32_t(x) >= stratum::grid_width || uint32_t(y) >= stratum::grid_height)
                continue;
            if (std::binary_search(tiles.begin(), tiles.end(), stratum::cell_index({x, y})))
                return true;
        }
    return false;
}

float euclid(stratum::float_point a, stratum::float_point b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

struct step_routines_candidate_t {
    float euclid = 0.0f;
    int32_t manhattan = 0;
    int32_t steps = 0;
    int32_t tile = 0;
    int32_t direction = step_routines_stay;
};

bool candidate_less(const step_routines_candidate_t& a, const step_routines_candidate_t& b) {
    if (a.tile != b.tile)
        return a.tile < b.tile;
    if (a.steps != b.steps)
        return a.steps < b.steps;
    if (a.manhattan != b.manhattan)
        return a.manhattan < b.manhattan;
    return a.euclid < b.euclid;
}

std::deque<int32_t> empty_queue;

std::deque<int32_t>& step_routines_footprints_of(unit::unit_t& unit) {
    return unit.ai ? unit.ai->recent : empty_queue;
}

std::deque<int32_t>& route_of(unit::unit_t& unit) {
    return unit.ai ? unit.ai->remembered_cells : empty_queue;
}

} // namespace

int32_t wander_target(const unit::unit_t& unit) {
    return unit.ai ? int32_t(unit.ai->ai_id) : -1;
}

void set_wander_target(unit::unit_t& unit, int32_t cell) {
    if (unit.ai)
        unit.ai->ai_id = uint32_t(cell);
}

step_record_t step_record(const unit::unit_t& unit, int32_t direction) {
    step_record_t r;
    r.direction = direction;
    const stratum::grid_point o =
        direction == step_routines_stay ? stratum::grid_point{0, 0} : step_offset(direction);
    r.x = unit.area.low.x + o.x;
    r.y = unit.area.low.y + o.y;
    if (uint32_t(r.x) < stratum::grid_width && uint32_t(r.y) < stratum::grid_height)
        r.cell = r.x + r.y * int32_t(stratum::grid_width);
    return r;
}

std::vector<step_record_t> shuffled_steps(unit::unit_t& unit) {
    std::vector<step_record_t> steps;
    steps.reserve(9);
    for (int32_t d = 0; d < 8; ++d)
        steps.push_back(step_record(unit, d));
    shuffle_with(unit, steps.begin(), steps.end());
    return steps;
}

int32_t try_steps(order_list_t& orders, unit::unit_t& unit, int32_t mode, int32_t kind,
                  const std::vector<step_record_t>& steps, int32_t search_mode) {
    for (const step_record_t& s : steps) {
        if (s.direction == step_routines_stay)
            return -1;
        if (can_step(unit, s.direction, search_mode)) {
            take_step(orders, unit, mode, kind, s.direction, false);
            return 1;
        }
    }
    return 0;
}

bool try_steps(order_list_t& orders, unit::unit_t& unit, int32_t mode, int32_t kind,
               const std::vector<step_record_t>& steps) {
    return try_steps(orders, unit, mode, kind, steps, search_mode_of(mode)) != 0;
}

bool keep_distance_step(order_list_t& orders, unit::unit_t& unit, int32_t mode,
                        const std::vector<stratum::float_point>& points) {
    if (points.empty())
        return false;
    const stratum::float_point c = unit.center();
    const bool room = in_room(unit);
    std::vector<std::pair<int32_t, float>> scored;
    scored.reserve(8);
    for (int32_t d = 0; d < 8; ++d) {
        const stratum::grid_point o = step_offset(d);
        const float nx = c.x + float(o.x), ny = c.y + float(o.y);
        float score = 0.0f;
        for (size_t i = 0; i < points.size(); ++i) {
            const float dx = std::fabs(nx - points[i].x), dy = std::fabs(ny - points[i].y);
            const float v = room ? std::max(dx, dy) : dx + dy;
            score = i == 0 ? v : std::max(score, v);
        }
        scored.push_back({d, score});
    }
    shuffle_with(unit, scored.begin(), scored.end());
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    set_wander_target(unit, -1);
    std::vector<step_record_t> steps;
    steps.reserve(8);
    for (const auto& [d, score] : scored) {
        (void)score;
        steps.push_back(step_record(unit, d));
    }
    return try_steps(orders, unit, mode, 0, steps);
}

bool step_away(order_list_t& orders, unit::unit_t& unit, int32_t mode, const unit::unit_t& other) {
    std::vector<stratum::float_point> points{other.center()};
    if (unit.state)
        for_each_registered_unit(*unit.state, [&](unit::unit_t& member) {
            points.push_back(member.center());
            return false;
        });
    return keep_distance_step(orders, unit, mode, points);
}

bool step_toward_area(order_list_t& orders, unit::unit_t& unit, int32_t mode, bool must_move, int32_t kind,
                      const stratum::grid_rect& target) {
    const stratum::grid_rect area = unit.area;
    const stratum::float_point c_target = stratum::cell_center(target);
    const bool room = in_room(unit);
    const std::vector<stratum::grid_no>* tiles = nullptr;
    if (kind == 1 && unit.state && !special_object_cells(*unit.state).empty())
        tiles = &special_object_cells(*unit.state);

    std::vector<step_routines_candidate_t> candidates;
    candidates.reserve(9);
    if (!must_move) {
        step_routines_candidate_t c;
        c.euclid = euclid(c_target, stratum::cell_center(area));
        c.manhattan = stratum::rect_manhattan_distance(target, area);
        c.steps = room ? stratum::rect_distance(target, area) : c.manhattan;
        candidates.push_back(c);
    }
    const size_t first_step = candidates.size();
    for (int32_t d = 0; d < 8; ++d) {
        if (!room && (d % 2) != 0)
            continue;
        const stratum::grid_rect moved = step_routines_moved_by(area, d);
        step_routines_candidate_t c;
        c.direction = d;
        c.euclid = euclid(c_target, stratum::cell_center(moved));
        c.manhattan = stratum::rect_manhattan_distance(target, moved);
        c.steps = room ? stratum::rect_distance(target, moved) : c.manhattan;
        c.tile = room && tiles && step_routines_holds_tile_cell(*tiles, moved) ? 1 : 0;
        candidates.push_back(c);
    }
    shuffle_with(unit, candidates.begin() + std::ptrdiff_t(first_step), candidates.end());
    std::stable_sort(candidates.begin(), candidates.end(), candidate_less);
    set_wander_target(unit, -1);

    const int32_t search = search_mode_of(mode);
    for (const step_routines_candidate_t& c : candidates) {
        if (c.direction == step_routines_stay)
            return true;
        if (can_step(unit, c.direction, search)) {
            take_step(orders, unit, mode, kind, c.direction, false);
            return true;
        }
    }
    return false;
}

bool walk_toward_cell(order_list_t& orders, unit::unit_t& unit, int32_t mode, bool must_move, int32_t kind,
                      stratum::grid_point cell) {
    return step_toward_area(orders, unit, mode, must_move, kind, {cell, {cell.x + 1, cell.y + 1}});
}

int32_t follow_trail(order_list_t& orders, unit::unit_t& unit, int32_t mode) {
    const std::deque<int32_t>& footprints = step_routines_footprints_of(unit);
    if (footprints.empty())
        return 0;
    set_wander_target(unit, -1);
    std::vector<step_record_t> steps = shuffled_steps(unit);
    std::vector<std::pair<int32_t, step_record_t>> keyed;
    keyed.reserve(steps.size());
    for (const step_record_t& s : steps)
        keyed.push_back({queue_position(footprints, s.cell), s});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        steps[i] = keyed[i].second;
    return try_steps(orders, unit, mode, 0, steps) ? 1 : -1;
}

bool walk_in_room(order_list_t& orders, unit::unit_t& unit, int32_t mode, int32_t room) {
    const std::vector<stratum::grid_no>& cells = stratum::room_at(room);
    if (cells.empty())
        return false;
    int32_t t = wander_target(unit);
    if (t != -1 && !std::binary_search(cells.begin(), cells.end(), t)) {
        t = -1;
        set_wander_target(unit, -1);
    }
    if (t == -1) {
        const std::deque<int32_t>& route = route_of(unit);
        if (route.empty()) {
            Xorshift::xorshift_t<64>* rng = rng_of(unit);
            t = cells[rng ? Xorshift::uniform_below(*rng, uint32_t(cells.size())) : 0];
        } else {
            std::vector<stratum::grid_no> copy(cells.begin(), cells.end());
            shuffle_with(unit, copy.begin(), copy.end());
            int32_t best_key = -1;
            for (const stratum::grid_no cell : copy) {
                const int32_t key = queue_position(route, cell);
                if (key > best_key) {
                    best_key = key;
                    t = cell;
                }
            }
        }
        set_wander_target(unit, t);
    }
    const bool answer = step_toward_area(orders, unit, mode, false, 1, cell_rect_of(t));
    set_wander_target(unit, t);
    return answer;
}

bool keep_away_in_room(order_list_t& orders, unit::unit_t& unit, int32_t mode, int32_t room,
                       const unit::unit_t& other) {
    const std::vector<stratum::grid_no>& cells = stratum::room_at(room);
    if (cells.empty())
        return false;
    const stratum::float_point cu = unit.center(), co = other.center();
    int32_t best = -1;
    float best_distance = std::numeric_limits<float>::max();
    const uint32_t count = stratum::grid_width * stratum::grid_height;
    for (const stratum::grid_no e : cells) {
        const bool on_grid = e >= 0 && uint32_t(e) < count && stratum::grid_width != 0;
        const float px = on_grid ? float(uint32_t(e) % stratum::grid_width) : std::nanf("");
        const float py = on_grid ? float(uint32_t(e) / stratum::grid_width) : std::nanf("");
        const float du = (cu.x - px) * (cu.x - px) + (cu.y - py) * (cu.y - py);
        const float dother = (co.x - px) * (co.x - px) + (co.y - py) * (co.y - py);
        if (du < best_distance && dother > du) {
            best = e;
            best_distance = du;
        }
    }
    if (best == -1)
        return false;
    const bool answer = step_toward_area(orders, unit, mode, false, 0, cell_rect_of(best));
    set_wander_target(unit, best);
    return answer;
}

reserved_cell_guard_t& reserved_cell_guard_t::operator=(reserved_cell_guard_t&& other) noexcept {
    if (this != &other) {
        release();
        record_ = std::move(other.record_);
    }
    return *this;
}

void reserved_cell_guard_t::release() {
    if (!record_)
        return;
    if (std::shared_ptr<unit::unit_t> unit = record_->unit.lock()) {
        const int32_t size = unit->area.high.x - unit->area.low.x;
        const int32_t height = unit->area.high.y - unit->area.low.y;
        unit->area = {{record_->x0, record_->y0}, {record_->x0 + size, record_->y0 + height}};
    }
    record_.reset();
}

reserved_cell_guard_t relocate_reserved_unit(unit::unit_t& unit) {
    reserved_cell_guard_t guard;
    if (!(unit.enemy_flags() & 0x02))
        return guard;
    const auto& reservations = data::dung2().reservations;
    const auto [first, last] = reservations.equal_range(3);
    for (auto it = first; it != last; ++it) {
        const auto* booking = dynamic_cast<const data::reserve_t<3>*>(it->second.get());
        if (!booking || booking->a != unit.id)
            continue;
        guard.record_ = std::make_unique<reserved_cell_guard_t::record_t>();
        guard.record_->unit = std::dynamic_pointer_cast<unit::unit_t>(unit.shared_object());
        guard.record_->x0 = unit.area.low.x;
        guard.record_->y0 = unit.area.low.y;
        const int32_t width = unit.area.high.x - unit.area.low.x;
        const int32_t height = unit.area.high.y - unit.area.low.y;
        unit.area = {{booking->d, booking->e}, {booking->d + width, booking->e + height}};
        return guard;
    }
    return guard;
}

} // namespace quillon::battle::logic
