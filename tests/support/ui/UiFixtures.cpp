#include "tests/support/ui/UiFixtures.h"

#include "app/D3DFont.h"
#include "platform/win32/byteorder.h"

#include <algorithm>
#include <cstring>

namespace uitest {

std::string image_row(int32_t id, float origin_x, float origin_y, float left, float top, float right,
                      float bottom, const std::string& picture, int32_t icon_cell) {
    std::string r(64, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    put_le_i32(p, id);
    put_le_i32(p + 4, icon_cell);
    put_le_f32(p + 8, origin_x);
    put_le_f32(p + 12, origin_y);
    put_le_f32(p + 16, left);
    put_le_f32(p + 20, top);
    put_le_f32(p + 24, right);
    put_le_f32(p + 28, bottom);
    std::memcpy(p + 32, picture.data(), std::min<size_t>(picture.size(), 32));
    return r;
}

std::string charcode_row(int32_t id, const std::vector<charcode_entry>& entries) {
    std::string r(124, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    put_le_i32(p, id);
    for (int k = 0; k < 6; ++k) {
        uint8_t* e = p + 4 + 20 * k;
        if (size_t(k) >= entries.size()) {
            put_le_i32(e, -1); // an empty kerning entry
            continue;
        }
        const charcode_entry& c = entries[size_t(k)];
        if (c.is_glyph) {
            put_le_i32(e, c.g.code);
            put_le_i32(e + 4, c.g.image);
            put_le_f32(e + 8, c.g.x_offset);
            put_le_f32(e + 12, c.g.advance);
            put_le_f32(e + 16, c.g.width);
        } else {
            put_le_i32(e, -1);
            put_le_u16(e + 4, c.k.first);
            put_le_u16(e + 6, c.k.second);
            put_le_f32(e + 8, c.k.adjustment);
        }
    }
    return r;
}

std::string table_file(const std::vector<std::string>& rows, uint32_t record_size) {
    std::string records;
    for (const std::string& r : rows)
        records += r;
    return testsupport::fld_table({}, record_size, records);
}

FixedTextEngine::FixedTextEngine() {
    menu2::SetTextEngine(this);
}
FixedTextEngine::~FixedTextEngine() {
    menu2::SetTextEngine(nullptr);
}

std::shared_ptr<D3DFont> FixedTextEngine::CreateFont(const INTERNATIONAL::font_description& description,
                                                     int textureSize,
                                                     const std::shared_ptr<D3DFont_UserIcon>& icons) {
    made.push_back(description);
    texture_sizes.push_back(textureSize);
    return menu2::ITextEngine::CreateFont(description, textureSize, icons);
}

SIZE FixedTextEngine::Measure(D3DFont& font, const WCHAR* begin, const WCHAR* end, int* lineCount) {
    ++measures;
    if (!splitLines) {
        if (lineCount)
            *lineCount = 1;
        const int h = PixelHeight(font);
        return SIZE{LONG((end - begin) * Advance(h)), LONG(h)};
    }
    // Lines end at line feeds; the text is as wide as its longest line.
    int lines = 1;
    long longest = 0, current = 0;
    for (const WCHAR* p = begin; p != end; ++p) {
        if (*p == u'\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    if (lineCount)
        *lineCount = lines;
    const int h = PixelHeight(font);
    return SIZE{LONG(longest * Advance(h)), LONG(h * lines)};
}

HRESULT FixedTextEngine::Draw(D3DFont& font, int x, int y, const WCHAR* begin, const WCHAR* end,
                              const float (*offsets)[2], int offsetCount) {
    draw_t d{x, y, std::u16string(begin, end), {}, font.drawFlags, font.defaultColour, PixelHeight(font)};
    for (int i = 0; i < offsetCount; ++i)
        d.offsets.push_back({offsets[i][0], offsets[i][1]});
    draws.push_back(std::move(d));
    return S_OK;
}

int FixedTextEngine::PixelHeight(D3DFont& font) {
    return font.shared() ? std::abs(int(font.shared()->lf.lfHeight)) : 0;
}

quillon::graphic::draw_context_t context(const D3DXMATRIX* matrix, bool point, double alpha) {
    quillon::graphic::matrix_ptr m = quillon::graphic::identity_matrix();
    if (matrix) {
        m = std::make_shared<D3DXMATRIXA16>();
        *m = *matrix;
    }
    quillon::graphic::draw_context_t c(m, {0, point ? D3DTEXF_POINT : D3DTEXF_LINEAR}, {-1, 1}, alpha);
    return c;
}

} // namespace uitest
