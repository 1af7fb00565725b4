// Fuzzes the widgets' picture tables: "btImage" rows read field by field (the picture name without a
// terminator included) and "btChCode" character sets built from any bytes (glyph codes out of range,
// kerning pairs, repeated ids), with every glyph's picture row looked up.
#include "app/ImageTables.h"
#include "fuzz/harness/FuzzHarness.h"
#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    fuzzharness::ServeAsDataFiles(data, size);
    quillon::image_table().invalidate();
    quillon::charcode_table().invalidate();
    quillon::widget::release_character_sets();
    double sum = 0;
    for (quillon::imageinf_t row : quillon::image_table()) {
        // In double: ids and cells from the input may be anywhere in the int range.
        sum += double(row.id()) + double(row.icon_cell()) + double(row.picture_name().size());
        const float v = row.origin_x() + row.origin_y() + row.source_left() + row.source_top() +
                        row.source_right() + row.source_bottom();
        if (std::isfinite(v))
            sum += v;
    }
    for (quillon::charcodeinf_t row : quillon::charcode_table()) {
        auto glyphs = quillon::widget::glyph_set(row.id());
        auto kerning = quillon::widget::kerning_set(row.id());
        for (const auto& g : *glyphs)
            if (g.code >= 0)
                sum += quillon::widget::find_image(g.image_id).has_value();
        sum += double(kerning->size());
    }
    (void)sum;
    return 0;
}
