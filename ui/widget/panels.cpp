#include "ui/widget/panels.h"

#include "scene/graphic_records.h"
#include "ui/menu2/DrawScopes.h"

#include <algorithm>

namespace quillon::widget {

bool& frame_backdrop_enabled() {
    static bool enabled = false;
    return enabled;
}

frame_box_t::frame_box_t(const frect_t& rect)
    : writable_rect_t<frame_box_t>(rect), writable_alpha_t<frame_box_t>(1.0), built_(unbuilt(geometry)),
      appearance_(std::make_shared<menu2::CStandardFrameAppearance>(0.0f, 0.0f)) {
    if (frame_backdrop_enabled())
        appearance_->backdrop = true;
}

void frame_box_t::prepare(const graphic::draw_context_t& context) {
    D3DXVECTOR3 scale, translation;
    D3DXQUATERNION rotation;
    if (graphic::decompose(context.matrix, &scale, &rotation, &translation) &&
        (scale != scale_ || translation != translation_)) {
        scale_ = scale;
        translation_ = translation;
        built_ = unbuilt(geometry);
    }
    if (built_ == counter(geometry))
        return;
    built_ = counter(geometry);
    const frect_t& r = rect();
    width_ = round_half_even((r.right - r.left) * scale_.x);
    height_ = round_half_even((r.bottom - r.top) * scale_.y);
    x_ = round_half_even(scale_.x * r.left + translation_.x);
    y_ = round_half_even(scale_.y * r.top + translation_.y);
    appearance_->SetSize(width_, height_);
}

void frame_box_t::draw(const graphic::draw_context_t& context) {
    const double a = std::min(1.0, alpha() * context.alpha);
    if (a <= 0 || !appearance_)
        return;
    appearance_->SetAlpha((float)a);
    menu2::SDrawTransform transform(x_, y_, 1.0f, 1.0f);
    menu2::CDraw2DScope scope(false);
    appearance_->Render(&transform);
}

} // namespace quillon::widget
