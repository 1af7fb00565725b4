#include "battle/interface/stage_light.h"

#include "battle/interface/step.h"
#include "scene/field_services.h"
#include "scene/has_3d.h"

#include <cmath>

namespace quillon::Interface {

namespace {

D3DCOLORVALUE scaled(const D3DCOLORVALUE& c, double k) {
    const float f = float(k);
    return D3DCOLORVALUE{c.r * f, c.g * f, c.b * f, c.a * f};
}

core::field_view_t* working_view(core::has_3d_t* stage) {
    return stage && stage->impl && stage->impl->view ? stage->impl->view->working.get() : nullptr;
}

} // namespace

light_t::light_t(core::has_3d_t* stage, const std::shared_ptr<void>& owner, const D3DLIGHT9& target,
                 double fade_in, double fade_out)
    : stage(stage), owner(owner), target(target), working(target), fade_in(fade_in), fade_out(fade_out) {
    if (stage && stage->impl)
        slot = stage->impl->find_free_light();
    if (fade_in > 0.0) {
        working.Diffuse = working.Specular = working.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    } else {
        phase = 0;
    }
    if (slot >= 0) {
        write();
        working_view(stage)->light_used()[slot] = 1;
    }
}

light_t::~light_t() {
    if (slot >= 0)
        if (core::field_view_t* view = working_view(stage))
            view->light_used()[slot] = 0;
}

void light_t::write() {
    if (slot < 0 || !stage || !stage->impl)
        return;
    D3DLIGHT9 shown = working;
    if (shown.Type == D3DLIGHT_POINT) {
        if (std::isnan(target.Position.x))
            shown.Position.x = 0.0f;
        if (std::isnan(target.Position.y))
            shown.Position.y = 0.0f;
        if (std::isnan(target.Position.z))
            shown.Position.z = 0.0f;
    }
    working.Position = shown.Position;
    stage->impl->set_light(slot, shown);
}

void light_t::show(double k) {
    working.Diffuse = scaled(target.Diffuse, k);
    working.Specular = scaled(target.Specular, k);
    working.Ambient = scaled(target.Ambient, k);
    write();
}

void light_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    const double dt = step_time(step);
    if (!owner.expired()) {
        if (phase != -1)
            return;
        elapsed += dt;
        if (elapsed < fade_in) {
            show(elapsed / fade_in);
        } else {
            phase = 0;
            show(1.0);
        }
        return;
    }
    if (phase != 1) {
        // The fade-out starts from the brightness reached, also in the middle of a fade-in.
        target = working;
        elapsed = 0.0;
        phase = 1;
    }
    elapsed += dt;
    if (elapsed < fade_out) {
        show(1.0 - elapsed / fade_out);
        return;
    }
    suicide();
}

} // namespace quillon::Interface
