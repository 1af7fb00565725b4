// The 2D draw tree: nodes with a transform of their own (bones) and nodes that carry child draw lists. A
// bone combines its transform, filter, blend preset and alpha with its parent's and passes the result to its
// drawing and to its children.
#pragma once

#include "scene/graphic_scopes.h"
#include "scene/nodes.h"

#include <cstdint>

namespace quillon::draw {

class has_bone_t : public node_t {
  public:
    has_bone_t(priority_id priority, float depth);

    void prepare(const graphic::draw_context_t& parent) override;
    void draw(const graphic::draw_context_t& parent) override;
    virtual void prepare_bone(const graphic::draw_context_t&, const graphic::draw_context_t&) {}
    virtual void draw_bone(const graphic::draw_context_t& context, const graphic::draw_context_t& parent) = 0;

    // The child context of this node under a parent context.
    graphic::draw_context_t child_context(const graphic::draw_context_t& parent);

    graphic::matrix_ptr bone; // the shared identity stands for no transform
    int32_t filter = 0;       // 0 automatic, else a texture filter for this subtree
    int32_t blend = -1;       // a blend preset for this subtree, -1 the parent's
    double alpha = 1.0;

  protected:
    ~has_bone_t() = default;
};

class has_children_t : public has_bone_t, public detail::container_t {
  public:
    has_children_t(priority_id priority, float depth) : has_bone_t(priority, depth) {}
    // The prepare walk of the children.
    void prepare_bone(const graphic::draw_context_t& context, const graphic::draw_context_t&) override {
        for_each(context);
    }
    // The draw walk of the children (sorted when stale).
    void draw_bone(const graphic::draw_context_t& context, const graphic::draw_context_t&) override {
        draw_all(context);
    }

  protected:
    ~has_children_t() = default;
};

} // namespace quillon::draw
