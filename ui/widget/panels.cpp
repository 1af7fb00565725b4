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

namespace {

// The panels' geometry step: a new scale or translation of the transform forces a rebuild; a rebuild puts the
// rectangle in whole screen pixels. True when it rebuilt.
bool place_panel(base_t& widget, const frect_t& r, const graphic::draw_context_t& context, int32_t& built,
                 D3DXVECTOR3& scale, D3DXVECTOR3& translation, float& width, float& height, float& x,
                 float& y) {
    D3DXVECTOR3 s, t;
    D3DXQUATERNION rotation;
    if (graphic::decompose(context.matrix, &s, &rotation, &t) && (s != scale || t != translation)) {
        scale = s;
        translation = t;
        built = widget.unbuilt(geometry);
    }
    if (built == widget.counter(geometry))
        return false;
    built = widget.counter(geometry);
    width = round_half_even((r.right - r.left) * scale.x);
    height = round_half_even((r.bottom - r.top) * scale.y);
    x = round_half_even(scale.x * r.left + translation.x);
    y = round_half_even(scale.y * r.top + translation.y);
    return true;
}

} // namespace

void frame_box_t::prepare(const graphic::draw_context_t& context) {
    if (place_panel(*this, rect(), context, built_, scale_, translation_, width_, height_, x_, y_))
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

namespace quillon::widget {

balloon_box_t::balloon_box_t(const frect_t& rect)
    : writable_rect_t<balloon_box_t>(rect), writable_alpha_t<balloon_box_t>(1.0), built_(unbuilt(geometry)),
      balloon_(CreateCustomBalloon(0, 0, 0, 0, nullptr, nullptr,
                                   kBalloonOwnerDrawn | kBalloonKeepPlace | kBalloonCentred)) {}

balloon_box_t::~balloon_box_t() {
    backdropEffect_.reset();
    if (balloon_)
        DestroyBalloon(balloon_);
}

balloon_box_t& balloon_box_t::set_backdrop(bool on) {
    if (on != backdrop_) {
        backdrop_ = on;
        touch(geometry);
        if (!on)
            backdropEffect_.reset();
    }
    return *this;
}

void balloon_box_t::prepare(const graphic::draw_context_t& context) {
    if (!place_panel(*this, rect(), context, built_, scale_, translation_, width_, height_, x_, y_) ||
        !balloon_)
        return;
    const int32_t cx = (int32_t)round_half_even(width_ * 0.5f + x_);
    const int32_t cy = (int32_t)round_half_even(height_ * 0.5f + y_);
    const SIZE cell = BalloonCellSize(balloon_);
    balloon_->rect = RECT{0, 0, (LONG)width_ + 2 * cell.cx, 2 * cell.cy + (LONG)height_};
    balloon_->anchorX = cx;
    balloon_->anchorY = cy;
    balloon_->noTail = 1;
    PlaceBalloon(balloon_);
    if (backdrop_) {
        const int32_t bw = (int32_t)(width_ * 0.5f + 12), bh = (int32_t)(height_ * 0.5f + 12);
        backdropRect_ = RECT{cx - bw, cy - bh, cx + bw, cy + bh};
    }
}

void balloon_box_t::draw(const graphic::draw_context_t& context) {
    const double a = std::min(1.0, alpha() * context.alpha);
    if (a <= 0 || !balloon_)
        return;
    if (backdrop_)
        menu2::DrawBokeh(backdropEffect_, &backdropRect_, (float)(2 * a));
    balloon_->frameColor = ((D3DCOLOR)(a * 255) << 24) | 0xFFFFFF;
    DrawBalloon(balloon_);
}

} // namespace quillon::widget
