#include "battle/interface/actor/figure_puppet.h"

#include "battle/interface/actor/actor_table.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/step.h"
#include "scene/core.h"
#include "scene/screen_geometry.h"

#include <cmath>

namespace quillon::Interface {

puppet_ex::puppet_ex(const std::shared_ptr<puppet_ex>& self, core::core_t* core, const actorinf_t& row,
                     const D3DXVECTOR2& point, float scale, std::shared_ptr<shape_t> figure, double opacity)
    : advancer::node_t(0), shape(std::move(figure)), x(point.x), y(point.y) {
    if (shape) {
        shape->set_position(x, y);
        shape->set_scale(scale);
        shape->set_alpha(opacity);
    }
    if ((row.flags() & actor_bob) && core && core->advancers)
        core->advancers->weak_list_push_pruned(self);
}

puppet_ex::~puppet_ex() {
    shape.reset();
}

void puppet_ex::set_alpha(double a) {
    if (shape)
        shape->set_alpha(a);
}

void puppet_ex::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    phase += 2.0 * step_time(step);
    if (shape)
        shape->set_position(x, float(std::cos(phase) * 5.0 * screen_geometry::interface_scale()) + y);
}

model_puppet_t::model_puppet_t(const std::shared_ptr<model_puppet_t>& self, core::core_t* core,
                               core::has_3d_t* layer, const interface_t* iface, const actorinf_t& row,
                               const D3DXVECTOR2& point, float scale, double opacity)
    : puppet_ex(self, core, row, point, scale, make_model_shape(row, layer), opacity) {
    if (!iface || !iface->owner || !iface->owner->cockpit)
        return;
    presentation = iface->owner;
    cockpit_t& cockpit = *iface->owner->cockpit;
    saved_radar_mode = cockpit.radar_mode();
    radar_mode_changed = saved_radar_mode == 2;
    if (radar_mode_changed)
        cockpit.set_radar_mode(1);
}

model_puppet_t::~model_puppet_t() {
    if (!radar_mode_changed)
        return;
    if (std::shared_ptr<implement_t> live = presentation.lock())
        if (live->cockpit)
            live->cockpit->set_radar_mode(saved_radar_mode);
}

std::shared_ptr<puppet_ex> make_puppet_ex(core::core_t* core, const actorinf_t& row, const D3DXVECTOR2& point,
                                          float scale, std::shared_ptr<shape_t> shape, double opacity) {
    return pre_shared::make_pre_shared<puppet_ex>(core, row, point, scale, std::move(shape), opacity);
}

std::shared_ptr<model_puppet_t> make_model_puppet(core::core_t* core, core::has_3d_t* layer,
                                                  const interface_t* iface, const actorinf_t& row,
                                                  const D3DXVECTOR2& point, float scale, double opacity) {
    return pre_shared::make_pre_shared<model_puppet_t>(core, layer, iface, row, point, scale, opacity);
}

std::shared_ptr<puppet_t> interface_t::load_puppet(core::core_t& core, core::has_3d_t* layer,
                                                   interface_t* iface, int32_t race,
                                                   const D3DXVECTOR2& position, float scale,
                                                   draw::priority_id priority, double opacity) {
    const std::optional<actorinf_t> found = actor_row(race);
    if (!found)
        return nullptr;
    const actorinf_t& row = *found;
    const double u = screen_geometry::interface_scale();
    const RECT layout = screen_geometry::layout_rect();
    const float s = float(double(scale) * u) * row.scale() * row.portrait_scale();
    const D3DXVECTOR2 point(s * row.portrait_offset(0) + float(double(position.x) * u) + float(layout.left),
                            s * row.portrait_offset(1) + float(double(position.y) * u) + float(layout.top));
    if (row.kind() == 'S')
        return make_puppet_ex(&core, row, point, s, make_sprite_shape(&core, row, priority), opacity);
    if (row.kind() == 'M' && layer)
        return make_model_puppet(&core, layer, iface, row, point, s, opacity);
    return nullptr;
}

} // namespace quillon::Interface
