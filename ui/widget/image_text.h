// The picture number text: a whole number (with an optional leading and trailing glyph) drawn with glyphs cut
// from pictures. A character set is a group of "btChCode" rows: each glyph names an image-table row and its
// spacing, and pairs of glyphs may carry a kerning adjustment.
#pragma once

#include "ui/widget/image_box.h"

#include <cfloat>
#include <map>
#include <memory>
#include <vector>

namespace quillon::widget {

struct glyph_entry_t {
    int32_t code = -1;
    int32_t image_id = 0;
    float x_offset = 0, advance = 0, width = 0;
};
// Glyphs by code (slots without an entry hold code -1) and kerning by (first code, second code).
using glyph_array_t = std::vector<glyph_entry_t>;
using kerning_map_t = std::map<int32_t, std::map<int32_t, float>>;

// The character set's glyphs and kerning, read from the table once per set for the program's life. Codes
// below 0 or above 0xFFFF are left out (one log line per set).
std::shared_ptr<const glyph_array_t> glyph_set(int32_t set_id);
std::shared_ptr<const kerning_map_t> kerning_set(int32_t set_id);
// Forgets every cached set (texts keep the sets they hold); the next look-up reads the table again.
void release_character_sets();

class image_text_t : public draw::node_t,
                     public writable_position_t<image_text_t, D3DXVECTOR2>,
                     public writable_scale_t<image_text_t, float>,
                     public writable_align_t<image_text_t>,
                     public writable_color_t<image_text_t>,
                     public writable_round_t<image_text_t> {
  public:
    image_text_t(int32_t set_id, const D3DXVECTOR2& position, double alpha, float scale);

    image_text_t& set_number(int32_t number);
    image_text_t& set_prefix(int32_t code); // -1 for none
    image_text_t& set_suffix(int32_t code);

    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;

    struct glyph_t {
        float kerning; // added to the pen before the glyph
        const glyph_entry_t* entry;
        std::shared_ptr<image_box_t> box;
    };
    const std::vector<glyph_t>& glyphs() const { return glyphs_; }
    const std::vector<int32_t>& codes() const { return codes_; }
    float total_width() const { return width_; }
    float top_extent() const { return top_; }
    float bottom_extent() const { return bottom_; }

  private:
    struct content_t {
        int32_t number = -1, prefix = -1, suffix = -1;
    };
    content_t& content_record();
    void rebuild_glyphs();
    void lay_out();

    int32_t built_geometry_, built_colour_, built_content_;
    std::shared_ptr<const glyph_array_t> glyph_array_;
    std::shared_ptr<const kerning_map_t> kerning_;
    std::vector<int32_t> codes_;
    std::unique_ptr<content_t> content_;
    float width_ = 0, top_ = FLT_MAX, bottom_ = -FLT_MAX;
    std::vector<glyph_t> glyphs_;
};

} // namespace quillon::widget
