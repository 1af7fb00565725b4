#include "battle/interface/hud/cockpit_t.h"

#include "battle/interface/hud/caption_drawer.h"
#include "battle/interface/hud/dp_drawer.h"
#include "battle/interface/hud/player_drawers.h"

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

void cockpit_t::make_drawers(int32_t player, int32_t level, const cockpit_stats_t& current,
                             const cockpit_stats_t& maximum, int32_t floor, int32_t) {
    pc_drawer = pre_shared::make_pre_shared<pc_drawer_t>(core, player, level, current.hp, maximum.hp, true);
    mp_drawer = pre_shared::make_pre_shared<mp_drawer_t>(core, current.mp, maximum.mp, true);
    tp_drawer = pre_shared::make_pre_shared<tp_drawer_t>(core, current.tp, maximum.tp, true);
    floor_drawer = pre_shared::make_pre_shared<floor_drawer_t>(core, floor, true);
    caption_narrow = pre_shared::make_pre_shared<caption_drawer_t>(core, false);
    caption_wide = pre_shared::make_pre_shared<caption_drawer_t>(core, true);
}

void cockpit_t::caption(const wstring_t& first, const wstring_t& second, std::weak_ptr<const void> owner,
                        bool wide) {
    if (wide && caption_narrow)
        caption_narrow->drop_text(first);
    caption_drawer_t* target = wide ? caption_wide.get() : caption_narrow.get();
    if (!target || (first.empty() && second.empty()))
        return;
    target->queue.push_back(caption_entry_t{first, second, wide, std::move(owner)});
    if (target->state == caption_drawer_t::idle || target->state == caption_drawer_t::fading_out)
        target->state = caption_drawer_t::fading_in;
    target->show_entry(first, second, wide);
    if (wide)
        target->group->alpha = 1.0;
}

} // namespace quillon::Interface
