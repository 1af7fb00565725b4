#include "battle/control/btCursor.h"

#include "battle/control/btInputServices.h"
#include "battle/unit/unit_t.h"
#include "scene/has_3d.h"
#include "scene/input_info.h"
#include "scene/nodes.h"
#include "scene/screen_geometry.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace quillon::battle {

namespace {

constexpr float cursor_half_pi = 1.5707964f;
constexpr float degrees_per_radian = 57.29578f;

// The bearing of a grid offset: 0 toward smaller y, growing clockwise; NaN for the zero offset.
float cursor_bearing(float dx, float dy) {
    if (dx == 0.0f && dy == 0.0f)
        return cursor_t::nan;
    return std::atan2(dy, dx) + cursor_half_pi;
}

// x + W*y inside the held floor, else -1.
int64_t cursor_index_of(stratum::grid_point p) {
    if (uint32_t(p.x) < stratum::grid_width && uint32_t(p.y) < stratum::grid_height)
        return int64_t(p.x) + int64_t(stratum::grid_width) * p.y;
    return -1;
}

void append_ascii(std::u16string& out, const std::string& text) {
    out.append(text.begin(), text.end());
}

void append_int(std::u16string& out, int64_t v) {
    append_ascii(out, std::to_string(v));
}

// A grid coordinate shown to the player (2 less), an unset one as it stands.
void append_shown(std::u16string& out, int32_t v) {
    append_int(out, v == stratum::unset_coord ? int64_t(v) : int64_t(v) - 2);
}

// Floats as the default stream format writes them (six significant digits); NaN as "nan".
void append_float(std::u16string& out, float v) {
    if (std::isnan(v)) {
        out.append(u"nan");
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(v));
    append_ascii(out, buffer);
}

} // namespace

const D3DXPLANE& ground_plane() {
    static const D3DXPLANE plane = [] {
        D3DXPLANE p;
        const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXPlaneFromPointNormal(&p, &origin, &up);
        return p;
    }();
    return plane;
}

void pick_grid_cell(cursor_t& cursor, const inputter::state_t& state,
                    const std::shared_ptr<unit::unit_t>& player) {
    D3DXVECTOR2 mouse(cursor_t::nan, cursor_t::nan);
    bool in_view = false;
    if (input_info::input_inf_t* summary = state.input_summary) {
        auto& pointer = summary->cursor;
        if (pointer.read_stamp != summary->step_counter) {
            pointer.read_stamp = summary->step_counter;
            pointer.update();
        }
        mouse = pointer.value.first;
        in_view = pointer.inside();
    }
    pick_grid_cell(cursor, mouse, in_view, player.get());
}

void pick_grid_cell(cursor_t& c, D3DXVECTOR2 mouse, bool in_view, const unit::unit_t* player) {
    const SIZE screen = screen_geometry::screen_size();
    c.mouse = mouse;
    c.in_view = in_view;
    c.inside = in_view || (0.0f <= mouse.x && 0.0f <= mouse.y && mouse.x < float(screen.cx) &&
                           mouse.y < float(screen.cy));

    // The pointer's ray from the near to the far plane; the view-projection stands in as the world matrix.
    const core::view_snapshot_t& view = core::view_snapshot;
    const D3DXVECTOR3 ends_in[2] = {{mouse.x, mouse.y, 0.0f}, {mouse.x, mouse.y, 1.0f}};
    D3DXVECTOR3 ends[2] = {{cursor_t::nan, cursor_t::nan, cursor_t::nan},
                           {cursor_t::nan, cursor_t::nan, cursor_t::nan}};
    D3DXVec3UnprojectArray(ends, sizeof(D3DXVECTOR3), ends_in, sizeof(D3DXVECTOR3), &view.stored_viewport,
                           nullptr, nullptr, &view.stored_view_projection, 2);
    if (!D3DXPlaneIntersectLine(&c.hit, &ground_plane(), &ends[0], &ends[1]))
        c.hit = ends[1];

    const float w = float(stratum::grid_width), h = float(stratum::grid_height);
    c.grid = {w * 0.5f + c.hit.x / 5.0f, (h - 1.0f) - (h * 0.5f + c.hit.z / 5.0f)};
    c.cell = stratum::to_grid_point(c.grid);

    if (!player) {
        c.centre = {cursor_t::nan, cursor_t::nan};
        c.offset = {0.0f, 0.0f};
        c.offset_cells = {0, 0};
        c.angle = cursor_t::nan;
        c.direction = -1;
        return;
    }
    const stratum::grid_point at = player->area.low;
    c.centre = player->center();
    c.offset = {c.grid.x - c.centre.x, c.grid.y - c.centre.y};
    c.offset_cells = stratum::to_grid_point(c.offset);
    if (at == c.cell) {
        // On the player's own cell the exact pointer position inside the cell decides.
        c.angle = cursor_bearing(c.offset.x, c.offset.y);
    } else {
        auto difference = [](int32_t a, int32_t b) {
            if (a == stratum::unset_coord || b == stratum::unset_coord)
                return cursor_t::nan;
            return float(int64_t(a) - int64_t(b));
        };
        c.angle = cursor_bearing(difference(c.cell.x, at.x), difference(c.cell.y, at.y));
    }
    c.direction = stratum::dir8_from_angle(c.angle);
}

void describe_cell(std::u16string& out, const cursor_t& c, const turn_numbers_t& turn) {
    out.append(u"grid(");
    append_shown(out, c.cell.x);
    out.append(u",");
    append_shown(out, c.cell.y);
    out.append(u") internal(");
    append_int(out, c.cell.x);
    out.append(u",");
    append_int(out, c.cell.y);
    out.append(u":");
    append_int(out, cursor_index_of(c.cell));
    out.append(u") offset(");
    append_int(out, c.offset_cells.x);
    out.append(u",");
    append_int(out, c.offset_cells.y);
    out.append(u") dir(");
    direction_name(out, c.direction);
    out.append(u") turn(");
    append_int(out, turn.sub_phase);
    out.append(u":");
    append_int(out, turn.phase);
    out.append(u":");
    append_int(out, turn.counter);
    if (turn.base != 0) {
        out.append(u"-");
        append_int(out, turn.base);
    }
    out.append(u")");
}

void describe_point(std::u16string& out, const cursor_t& c) {
    auto shown = [](float v) { return std::isnan(v) ? v : v - 2.0f; };
    out.append(u"grid(");
    append_float(out, shown(c.grid.x));
    out.append(u",");
    append_float(out, shown(c.grid.y));
    out.append(u") internal(");
    append_float(out, c.grid.x);
    out.append(u",");
    append_float(out, c.grid.y);
    out.append(u":");
    append_int(out, cursor_index_of(stratum::to_grid_point(c.grid)));
    out.append(u") offset(");
    append_float(out, c.offset.x);
    out.append(u",");
    append_float(out, c.offset.y);
    out.append(u") dir(");
    append_float(out, c.angle * degrees_per_radian);
    out.append(u")");
}

void describe_screen(std::u16string& out, const cursor_t& c) {
    out.append(c.in_view ? u"On Screen" : c.inside ? u"on screen" : u"OffScreen");
    out.append(u" world(");
    append_float(out, c.hit.x);
    out.append(u",");
    append_float(out, c.hit.y);
    out.append(u",");
    append_float(out, c.hit.z);
    out.append(u") screen(");
    append_float(out, c.mouse.x);
    out.append(u",");
    append_float(out, c.mouse.y);
    out.append(u")");
}

} // namespace quillon::battle
