#include "scene/draw_tree.h"

namespace quillon::draw {

has_bone_t::has_bone_t(priority_id priority, float depth)
    : node_t(priority, depth), bone(graphic::identity_matrix()) {}

graphic::draw_context_t has_bone_t::child_context(const graphic::draw_context_t& parent) {
    const graphic::matrix_ptr identity = graphic::identity_matrix();
    graphic::matrix_ptr matrix;
    if (parent.matrix == identity) {
        matrix = bone;
    } else if (bone == identity) {
        matrix = parent.matrix;
    } else {
        matrix = std::make_shared<D3DXMATRIXA16>();
        D3DXMatrixMultiply(matrix.get(), bone.get(), parent.matrix.get());
    }
    const auto filters = graphic::choose_filter((DWORD)filter, parent.filter.second, matrix);
    const std::pair<int32_t, int32_t> blends{parent.blend.second, blend == -1 ? parent.blend.second : blend};
    return graphic::draw_context_t(std::move(matrix), filters, blends, alpha * parent.alpha);
}

void has_bone_t::prepare(const graphic::draw_context_t& parent) {
    prepare_bone(child_context(parent), parent);
}

void has_bone_t::draw(const graphic::draw_context_t& parent) {
    const graphic::draw_context_t context = child_context(parent);
    graphic::filter_change_t filter_change(context.filter);
    graphic::blend_change_t blend_change(context.blend);
    draw_bone(context, parent);
}

} // namespace quillon::draw
