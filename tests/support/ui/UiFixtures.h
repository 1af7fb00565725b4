// Fixtures of the widget and menu tests: picture-table rows built in code, a text engine with fixed advances
// that records what it draws, and a draw context for a transform.
#pragma once

#include "scene/graphic_scopes.h"
#include "tests/support/qlib/DataFixtures.h"
#include "ui/menu2/MenuLock.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace uitest {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// One "btImage" row.
std::string image_row(int32_t id, float origin_x, float origin_y, float left, float top, float right,
                      float bottom, const std::string& picture, int32_t icon_cell = 0);
// One "btChCode" row of up to six entries.
struct glyph {
    int32_t code, image;
    float x_offset, advance, width;
};
struct kerning {
    uint16_t first, second;
    float adjustment;
};
struct charcode_entry {
    charcode_entry(glyph g) : is_glyph(true), g(g) {}
    charcode_entry(kerning k) : is_glyph(false), k(k) {}
    bool is_glyph;
    glyph g{};
    kerning k{};
};
std::string charcode_row(int32_t id, const std::vector<charcode_entry>& entries);
// A table file of back-to-back records.
std::string table_file(const std::vector<std::string>& rows, uint32_t record_size);

// Measures every code unit as half the font's height wide (rounded up) and the text as one line of the
// height, or, with splitLines, every line (split at line feeds) as one font height and the text as wide as
// its longest line, as the program's fonts measure; records fonts made and draws.
class FixedTextEngine : public menu2::ITextEngine {
  public:
    FixedTextEngine();
    ~FixedTextEngine() override;

    struct draw_t {
        int x, y;
        std::u16string text;
        std::vector<std::pair<float, float>> offsets;
        uint32_t flags;
        D3DCOLOR colour;
        int height;
    };
    std::shared_ptr<D3DFont> CreateFont(const INTERNATIONAL::font_description& description, int textureSize,
                                        const std::shared_ptr<D3DFont_UserIcon>& icons) override;
    SIZE Measure(D3DFont& font, const WCHAR* begin, const WCHAR* end, int* lineCount) override;
    HRESULT Draw(D3DFont& font, int x, int y, const WCHAR* begin, const WCHAR* end, const float (*offsets)[2],
                 int offsetCount) override;
    int PixelHeight(D3DFont& font) override;

    static int Advance(int height) { return (height + 1) / 2; }

    std::vector<INTERNATIONAL::font_description> made;
    std::vector<int> texture_sizes;
    std::vector<draw_t> draws;
    int measures = 0;
    bool splitLines = false;
};

// A draw context with the matrix (the shared identity for null), the point flag and the alpha.
quillon::graphic::draw_context_t context(const D3DXMATRIX* matrix = nullptr, bool point = true,
                                         double alpha = 1.0);

} // namespace uitest
