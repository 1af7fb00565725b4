// The per-frame node bases of a scene (advance, input and draw nodes), their lists, and the step state
// that advance and input nodes receive.
#pragma once

#include "qlib/noncopyable.h"
#include "scene/ptr_container.h"

#include <cstdint>
#include <memory>

namespace quillon {

namespace graphic {
struct draw_context_t;
}
namespace input_info {
class input_inf_t;
}

namespace inputter {
struct state_t;
class container_t;
} // namespace inputter

// ---- advance nodes ----

namespace advancer {

// A node stepped once per step, lower priority first. Destroyed through the shared pointer that made it.
class node_t : noncopyable {
  public:
    explicit node_t(int32_t priority = 0) : priority(priority) {}
    virtual void advance(const inputter::state_t& state) = 0;

    int32_t priority;

  protected:
    ~node_t() = default;
};

class container_t : noncopyable,
                    public ptr_container::container_t<node_t, container_t, std::weak_ptr<node_t>> {
  public:
    static int32_t push_counter;
    static constexpr bool counts_pushes = true;
    static bool node_less(const node_t& a, const node_t& b) { return a.priority < b.priority; }

    // Every live node's advance, in list order (the owner sorts the list first when it is stale).
    void for_each(const inputter::state_t& state) {
        walk([&](node_t& node) { node.advance(state); });
    }
};

} // namespace advancer

// ---- draw nodes ----

namespace draw {

// Draw priority: lower draws first, so a larger value is drawn on top.
enum priority_id : int32_t {};

class node_t : noncopyable {
  public:
    explicit node_t(priority_id priority = priority_id(0), float depth = 0.0f)
        : priority(priority), depth(depth) {}
    // Called by the first of the two draw walks.
    virtual void prepare(const graphic::draw_context_t&) {}
    virtual void draw(const graphic::draw_context_t& context) = 0;
    // Stores both; a change of either raises the draw family's push counter, so every draw list re-sorts.
    void set_priority(priority_id priority, float depth);

    priority_id priority;
    float depth; // among equal priorities the larger depth is drawn first

  protected:
    ~node_t() = default;
};

namespace detail {

class container_t : noncopyable,
                    public ptr_container::container_t<node_t, container_t, std::weak_ptr<node_t>> {
  public:
    static int32_t push_counter;
    static constexpr bool counts_pushes = true;
    // Smaller priority first; with equal priorities the larger depth first (a NaN depth never first).
    static bool node_less(const node_t& a, const node_t& b) {
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return a.depth > b.depth;
    }

    // The prepare walk (no sort).
    void for_each(const graphic::draw_context_t& context) {
        walk([&](node_t& node) { node.prepare(context); });
    }
    // Sorts when stale, then the draw walk.
    void draw_all(const graphic::draw_context_t& context) {
        sort_if_stale();
        walk([&](node_t& node) { node.draw(context); });
    }
    // The draw walk over the nodes whose priority lies in [lowest, highest].
    void draw_band(const graphic::draw_context_t& context, int32_t lowest, int32_t highest) {
        sort_if_stale();
        walk([&](node_t& node) {
            if (node.priority >= lowest && node.priority <= highest)
                node.draw(context);
        });
    }
};

} // namespace detail

class container_t : public detail::container_t {};

} // namespace draw

// ---- input nodes ----

namespace inputter {

class node_t {
  public:
    explicit node_t(int32_t priority = 0) : priority(priority) {}
    virtual void input(const state_t& state) = 0;

    int32_t priority;
    // Filled when the node is first pushed into an input list; the dispatch hands it on as the receiver.
    std::weak_ptr<node_t> self;

  protected:
    ~node_t() = default;
};

class container_t : public ptr_container::container_t<node_t, container_t, std::weak_ptr<node_t>> {
  public:
    // Nothing raises it: an input list keeps the order in which its nodes were pushed.
    static int32_t push_counter;
    static constexpr bool counts_pushes = false;
    static bool node_less(const node_t& a, const node_t& b) { return a.priority < b.priority; }

    template <class T> std::shared_ptr<T> weak_list_push_pruned(const std::shared_ptr<T>& node) {
        if (node && node->self.expired())
            node->self = std::shared_ptr<node_t>(node);
        return ptr_container::container_t<node_t, container_t, std::weak_ptr<node_t>>::weak_list_push_pruned(
            node);
    }
    // Hands the step's input to the focus first, then to every other live node in list order; nothing is
    // consumed. The state's receiver names the node being called.
    void dispatch(state_t& state);

    std::weak_ptr<node_t> focus;
};

// The step state that every advance and input node of one step receives.
struct state_t {
    double dt = 0.0;         // after scaling (a substep's share in substeps)
    double running_dt = 0.0; // dt while the scene runs and the hold flag is clear, else 0
    bool window_active = false;
    bool on_top = false;
    bool running = false;
    bool accepts_input = false;
    bool hold = false;
    bool boosted = false;
    container_t* inputters = nullptr;
    input_info::input_inf_t* input_summary = nullptr;
    bool fresh_input = false;
    // The receiver: the weak self-reference of the input node being called by the dispatch, null outside it
    // (a node makes itself the focus with `inputters->focus = *focus`).
    const std::weak_ptr<node_t>* focus = nullptr;
};

} // namespace inputter
} // namespace quillon
