// The font text widget: one string drawn with a D3DFont at a position, aligned against it, optionally with
// a drop shadow or an outline and with inline icons from an icon sheet. The font follows the vertical scale
// of the draw transform, so text stays sharp when the interface is scaled; fonts of one pixel height, style
// and variant are shared by all font texts.
#pragma once

#include "app/D3DFont.h"
#include "qlib/basic_string.h"
#include "ui/widget/base.h"

#include <array>
#include <map>
#include <memory>

namespace quillon::widget {

// The user-icon sheet of an image-table row: its picture (picture folder) with the row's source width as
// the number of cells per side. Empty without a row or for a width that is not 1..256.
std::shared_ptr<D3DFont_UserIcon> make_user_icon(int32_t image_id);

// The outline kernels: offsets with their weight and alpha exponent; mode 1 shadow, 2 outline, 3 thick
// outline, each for fonts below 25 pixels and from 25 pixels.
struct outline_kernel_t {
    std::vector<std::array<float, 2>> offsets;
    double weight;
    double exponent;
};
const outline_kernel_t& outline_kernel(int mode, int pixel_height);
// The kernel's offsets scaled for a font of the pixel height.
const std::vector<std::array<float, 2>>& scaled_outline(int mode, int pixel_height);
// The factor by which the offsets grow for a font of the pixel height.
double outline_factor(int pixel_height);
// The outline's alpha byte for a text alpha byte (0: no outline pass).
uint32_t outline_alpha(uint32_t text_alpha, int mode, int pixel_height);

class font_text_t : public draw::node_t,
                    public writable_position_t<font_text_t, D3DXVECTOR2>,
                    public writable_align_t<font_text_t>,
                    public writable_color_t<font_text_t> {
  public:
    // Shared by every font text: the transform last decomposed and the font cache.
    struct data_t {
        graphic::matrix_ptr transform;
        D3DXVECTOR3 translation{0, 0, 0}, scale{1, 1, 1};
        D3DXQUATERNION rotation{0, 0, 0, 1};
        float vertical_scale = 1.0f;
        // pixel height -> style -> fonts for the variant flag false and true
        std::map<int32_t, std::map<int32_t, std::array<std::weak_ptr<D3DFont>, 2>>> fonts;
    };
    // The shared data while any font text lives.
    static std::shared_ptr<data_t> shared_data();

    font_text_t(int32_t nominal_size, const D3DXVECTOR2& position, D3DCOLOR color, double alpha);

    font_text_t& set_text(const basic_string_t<WCHAR>& text);
    font_text_t& set_text(basic_string_t<WCHAR>&& text);
    // Formats with the wide printf rules (up to 4,096 characters); the format must come from code, never
    // from data.
    font_text_t& set_textf(const WCHAR* format, ...);
    font_text_t& set_user_icon(const std::shared_ptr<D3DFont_UserIcon>& icon);

    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;

    const basic_string_t<WCHAR>& text() const { return text_; }
    const std::shared_ptr<D3DFont>& font() const { return font_; }
    float x_offset() const { return x_offset_; }
    // The text's width in layout units (the draw transform's scale taken out), as last laid out by prepare.
    float width() const { return width_; }
    float y_offset() const { return y_offset_; }
    int32_t nominal_size() const { return size_; }

    // Set directly by owners after construction (no counter moves).
    int32_t style = 6;
    bool variant = false;
    int32_t outline_mode = 0; // 0 none, 1 shadow, 2 outline, 3 thick outline
    D3DCOLOR outline_color = 0xFF000000;
    int32_t draw_flags = 0x10C00;

  private:
    void update_transform(const graphic::draw_context_t& context);
    void choose_font();
    void lay_out();
    void draw_text(int x, int y, D3DCOLOR color);

    std::shared_ptr<data_t> data_;
    bool refresh_ = true;
    int32_t built_geometry_, built_content_;
    int32_t size_;
    basic_string_t<WCHAR> text_;
    float x_offset_ = 0, y_offset_ = 0, width_ = 0;
    std::shared_ptr<D3DFont> font_;
    std::shared_ptr<D3DFont_UserIcon> icon_;
};

// The font set number a font text's style asks for.
int32_t font_set_of_style(int32_t style);

} // namespace quillon::widget
