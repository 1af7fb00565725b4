#include "scene/nodes.h"

namespace quillon {

int32_t advancer::container_t::push_counter = 0;
int32_t draw::detail::container_t::push_counter = 0;
int32_t inputter::container_t::push_counter = 0;

void draw::node_t::set_priority(priority_id p, float d) {
    if (p != priority || d != depth)
        ++detail::container_t::push_counter;
    priority = p;
    depth = d;
}

void inputter::container_t::dispatch(state_t& state) {
    sort_if_stale();
    // The receiver points at a weak reference that lives through the call (the focus copy, or the node's own
    // self-reference while the walk holds the node).
    const std::weak_ptr<node_t> focus_copy = focus;
    std::shared_ptr<node_t> focused = focus_copy.lock();
    if (focused) {
        state.focus = &focus_copy;
        focused->input(state);
    }
    walk([&](node_t& node) {
        if (&node == focused.get())
            return;
        state.focus = &node.self;
        node.input(state);
    });
    state.focus = nullptr;
}

} // namespace quillon
