#include "battle/interface/hud/cockpit_t.h"

#include "app/SoundCache.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/step.h"
#include "scene/core.h"
#include "scene/graphic_scopes.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"
#include "scene/suicider.h"
#include "ui/widget/image_box.h"
#include "ui/widget/panels.h"

#include <algorithm>

namespace quillon::Interface {

namespace {

// The exclamation: a self-removing advance node that places its image box over the cell while it lasts.
class pop_exclamation_t : public advancer::node_t, public suicider::node_t {
  public:
    pop_exclamation_t(stratum::grid_point cell, std::shared_ptr<widget::image_box_t> box)
        : advancer::node_t(0), cell(cell), box(std::move(box)) {}

    void advance(const inputter::state_t& step) override {
        if (!live(step))
            return;
        timer += step_time(step);
        if (timer >= 1.0) {
            box.reset();
            suicide();
            return;
        }
        place();
        box->set_alpha(exclamation_opacity(timer));
        const float s = float(base_scale * exclamation_scale(timer));
        box->set_scale(D3DXVECTOR2(s, s));
    }

    void place() {
        IDirect3DDevice9* d = graphic::device();
        const D3DXVECTOR3 world = stratum::grid_to_world(stratum::to_float_point(cell));
        D3DXVECTOR3 screen(world);
        if (d) {
            D3DVIEWPORT9 viewport{};
            D3DMATRIX view{}, projection{};
            d->GetViewport(&viewport);
            d->GetTransform(D3DTS_VIEW, &view);
            d->GetTransform(D3DTS_PROJECTION, &projection);
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            const D3DXMATRIX v(view), p(projection);
            D3DXVec3Project(&screen, &world, &viewport, &p, &v, &identity);
        }
        const RECT layout = screen_geometry::layout_rect();
        const double s = screen_geometry::interface_scale();
        box->set_position(
            D3DXVECTOR2(float((screen.x - layout.left) / s), float((screen.y - layout.top) / s - 100.0)));
    }

    stratum::grid_point cell;
    std::shared_ptr<widget::image_box_t> box;
    double base_scale = 0.25;
    double timer = 0.0;
};

} // namespace

double exclamation_opacity(double t) {
    if (t < 0.1)
        return t / 0.1;
    if (t <= 0.9)
        return 1.0;
    return std::clamp(1.0 - (t - 0.9) / 0.1, 0.0, 1.0);
}

double exclamation_scale(double t) {
    if (t < 0.15)
        return std::clamp(0.05 + 0.95 * t / 0.15, 0.05, 1.0);
    if (t < 0.25)
        return std::clamp(1.0 - 0.05 * (t - 0.15) / 0.1, 0.95, 1.0);
    return std::clamp(0.95 + 0.05 * (t - 0.25) / 0.1, 0.95, 1.0);
}

cockpit_t::cockpit_t(implement_t* implement)
    : implement(implement), core(implement ? implement->core : nullptr) {
    widget::frame_backdrop_enabled() = true;
}

cockpit_t::~cockpit_t() = default;

void cockpit_t::pop_exclamation(stratum::grid_point cell) {
    auto box = std::make_shared<widget::image_box_t>(1011, D3DXVECTOR2(0.0f, 0.0f), 0.0, 0.25f * 0.05f);
    auto pop = std::make_shared<pop_exclamation_t>(cell, box);
    if (core) {
        if (core->drawers)
            core->drawers->weak_list_push_pruned(box);
        core->advancers->weak_list_push_pruned(pop);
        core->owned->adopt(pop);
    }
    sound::play(u"sc701", 1.0f, 0.0f, nullptr);
}

void cockpit_t::unit_left(int32_t) {}

cockpit_t::darkness_light_t cockpit_t::darkness_light() const {
    return {}; // no darkness overlay on the stage
}

} // namespace quillon::Interface
