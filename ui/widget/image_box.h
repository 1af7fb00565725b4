// Picture widgets: the picture box (a picture, or a cell of a picture sheet, at a position with a scale and a
// colour) and the picture gauge (the part of the picture a value within a range uncovers, cropped towards a
// direction). Pictures are named by rows of the image table "btImage".
#pragma once

#include "app/ImageTables.h"
#include "ui/widget/base.h"

#include <optional>
#include <string>

namespace quillon::widget {

// The image-table row of an id (the table is loaded on first use), or none.
std::optional<imageinf_t> find_image(int32_t id);

// A texture holder for a full picture path (loaded once, on first use, through the texture cache).
class path_texture_t : public graphic::texture_t {
  public:
    explicit path_texture_t(std::u16string path) : path(std::move(path)) {}
    void acquire() override;

    std::u16string path;
};

// The path of a row's picture: a name beginning with "..\sprite\" (any case) is looked up without that prefix
// in the sprite folder, any other in the picture folder. Empty when the name does not make a path.
std::u16string image_path(const imageinf_t& row);

namespace detail {

template <class T = void> class image_box_t;

template <> class image_box_t<void> : public draw::node_t, public virtual base_t {
  public:
    // The picture rectangle relative to the position, unscaled.
    const frect_t& rect() const { return picture_; }
    // The screen rectangle before the draw transform.
    const frect_t& scaled_rect() const { return scaled_; }
    const textured_vertex_t* vertices() const { return vertices_; }
    const std::shared_ptr<graphic::texture_t>& texture() const { return texture_; }

  protected:
    image_box_t();
    // Takes the picture of a row (none: no picture).
    void set_image(const std::optional<imageinf_t>& row);
    void scale_rect(const D3DXVECTOR2& position, const D3DXVECTOR2& scale);
    void set_corners(const frect_t& r);
    void draw_picture(const graphic::draw_context_t& context, D3DCOLOR color, bool round,
                      const D3DXVECTOR2& scale);

    frect_t scaled_;
    int32_t built_geometry_;
    frect_t picture_;
    D3DXVECTOR3 corners_[4] = {};
    textured_vertex_t vertices_[4] = {};
    std::shared_ptr<graphic::texture_t> texture_;
};

template <class T>
class image_box_t : public image_box_t<void>,
                    public writable_position_t<T, D3DXVECTOR2>,
                    public writable_scale_t<T, D3DXVECTOR2>,
                    public writable_color_t<T>,
                    public writable_round_t<T> {
  public:
    void draw(const graphic::draw_context_t& context) override {
        draw_picture(context, apply_opacity(this->color(), this->alpha() * context.alpha), this->round(),
                     this->scale());
    }

  protected:
    image_box_t(const D3DXVECTOR2& position, float scale, double alpha)
        : writable_position_t<T, D3DXVECTOR2>(position), writable_scale_t<T, D3DXVECTOR2>({scale, scale}),
          writable_color_t<T>(0xFFFFFFFF, alpha), writable_round_t<T>(true) {}
};

} // namespace detail

class image_box_t : public detail::image_box_t<image_box_t> {
  public:
    // An id the table does not hold gives a box without picture.
    image_box_t(int32_t image_id, const D3DXVECTOR2& position, double alpha, float scale);
    image_box_t(const std::optional<imageinf_t>& row, const D3DXVECTOR2& position, double alpha, float scale);
    void prepare(const graphic::draw_context_t& context) override;
};

class image_gauge_t : public detail::image_box_t<image_gauge_t>,
                      public writable_value_t<image_gauge_t, double>,
                      public writable_range_t<image_gauge_t, double>,
                      public writable_dir_t<image_gauge_t, directional_t> {
  public:
    image_gauge_t(int32_t image_id, directional_t dir, const D3DXVECTOR2& position, float scale,
                  double alpha);
    void prepare(const graphic::draw_context_t& context) override;

  private:
    int32_t built_content_;
    float uL_, vT_, uR_, vB_;
};

} // namespace quillon::widget
