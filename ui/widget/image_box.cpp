#include "ui/widget/image_box.h"

#include "ui/widget/solid_box.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "app/Settings.h"
#include "qlib/FileName.h"
#include "qlib/TextEncoding.h"
#include "scene/render_state_guards.h"

#include <cctype>
#include <iterator>

namespace quillon::widget {

namespace {
constexpr int kSpriteFolder = 5;
constexpr int kPictureFolder = 17;

bool starts_with_no_case(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower((unsigned char)text[i]) != std::tolower((unsigned char)prefix[i]))
            return false;
    return true;
}
} // namespace

std::optional<imageinf_t> find_image(int32_t id) {
    return image_table().find(id);
}

void path_texture_t::acquire() {
    CriticalSectionLock lock(GraphicsLock());
    D3DTexture* loaded = nullptr;
    if (!path.empty() && SUCCEEDED(D3DTexture::Acquire(path.c_str(), &loaded)) && loaded)
        texture = graphic::make_texture_ptr(loaded, true);
}

std::u16string image_path(const imageinf_t& row) {
    std::string name = row.picture_name();
    int kind = kPictureFolder;
    constexpr std::string_view prefix = "..\\sprite\\";
    if (starts_with_no_case(name, prefix)) {
        name.erase(0, prefix.size());
        kind = kSpriteFolder;
    }
    WCHAR wide[514];
    if (TRANS_CODE::ansi_to_wide_path(name.c_str(), wide) == 0 && !name.empty())
        return {};
    WCHAR path[MAX_PATH * 2];
    if (FAILED(CreateFileName(path, std::size(path), kind, wide)))
        return {};
    return path;
}

namespace detail {

image_box_t<void>::image_box_t() : built_geometry_(unbuilt(geometry)) {
    for (textured_vertex_t& v : vertices_)
        v = {0, 0, 0, 1.0f, 0xFFFFFFFF, 0, 0};
}

void image_box_t<void>::set_image(const std::optional<imageinf_t>& row) {
    texture_.reset();
    if (row) {
        std::u16string path = image_path(*row);
        if (!path.empty())
            texture_ = std::make_shared<path_texture_t>(std::move(path));
    }
    touch(geometry);
    for (D3DXVECTOR3& c : corners_)
        c = {0, 0, 0};
    picture_ = {};
    for (textured_vertex_t& v : vertices_)
        v.u = v.v = 0;
    if (!row)
        return;

    float left = row->source_left(), top = row->source_top();
    float right = row->source_right(), bottom = row->source_bottom();
    // A NaN origin centres the picture on the row's own source size, before NaN sizes are filled in.
    float ox = row->origin_x(), oy = row->origin_y();
    if (std::isnan(ox))
        ox = -(right - left) / 2;
    if (std::isnan(oy))
        oy = -(bottom - top) / 2;
    D3DTexture* t = nullptr;
    if (texture_ && texture_->prepare() == 1)
        t = texture_->texture.get();
    if (t) {
        if (std::isnan(right))
            right = float(t->pictureWidth());
        if (std::isnan(bottom))
            bottom = float(t->pictureHeight());
    }
    picture_ = {ox, oy, ox + right - left, oy + bottom - top};
    if (t && t->width() && t->height()) {
        const float W = float(t->width()), H = float(t->height());
        const float uL = left / W, vT = top / H, uR = right / W, vB = bottom / H;
        vertices_[0].u = uL, vertices_[0].v = vT;
        vertices_[1].u = uR, vertices_[1].v = vT;
        vertices_[2].u = uR, vertices_[2].v = vB;
        vertices_[3].u = uL, vertices_[3].v = vB;
    }
}

void image_box_t<void>::scale_rect(const D3DXVECTOR2& position, const D3DXVECTOR2& scale) {
    scaled_ = {picture_.left * scale.x + position.x, picture_.top * scale.y + position.y,
               picture_.right * scale.x + position.x, picture_.bottom * scale.y + position.y};
}

void image_box_t<void>::set_corners(const frect_t& r) {
    corners_[0] = {r.left, r.top, 0};
    corners_[1] = {r.right, r.top, 0};
    corners_[2] = {r.right, r.bottom, 0};
    corners_[3] = {r.left, r.bottom, 0};
}

void image_box_t<void>::draw_picture(const graphic::draw_context_t& context, D3DCOLOR color, bool round,
                                     const D3DXVECTOR2& scale) {
    if (!visible(color))
        return;
    std::optional<graphic::filter_scope_t> filter;
    if (scale.x != 1.0f || scale.y != 1.0f)
        filter.emplace(D3DTEXF_LINEAR);
    place_vertices(context, corners_, 4, round, &vertices_[0].x, sizeof(textured_vertex_t));
    for (textured_vertex_t& v : vertices_)
        v.color = color;
    draw_fan(textured_fvf, vertices_, 2, sizeof(textured_vertex_t), texture_ ? &texture_ : nullptr);
}

} // namespace detail

// ---- picture box ----

image_box_t::image_box_t(int32_t image_id, const D3DXVECTOR2& position, double alpha, float scale)
    : image_box_t(find_image(image_id), position, alpha, scale) {}

image_box_t::image_box_t(const std::optional<imageinf_t>& row, const D3DXVECTOR2& position, double alpha,
                         float scale)
    : detail::image_box_t<image_box_t>(position, scale, alpha) {
    set_image(row);
}

void image_box_t::prepare(const graphic::draw_context_t&) {
    if (built_geometry_ == counter(geometry))
        return;
    built_geometry_ = counter(geometry);
    scale_rect(position(), scale());
    set_corners(scaled_);
}

// ---- picture gauge ----

image_gauge_t::image_gauge_t(int32_t image_id, directional_t dir, const D3DXVECTOR2& position, float scale,
                             double alpha)
    : detail::image_box_t<image_gauge_t>(position, scale, alpha),
      writable_dir_t<image_gauge_t, directional_t>(dir), built_content_(unbuilt(content)) {
    set_image(find_image(image_id));
    uL_ = vertices_[0].u;
    vT_ = vertices_[0].v;
    uR_ = vertices_[2].u;
    vB_ = vertices_[2].v;
}

void image_gauge_t::prepare(const graphic::draw_context_t&) {
    if (built_geometry_ != counter(geometry)) {
        built_geometry_ = counter(geometry);
        scale_rect(position(), scale());
        built_content_ = unbuilt(content);
    }
    if (built_content_ == counter(content))
        return;
    built_content_ = counter(content);
    const double ratio = gauge_ratio(value(), minimum(), maximum());
    frect_t r = scaled_;
    float uL = uL_, vT = vT_, uR = uR_, vB = vB_;
    if (ratio <= 0) {
        r = {r.left, r.top, r.left, r.top};
        uR = uL;
        vB = vT;
    } else if (ratio < 1) {
        switch (dir()) {
        case up:
            r.top = float(r.bottom + (r.top - r.bottom) * ratio);
            vT = float(vB + (vT - vB) * ratio);
            break;
        case right:
            r.right = float(r.left + (r.right - r.left) * ratio);
            uR = float(uL + (uR - uL) * ratio);
            break;
        case down:
            r.bottom = float(r.top + (r.bottom - r.top) * ratio);
            vB = float(vT + (vB - vT) * ratio);
            break;
        case left:
            r.left = float(r.right + (r.left - r.right) * ratio);
            uL = float(uR + (uL - uR) * ratio);
            break;
        }
    }
    set_corners(r);
    vertices_[0].u = uL, vertices_[0].v = vT;
    vertices_[1].u = uR, vertices_[1].v = vT;
    vertices_[2].u = uR, vertices_[2].v = vB;
    vertices_[3].u = uL, vertices_[3].v = vB;
}

} // namespace quillon::widget
