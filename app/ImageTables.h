// The picture tables of the widgets: "btImage" (which picture, which part of it and where its anchor lies)
// and "btChCode" (character sets of picture glyphs with their spacing and kerning). Rows are read field by
// field; the master-data registry refers to these tables as well.
#pragma once

#include "qlib/qdlFLD.h"

#include <cstdint>
#include <string>

namespace quillon {

// "btImage": 64 bytes.
class imageinf_t {
  public:
    static constexpr size_t size = 64;
    explicit imageinf_t(const uint8_t* record) : p_(record) {}
    const uint8_t* data() const { return p_; }
    using fld_less = fld_detail::first_int32_less<imageinf_t>;

    int32_t id() const { return fld_detail::le_i32(p_); }
    // The picture's cell in the inline-icon sheet of font texts.
    int32_t icon_cell() const { return fld_detail::le_i32(p_ + 4); }
    // The picture's top-left corner relative to the widget position; NaN centres it.
    float origin_x() const { return fld_detail::le_f32(p_ + 8); }
    float origin_y() const { return fld_detail::le_f32(p_ + 12); }
    // The part of the picture shown, in picture pixels; NaN right and bottom mean the picture's size.
    float source_left() const { return fld_detail::le_f32(p_ + 16); }
    float source_top() const { return fld_detail::le_f32(p_ + 20); }
    float source_right() const { return fld_detail::le_f32(p_ + 24); }
    float source_bottom() const { return fld_detail::le_f32(p_ + 28); }
    // The picture name (8-bit): up to its terminator, or all 32 bytes when it has none.
    std::string picture_name() const;

  private:
    const uint8_t* p_;
};

// One 20-byte entry of a "btChCode" row: a glyph, or (code -1) a kerning pair.
class charcode_entry_t {
  public:
    explicit charcode_entry_t(const uint8_t* entry) : p_(entry) {}
    int32_t code() const { return fld_detail::le_i32(p_); }
    bool is_kerning() const { return code() == -1; }
    // Glyph fields.
    int32_t image_id() const { return fld_detail::le_i32(p_ + 4); }
    float x_offset() const { return fld_detail::le_f32(p_ + 8); }
    float advance() const { return fld_detail::le_f32(p_ + 12); }
    float width() const { return fld_detail::le_f32(p_ + 16); }
    // Kerning fields: the pair of glyph codes and the pen adjustment before the second.
    uint16_t first_code() const { return fld_detail::le_u16(p_ + 4); }
    uint16_t second_code() const { return fld_detail::le_u16(p_ + 6); }
    float adjustment() const { return fld_detail::le_f32(p_ + 8); }

  private:
    const uint8_t* p_;
};

// "btChCode": 124 bytes, a character-set id and six entries.
class charcodeinf_t {
  public:
    static constexpr size_t size = 124;
    static constexpr int entry_count = 6;
    explicit charcodeinf_t(const uint8_t* record) : p_(record) {}
    const uint8_t* data() const { return p_; }
    using fld_less = fld_detail::first_int32_less<charcodeinf_t>;

    int32_t id() const { return fld_detail::le_i32(p_); }
    charcode_entry_t entry(int k) const { return charcode_entry_t(p_ + 4 + 20 * size_t(k)); }

  private:
    const uint8_t* p_;
};

using image_table_t = fld_t<imageinf_t, imageinf_t::fld_less>;
using charcode_table_t = fld_t<charcodeinf_t, charcodeinf_t::fld_less>;
// The tables, loaded on first use.
image_table_t& image_table();
charcode_table_t& charcode_table();

} // namespace quillon
