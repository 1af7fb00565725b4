#include "battle/interface/hud/pop_any.h"

#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/step.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"
#include "scene/core.h"
#include "scene/graphic_records.h"
#include "scene/has_3d.h"
#include "scene/screen_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::Interface {

namespace POP_ANY {

namespace {

constexpr motion_t kPresets[5] = {
    {0.5, 2.5 - 0.33, 2.5, 1.4, -75.0f, -75.0f, 0.6, 0.25f, 1.0f},
    {0.5, 1.25 - 0.33, 1.25, 0.9, -75.0f, -75.0f, 0.6, 0.25f, 1.0f},
    {0.0, 0.7 - 0.33, 0.7, 0.4, -75.0f, -75.0f, 0.6, 0.66f, 0.66f},
    {0.5, 2.5 - 0.33, 2.5, 1.4, -75.0f, -100.0f, 0.6, 0.25f, 1.0f},
    {0.5, 2.5 - 0.33, 2.5, 1.4, -40.0f, -100.0f, 0.6, 0.25f, 1.0f},
};

// A world point on the screen through the viewport and view-projection of the last 3D frame (the device's
// own while no 3D frame was drawn yet).
D3DXVECTOR3 pop_any_project(const D3DXVECTOR3& world) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 screen(world);
    const core::view_snapshot_t& snapshot = core::view_snapshot;
    if (snapshot.revision != -1) {
        D3DXVec3Project(&screen, &world, &snapshot.stored_viewport, &snapshot.stored_view_projection,
                        &identity, &identity);
        return screen;
    }
    if (IDirect3DDevice9* d = graphic::device()) {
        D3DVIEWPORT9 viewport{};
        D3DMATRIX view{}, projection{};
        d->GetViewport(&viewport);
        d->GetTransform(D3DTS_VIEW, &view);
        d->GetTransform(D3DTS_PROJECTION, &projection);
        const D3DXMATRIX v(view), p(projection);
        D3DXVec3Project(&screen, &world, &viewport, &p, &v, &identity);
    }
    return screen;
}

bool pop_any_finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

const motion_t& motion_preset(int32_t index) {
    switch (index) {
    case 0:
    case 2:
    case 3:
    case 4:
        return kPresets[index];
    default:
        return kPresets[1];
    }
}

// ---- shapes ----

image_shape_t::image_shape_t(core::core_t* core, int32_t image_id)
    : image(std::make_shared<widget::image_box_t>(image_id, D3DXVECTOR2(0.0f, 0.0f), 0.0, 1.0f)) {
    image->set_priority(draw::priority_id(sprite_shape_t::hud_priority), 1.0f);
    image->set_round(false);
    if (core && core->drawers)
        core->drawers->weak_list_push_pruned(image);
}

void image_shape_t::set_position(float x, float y) {
    image->set_position(D3DXVECTOR2(x, y));
}

void image_shape_t::set_scale(float s) {
    image->set_scale(D3DXVECTOR2(s, s));
}

void image_shape_t::set_alpha(double a) {
    image->set_alpha(a);
}

void shape_ex::set_position(float x, float y) {
    if (!inner)
        return;
    const RECT layout = screen_geometry::layout_rect();
    const double s = screen_geometry::interface_scale();
    inner->set_position(float(layout.left + s * x), float(layout.top + s * y));
}

void shape_ex::set_scale(float s) {
    if (inner)
        inner->set_scale(s * scale);
}

void shape_ex::set_alpha(double a) {
    if (inner)
        inner->set_alpha(a);
}

// ---- the pop-up ----

pop_any_t::pop_any_t(const std::shared_ptr<pop_any_t>& self, core::core_t* core, stratum::grid_point cell,
                     const motion_t& motion, std::unique_ptr<singly_request_t> request,
                     std::shared_ptr<shape_t> shape)
    : advancer::node_t(0), motion(&motion), shape(std::move(shape)), request(std::move(request)) {
    // An unset coordinate leaves its world component NaN: such a pop-up stays hidden but runs its course.
    world = stratum::grid_to_world(stratum::to_float_point(cell));
    world.y = 0.0f;
    if (cell.x == stratum::unset_coord)
        world.x = std::numeric_limits<float>::quiet_NaN();
    if (cell.y == stratum::unset_coord)
        world.z = std::numeric_limits<float>::quiet_NaN();
    if (motion.scale_from == motion.scale_to && this->shape)
        this->shape->set_scale(motion.scale_to);
    if (core) {
        if (core->advancers)
            core->advancers->weak_list_push_pruned(self);
        if (core->owned)
            core->owned->adopt(self);
    }
    update();
}

void pop_any_t::advance(const inputter::state_t& step) {
    if (!live(step) || !(step_time(step) > 0.0))
        return;
    elapsed += step_time(step);
    if (elapsed < motion->end)
        update();
    else
        suicide();
}

void pop_any_t::update() {
    const motion_t& m = *motion;
    if (shape) {
        if (!pop_any_finite(world)) {
            shape->set_alpha(0.0);
        } else {
            const D3DXVECTOR3 screen = pop_any_project(world);
            const RECT layout = screen_geometry::layout_rect();
            const double s = screen_geometry::interface_scale();
            const float x = float((screen.x - layout.left) / s), y = float((screen.y - layout.top) / s);
            const double r = m.rise_duration == 0.0 ? 1.0 : std::clamp(elapsed / m.rise_duration, 0.0, 1.0);
            shape->set_position(x, y + m.y_offset + float(std::pow(r, 0.2)) * m.rise_height);
            if (m.scale_from != m.scale_to) {
                const double u = m.scale_duration == 0.0 ? 1.0 : elapsed / m.scale_duration;
                const double lo = std::min(m.scale_from, m.scale_to), hi = std::max(m.scale_from, m.scale_to);
                const double scale = std::clamp(m.scale_from + (m.scale_to - m.scale_from) * u, lo, hi);
                shape->set_scale(float(std::pow(scale, 0.2)));
            }
            double a;
            if (elapsed < m.fade_in_end)
                a = std::pow(elapsed / m.fade_in_end, 0.2);
            else if (elapsed < m.hold_end)
                a = 1.0;
            else
                a = m.end == m.hold_end ? 0.0 : 1.0 - (elapsed - m.hold_end) / (m.end - m.hold_end);
            shape->set_alpha(a);
        }
    }
    if (request && m.end + request->time_offset <= elapsed) {
        std::unique_ptr<singly_request_t> due = std::move(request);
        if (due->handle && due->handle->implement && due->handle->implement->driver2)
            due->handle->implement->driver2->push(
                due->handle->play_singly(due->kind, due->area, due->unit, due->area));
    }
}

} // namespace POP_ANY

// ---- the cockpit's pop-ups ----

namespace {

void start_pop(core::core_t* core, stratum::grid_point cell, int32_t preset,
               std::unique_ptr<POP_ANY::singly_request_t> request, std::shared_ptr<shape_t> shape) {
    pre_shared::make_pre_shared<POP_ANY::pop_any_t>(core, cell, POP_ANY::motion_preset(preset),
                                                    std::move(request), std::move(shape));
}

} // namespace

void cockpit_t::pop_any(int32_t row_id, stratum::grid_point cell, int32_t preset, int32_t effect_unit) {
    const std::optional<info::unitinf_t> row = info::unit_row(row_id);
    if (!row)
        return;
    std::unique_ptr<POP_ANY::singly_request_t> request;
    if (effect_unit != 0)
        request.reset(new POP_ANY::singly_request_t{implement ? implement->handle : nullptr, 82, effect_unit,
                                                    stratum::grid_rect{cell, {cell.x + 1, cell.y + 1}},
                                                    -0.3});
    const int32_t picture = row->group();
    const int32_t image_id = picture == 0 ? 0 : (picture | 0x200000);
    start_pop(core, cell, preset, std::move(request),
              std::make_shared<POP_ANY::image_shape_t>(core, image_id));
}

void cockpit_t::pop_image(stratum::grid_point cell, int32_t image_id) {
    start_pop(core, cell, 0, nullptr, std::make_shared<POP_ANY::image_shape_t>(core, image_id));
}

void cockpit_t::pop_puppet(stratum::grid_point cell, const actorinf_t& row) {
    if (row.kind() != 'M' && row.kind() != 'S')
        return;
    const btConfig::entry_t* entry = btConfig::at(82);
    const float f = entry ? entry->as_float(0.5f) : 0.5f;
    const float scale = row.scale() * row.popup_scale() * float(screen_geometry::interface_scale()) * f;
    std::shared_ptr<shape_t> figure = make_shape(core, implement ? implement->stage : nullptr, row);
    start_pop(core, cell, 3, nullptr, std::make_shared<POP_ANY::shape_ex>(std::move(figure), scale));
}

} // namespace quillon::Interface
