#include "battle/interface/hud/widgets_drawer.h"

#include "battle/interface/step.h"
#include "scene/core.h"
#include "scene/graphic_records.h"

#include <algorithm>
#include <cmath>

namespace quillon::Interface {

int32_t truncated_int(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

// ---- drawers ----

widgets_drawer_t::widgets_drawer_t(const std::shared_ptr<widgets_drawer_t>& self, core::core_t* core,
                                   draw::priority_id priority)
    : has_children_t(priority, 0.0f), core(core) {
    if (core && core->drawers)
        core->drawers->weak_list_push_pruned(self);
}

void widgets_drawer_t::drop(const std::shared_ptr<void>& child) {
    held.erase(std::remove(held.begin(), held.end(), child), held.end());
}

void widgets_drawer_t::translate(float x, float y) {
    bone = graphic::make_translation(x, y);
}

void widget_group_t::drop(const std::shared_ptr<void>& child) {
    held.erase(std::remove(held.begin(), held.end(), child), held.end());
}

void widget_group_t::clear() {
    held.clear();
}

movable_widgets_drawer_t::movable_widgets_drawer_t(const std::shared_ptr<movable_widgets_drawer_t>& self,
                                                   core::core_t* core, const D3DXVECTOR2& position)
    : widgets_drawer_t(self, core, draw::priority_id(0x7fff800e)), advancer::node_t(0), position(position) {
    translate(position.x, position.y);
    if (core && core->advancers)
        core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(self, self.get()));
    if (core && core->owned)
        core->owned->adopt(std::shared_ptr<suicider::node_t>(self, self.get()));
}

void movable_widgets_drawer_t::move_to(const D3DXVECTOR2& target, bool jump, bool remove_on_arrival) {
    if (jump) {
        position = target;
        translate(target.x, target.y);
        if (remove_on_arrival)
            slide.reset(new slide_t{target.x, target.y, target.x, target.y, true});
        else
            slide.reset();
        return;
    }
    if (position.x == target.x && position.y == target.y && !remove_on_arrival)
        return;
    if (slide) {
        slide->to_x = target.x;
        slide->to_y = target.y;
        slide->remove_on_arrival = remove_on_arrival;
    } else {
        slide.reset(new slide_t{position.x, position.y, target.x, target.y, remove_on_arrival});
    }
    position = target;
}

void movable_widgets_drawer_t::advance(const inputter::state_t& step) {
    if (!live(step) || !slide)
        return;
    const double dx = slide->to_x - slide->from_x, dy = slide->to_y - slide->from_y;
    if (std::sqrt(dx * dx + dy * dy) <= 1.0) {
        translate(float(slide->to_x), float(slide->to_y));
        const bool remove = slide->remove_on_arrival;
        slide.reset();
        if (remove && owner)
            suicide();
        return;
    }
    const double dt = step_time(step);
    auto move = [dt](double& from, double d) {
        const double m = std::min(std::fabs(d), std::sqrt(std::fabs(d)) * dt * 50.0);
        from += d < 0 ? -m : d > 0 ? m : 0.0;
    };
    const int32_t old_x = truncated_int(slide->from_x), old_y = truncated_int(slide->from_y);
    move(slide->from_x, dx);
    move(slide->from_y, dy);
    if (truncated_int(slide->from_x) != old_x || truncated_int(slide->from_y) != old_y)
        translate(float(slide->from_x), float(slide->from_y));
}

} // namespace quillon::Interface
