// The cockpit's drawer framework: a drawer is a group of widgets drawn as one node of the core's draw list
// under one translation; movable drawers slide to a new position and can remove themselves on arrival; the
// animated number behind every gauge and number display.
#pragma once

#include "battle/interface/gauge_value.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/draw_tree.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/suicider.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quillon {
namespace core {
class core_t;
}
} // namespace quillon

namespace quillon::Interface {

// A truncated whole number of a double: NaN gives 0, values beyond the int range its nearest end.
int32_t truncated_int(double value);

// The whole part of an animated number's shown value (0 before its first value).
inline int32_t shown_of(const gauge_value_t& value) {
    return truncated_int(value.displayed);
}

class widgets_drawer_t : public draw::has_children_t,
                         public pre_shared::enable_pre_shared_from_this<widgets_drawer_t> {
  public:
    // Registers itself (weakly) in the core's draw list.
    widgets_drawer_t(const std::shared_ptr<widgets_drawer_t>& self, core::core_t* core,
                     draw::priority_id priority);
    virtual ~widgets_drawer_t() = default;

    // Adds a widget (or a group) as a child; the drawer holds it.
    template <class T> const std::shared_ptr<T>& add(const std::shared_ptr<T>& child) {
        held.push_back(child);
        weak_list_push_pruned(child);
        return child;
    }
    // Lets go of a child added before.
    void drop(const std::shared_ptr<void>& child);
    // The translation of the group.
    void translate(float x, float y);

    core::core_t* core;
    std::vector<std::shared_ptr<void>> held;
};

// A group of widgets inside a drawer (holds its children).
class widget_group_t : public draw::has_children_t {
  public:
    explicit widget_group_t(draw::priority_id priority = draw::priority_id(0))
        : has_children_t(priority, 0.0f) {}
    template <class T> const std::shared_ptr<T>& add(const std::shared_ptr<T>& child) {
        held.push_back(child);
        weak_list_push_pruned(child);
        return child;
    }
    void drop(const std::shared_ptr<void>& child);
    void clear();

    std::vector<std::shared_ptr<void>> held;
};

class movable_widgets_drawer_t : public widgets_drawer_t, public advancer::node_t, public suicider::node_t {
  public:
    struct slide_t {
        double from_x, from_y, to_x, to_y;
        bool remove_on_arrival;
    };

    // At the position from the start; enters the core's advance list and hands itself to the core's
    // self-removal list, which owns it.
    movable_widgets_drawer_t(const std::shared_ptr<movable_widgets_drawer_t>& self, core::core_t* core,
                             const D3DXVECTOR2& position);

    // A jump moves at once; otherwise the panel slides from where it is now. The position is the destination
    // at once. With remove_on_arrival the panel removes itself when it gets there.
    void move_to(const D3DXVECTOR2& target, bool jump, bool remove_on_arrival);
    // The slide, in live steps.
    void advance(const inputter::state_t& step) override;

    D3DXVECTOR2 position;
    std::unique_ptr<slide_t> slide;
};

// A panel whose dimmable widgets follow an opacity of the HUD's dimming.
class has_update_loss_t {
  public:
    virtual ~has_update_loss_t() = default;
    // Applies `loss` (the caller stores it first).
    virtual void update_loss() = 0;

    double loss = 1.0;
};

class base_hp_drawer_t : public has_update_loss_t {};

} // namespace quillon::Interface
