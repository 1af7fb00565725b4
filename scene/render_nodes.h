// The 3D layer's render nodes: objects drawn in the layer's numbered passes, visited in descending depth.
#pragma once

#include "qlib/noncopyable.h"
#include "scene/nodes.h"

#include <cstdint>
#include <memory>

namespace quillon::render {

// What a render pass hands its nodes.
struct param_t {
    const inputter::state_t* state; // for rendering: a shared all-zero state
    int32_t pass;                   // 0..7
    int32_t frame;                  // the layer's frame number
    uint8_t fog;                    // FOGENABLE after the field's fog was applied
    uint8_t second;                 // always false from the layer
};

class node_t : noncopyable {
  public:
    explicit node_t(float depth = 0.0f) : depth(depth) {}
    virtual void prepare(const inputter::state_t&) {}
    // Draws what belongs to the parameter's pass.
    virtual void render(const param_t& param) = 0;

    float depth; // larger depths are visited first

  protected:
    ~node_t() = default;
};

class container_t : noncopyable,
                    public ptr_container::container_t<node_t, container_t, std::weak_ptr<node_t>> {
  public:
    static int32_t push_counter;
    static constexpr bool counts_pushes = true;
    // Descending depth (a NaN depth never first).
    static bool node_less(const node_t& a, const node_t& b) { return a.depth > b.depth; }

    // The prepare walk (no sort).
    void prepare_all(const inputter::state_t& state) {
        walk([&](node_t& node) { node.prepare(state); });
    }
    // Sorts when stale, then one render pass.
    void render_pass(const param_t& param) {
        sort_if_stale();
        walk([&](node_t& node) { node.render(param); });
    }
};

} // namespace quillon::render
