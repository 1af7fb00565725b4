#include "battle/interface/actor/effect_table.h"

#include "battle/interface/actor/actor_table.h"
#include "battle/interface/actor/flying.h"
#include "battle/interface/actor/singly.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/commands.h"
#include "battle/interface/interface_t.h"
#include "data/MasterTables.h"
#include "effects/Effect.h"
#include "qlib/btConfig.h"
#include "scene/pull_toward_camera.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace quillon::Interface {

namespace {

using effect_table_t = fld_t<effectinf_t, effectinf_t::fld_less>;

constexpr float kEffectTablePi = 3.14159265f;
constexpr float kEffectTableNaN = std::numeric_limits<float>::quiet_NaN();

// A world point back in cell units (the inverse of the grid conversion).
stratum::float_point world_to_cells(const D3DXVECTOR3& p) {
    const float w = float(stratum::grid_width), h = float(stratum::grid_height);
    const float last_row = float(int32_t(stratum::grid_height) - 1);
    return {p.x / 5.0f + w * 0.5f, last_row - h * 0.5f - p.z / 5.0f};
}

// The facing of a pair in the grid's plane: along the pair when it is long enough, else the origin's
// direction, else NaN.
float effect_facing(stratum::float_point a, stratum::float_point b, int32_t direction, bool at_origin) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    if (!at_origin && std::sqrt(dx * dx + dy * dy) > 0.1f)
        return std::atan2(dy, dx);
    if (direction >= 0 && direction <= 7)
        return float(direction) * kEffectTablePi / 4.0f - kEffectTablePi / 2.0f;
    return kEffectTableNaN;
}

stratum::float_point offset(stratum::float_point p, float radius, float angle) {
    return {p.x + radius * std::cos(angle), p.y + radius * std::sin(angle)};
}

// The origin-side height factor of the origin's race.
float race_height(int32_t race) {
    if (const std::optional<actorinf_t> row = actor_row(race))
        return row->height();
    const btConfig::entry_t* entry = btConfig::at(77);
    return entry ? entry->as_float(1.0f) : 1.0f;
}

effect_pair_t make_effect_pair(const effectinf_t& row, const effect_origin_t& origin, int32_t direction,
                               stratum::float_point a, stratum::float_point b, bool at_origin) {
    float f = kEffectTableNaN;
    if (row.from_radius() != 0.0f || row.to_radius() != 0.0f)
        f = effect_facing(a, b, direction, at_origin);
    // A facing that cannot be had leaves the points where they are rather than moving them to NaN.
    const bool faced = !std::isnan(f);
    if (faced && row.from_radius() != 0.0f)
        a = offset(a, row.from_radius(), f + row.from_angle());
    if (faced && row.to_radius() != 0.0f)
        b = offset(b, row.to_radius(), f + row.to_angle());
    float h1 = row.from_height() * 5.0f;
    const float h2 = row.to_height() * 5.0f;
    if (row.flags2() & effect2_race_height)
        h1 *= race_height(origin.race);
    effect_pair_t pair{stratum::grid_to_world_raised(a, h1), stratum::grid_to_world_raised(b, h2)};
    if (faced && (row.flags1() & effect1_square_ring)) {
        const stratum::float_point g = world_to_cells(pair.first);
        const float k = row.to_radius() / std::max(std::fabs(std::cos(f)), std::fabs(std::sin(f)));
        pair.second = stratum::grid_to_world(offset(g, k, f + row.to_angle()));
        pair.second.y = pair.first.y + h2;
    }
    if (row.flags0() & effect0_swap)
        std::swap(pair.first, pair.second);
    return pair;
}

int32_t player_value(bool tens) {
    const int32_t id = battle_link().player_master_id();
    return tens ? id - id % 10 : id;
}

// A parameter word: an int32 (truncated, checked) or a float.
void set_parameter(SEffectRequest& q, bool second, double v, bool as_int) {
    if (as_int) {
        const int32_t i = TruncToInt(v);
        second ? q.SetValue2(i) : q.SetValue(i);
    } else {
        second ? q.SetValue2(float(v)) : q.SetValue(float(v));
    }
}

// What the command keeps from its making to its run.
struct effect_command_t {
    // A copy of the row: the table may be read anew before the command runs.
    explicit effect_command_t(const effectinf_t& found) : row(bytes.data()) {
        std::memcpy(bytes.data(), found.data(), bytes.size());
    }
    std::array<uint8_t, effectinf_t::size> bytes{};
    effectinf_t row;
    SEffectRequest request;
    float height_offset = 0.0f;
    float scale = 1.0f;
    float fallback_direction = 0.0f;
    float direction_offset = 0.0f;
    implement_t* implement = nullptr;
    effect_origin_t origin;
    std::vector<effect_pair_t> pairs;
    point_adjuster_t adjuster;

    void run();
    void spawn(const effect_pair_t& pair, const SEffectRequest* mirror) const;
};

void effect_command_t::spawn(const effect_pair_t& pair, const SEffectRequest* mirror) const {
    SEffectRequest q = request;
    q.position = pair.second;
    q.target = pair.first;
    q.position.y += height_offset;
    q.target.y += height_offset;
    q.scale.x = scale;
    const float dx = q.position.x - q.target.x, dz = q.position.z - q.target.z;
    float yaw = (dx == 0.0f && dz == 0.0f) ? fallback_direction : std::atan2(dx, dz);
    yaw += direction_offset;
    q.direction.x = yaw;
    float ignored = 1.0f;
    graphic::pull_toward_camera(q.target, ignored, 0.5f);
    graphic::pull_toward_camera(q.position, q.scale.x, 0.5f);
    q.scale.y = q.scale.z = q.scale.x;
    if (mirror) {
        const float turned = std::remainder(yaw, 2.0f * kEffectTablePi);
        const bool negative = (turned == kEffectTablePi ? -kEffectTablePi : turned) < 0.0f;
        q.value = mirror->value;
        q.value2 = mirror->value2;
        if (negative && (row.flags1() & effect1_mirror_a)) {
            if (row.flags0() & effect0_a_int)
                q.SetValue(int32_t(0u - uint32_t(mirror->ValueInt())));
            else
                q.SetValue(-mirror->ValueFloat());
        }
        if (negative && (row.flags2() & effect2_mirror_b)) {
            if (row.flags0() & effect0_b_int)
                q.SetValue2(int32_t(0u - mirror->value2));
            else
                q.SetValue2(-mirror->Value2Float());
        }
    }
    switch (q.id) {
    case effect_white_flash:
        flash_from_request(implement, q);
        return;
    case effect_flying_item:
        make_fly_appearance(implement ? implement->core : nullptr, q, puppet::narrow_t("ITEM005"));
        return;
    case effect_flying_ball:
        make_fly_temari(implement ? implement->core : nullptr, q, origin.flags[0], origin.flags[1]);
        return;
    default:
        break;
    }
    auto create = [&q] {
        const uint8_t saved = effectInterfaceFlag;
        effectInterfaceFlag = 1;
        CreateEffect(q);
        effectInterfaceFlag = saved;
    };
    spawn_with_pass((row.flags2() & effect2_silent) ? sound_pass_t::silent : sound_pass_t::plain, create);
}

void effect_command_t::run() {
    const bool mirrored = (row.flags1() & effect1_mirror_a) || (row.flags2() & effect2_mirror_b);
    const SEffectRequest* mirror = mirrored ? &request : nullptr;
    std::vector<effect_pair_t> taken = std::move(pairs);
    pairs.clear();
    if (adjuster)
        for (effect_pair_t& pair : taken)
            adjuster((row.flags0() & effect0_swap) ? pair.second : pair.first);
    const size_t n = taken.size();
    if (n == 0)
        return;
    // Every pair but one is spawned silent: the first is heard, or the last when the order is reversed.
    auto quiet = [&](auto&& spawn_rest) {
        if (n > 1)
            spawn_with_pass(sound_pass_t::silent, spawn_rest);
    };
    if (!(row.flags1() & effect1_reverse)) {
        quiet([&] {
            for (size_t i = 1; i < n; ++i)
                spawn(taken[i], mirror);
        });
        spawn(taken[0], mirror);
    } else {
        spawn(taken[n - 1], mirror);
        quiet([&] {
            for (size_t i = n - 1; i-- > 0;)
                spawn(taken[i], mirror);
        });
    }
}

} // namespace

std::optional<effectinf_t> effect_row(int32_t id) {
    // The registry's tables live as long as the program: looked up by name once.
    static info::any_table_t* const table = info::find_master_table(u"btEffect");
    if (!table)
        return std::nullopt;
    return static_cast<effect_table_t*>(table)->find(id);
}

std::array<double, 4> effect_times(int32_t row_id, const stratum::grid_rect& origin,
                                   stratum::float_point target) {
    const std::optional<effectinf_t> row = effect_row(row_id);
    if (!row)
        return {0.0, 0.0, 0.0, 0.0};
    std::array<double, 4> times{row->times(0), row->times(1), row->times(2), row->times(3)};
    if (row->flags0() & effect0_distance_timing) {
        const D3DXVECTOR3 a = stratum::rect_to_world(origin), b = stratum::grid_to_world(target);
        const double d = std::hypot(double(b.x) - double(a.x), double(b.z) - double(a.z)) / 5.0;
        times[0] *= d;
        for (size_t i = 1; i < 4; ++i)
            times[i] += times[0];
    }
    return times;
}

std::vector<effect_pair_t> make_effect_pairs(const effectinf_t& row, const effect_origin_t& origin,
                                             int32_t direction, const effect_targets_t& targets) {
    const stratum::float_point o = stratum::cell_center(origin.rect);
    std::vector<effect_pair_t> pairs;
    if (row.flags0() & effect0_at_origin) {
        pairs.push_back(make_effect_pair(row, origin, direction, o, o, true));
    } else if (row.flags1() & effect1_cells) {
        pairs.reserve(targets.cells.size());
        for (stratum::grid_point cell : targets.cells)
            pairs.push_back(
                make_effect_pair(row, origin, direction, o, stratum::to_float_point(cell), false));
    } else {
        const std::vector<stratum::float_point>& points =
            (row.flags1() & effect1_second_points) ? targets.second_points : targets.points;
        pairs.reserve(points.size());
        for (stratum::float_point p : points)
            pairs.push_back(make_effect_pair(row, origin, direction, o, p, false));
    }
    return pairs;
}

void flash_from_request(implement_t* implement, const SEffectRequest& request) {
    const float a = request.ValueFloat();
    const ScreenFlashSpeed speed = a < -0.01f  ? ScreenFlashSlow
                                   : a > 0.01f ? ScreenFlashInstant
                                               : ScreenFlashNormal;
    playScreenFlash(implement ? implement->core : nullptr, speed, request.Value2Float());
}

driver::node_ptr interface_t::make_effect(int32_t row_id, const effect_origin_t& origin, int32_t direction,
                                          const effect_targets_t& targets, double first_time,
                                          point_adjuster_t adjuster) const {
    const std::optional<effectinf_t> row = effect_row(row_id);
    if (!row)
        return std::make_shared<callback_t>(implement, std::function<void()>());
    std::vector<effect_pair_t> pairs = make_effect_pairs(*row, origin, direction, targets);
    if (pairs.empty())
        return std::make_shared<callback_t>(implement, std::function<void()>());
    auto command = std::make_shared<effect_command_t>(*row);
    SEffectRequest& q = command->request;
    q.id = row->effect();
    const uint8_t f0 = row->flags0(), f1 = row->flags1(), f2 = row->flags2();
    double a = row->param_a();
    if (f1 & effect1_a_zero)
        a = 0.0;
    else if (f2 & effect2_a_player_exact)
        a = player_value(false);
    else if (f1 & effect1_a_player)
        a = player_value((f2 & effect2_player_tens) != 0);
    else if (f0 & effect0_a_first_time)
        a = first_time;
    set_parameter(q, false, a, (f0 & effect0_a_int) != 0);
    double b = row->param_b();
    if (f2 & effect2_b_from_player) {
        const int32_t v = player_value((f2 & effect2_player_tens) != 0);
        b = v == 10 ? 20.0 : v == 20 ? 10.0 : 0.0;
    }
    set_parameter(q, true, b, (f0 & effect0_b_int) != 0);
    command->scale =
        row->scale() *
        ((f0 & effect0_scale_by_width) ? float(origin.rect.high.x) - float(origin.rect.low.x) : 1.0f);
    command->direction_offset = (f1 & effect1_turn) ? kEffectTablePi : 0.0f;
    if (direction >= 0 && direction <= 7) {
        const stratum::grid_point d = stratum::direction_offset(direction);
        command->fallback_direction = std::atan2(float(d.y), float(d.x)) + kEffectTablePi / 2.0f;
    } else {
        command->fallback_direction = kEffectTableNaN;
    }
    command->height_offset = row->height_offset();
    command->implement = implement;
    command->origin = origin;
    command->pairs = std::move(pairs);
    command->adjuster = std::move(adjuster);
    return std::make_shared<callback_t>(implement, [command] { command->run(); });
}

driver::node_ptr interface_t::play_effect(int32_t row_id, const effect_origin_t& origin, int32_t direction,
                                          const effect_targets_t& targets, point_adjuster_t adjuster) const {
    const stratum::float_point o = stratum::cell_center(origin.rect);
    stratum::float_point nearest = o;
    float best = std::numeric_limits<float>::infinity();
    for (stratum::float_point p : targets.points) {
        const float dx = p.x - o.x, dy = p.y - o.y, d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    const std::array<double, 4> times = effect_times(row_id, origin.rect, nearest);
    return make_effect(row_id, origin, direction, targets, times[0], std::move(adjuster));
}

} // namespace quillon::Interface
