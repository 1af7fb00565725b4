#include "ui/widget/image_text.h"

#include "qlib/log.h"
#include "scene/render_state_guards.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace quillon::widget {

namespace {

struct set_cache_t {
    std::mutex lock;
    std::unordered_map<int32_t, std::shared_ptr<const glyph_array_t>> glyphs;
    std::unordered_map<int32_t, std::shared_ptr<const kerning_map_t>> kerning;
};
set_cache_t& image_text_cache() {
    static set_cache_t* c = new set_cache_t;
    return *c;
}

void build_set(set_cache_t& c, int32_t set_id) {
    static const auto empty_glyphs = std::make_shared<const glyph_array_t>();
    static const auto empty_kerning = std::make_shared<const kerning_map_t>();
    glyph_array_t glyphs;
    kerning_map_t kerning;
    bool reported = false;
    auto [first, last] = charcode_table().equal_range(set_id);
    for (auto it = first; it != last; ++it) {
        const charcodeinf_t row = *it;
        for (int k = 0; k < charcodeinf_t::entry_count; ++k) {
            const charcode_entry_t e = row.entry(k);
            if (e.is_kerning()) {
                if (e.first_code() != 0 || e.second_code() != 0)
                    kerning[e.first_code()][e.second_code()] = e.adjustment();
                continue;
            }
            const int32_t code = e.code();
            if (code < 0 || code > 0xFFFF) {
                if (!reported)
                    log_print("btChCode: character set %d has a glyph code out of range (%d); skipped",
                              set_id, code);
                reported = true;
                continue;
            }
            if (size_t(code) >= glyphs.size())
                glyphs.resize(size_t(code) + 1);
            glyphs[size_t(code)] = {code, e.image_id(), e.x_offset(), e.advance(), e.width()};
        }
    }
    c.glyphs[set_id] =
        glyphs.empty() ? empty_glyphs : std::make_shared<const glyph_array_t>(std::move(glyphs));
    c.kerning[set_id] =
        kerning.empty() ? empty_kerning : std::make_shared<const kerning_map_t>(std::move(kerning));
}

} // namespace

std::shared_ptr<const glyph_array_t> glyph_set(int32_t set_id) {
    set_cache_t& c = image_text_cache();
    std::lock_guard<std::mutex> lock(c.lock);
    if (!c.glyphs.count(set_id))
        build_set(c, set_id);
    return c.glyphs[set_id];
}

std::shared_ptr<const kerning_map_t> kerning_set(int32_t set_id) {
    set_cache_t& c = image_text_cache();
    std::lock_guard<std::mutex> lock(c.lock);
    if (!c.kerning.count(set_id))
        build_set(c, set_id);
    return c.kerning[set_id];
}

void release_character_sets() {
    set_cache_t& c = image_text_cache();
    std::lock_guard<std::mutex> lock(c.lock);
    c.glyphs.clear();
    c.kerning.clear();
}

image_text_t::image_text_t(int32_t set_id, const D3DXVECTOR2& position, double alpha, float scale)
    : writable_position_t<image_text_t, D3DXVECTOR2>(position), writable_scale_t<image_text_t, float>(scale),
      writable_color_t<image_text_t>(0xFFFFFFFF, alpha), writable_round_t<image_text_t>(false),
      built_geometry_(unbuilt(geometry)), built_colour_(unbuilt(colour)), built_content_(unbuilt(content)),
      glyph_array_(glyph_set(set_id)), kerning_(kerning_set(set_id)) {}

image_text_t::content_t& image_text_t::content_record() {
    if (!content_)
        content_ = std::make_unique<content_t>();
    return *content_;
}

image_text_t& image_text_t::set_number(int32_t number) {
    detail::assign(*this, content_record().number, number, content);
    return *this;
}
image_text_t& image_text_t::set_prefix(int32_t code) {
    detail::assign(*this, content_record().prefix, code, content);
    return *this;
}
image_text_t& image_text_t::set_suffix(int32_t code) {
    detail::assign(*this, content_record().suffix, code, content);
    return *this;
}

void image_text_t::rebuild_glyphs() {
    if (content_) {
        codes_.clear();
        if (content_->prefix != -1)
            codes_.push_back(content_->prefix);
        uint32_t n = uint32_t(content_->number);
        char digits[12];
        int count = 0;
        do {
            digits[count++] = char(n % 10);
            n /= 10;
        } while (n);
        while (count)
            codes_.push_back(digits[--count]);
        if (content_->suffix != -1)
            codes_.push_back(content_->suffix);
    }
    glyphs_.clear();
    width_ = 0;
    top_ = FLT_MAX;
    bottom_ = -FLT_MAX;
    int32_t previous = -1;
    for (int32_t code : codes_) {
        if (code < 0 || size_t(code) >= glyph_array_->size()) {
            previous = code;
            continue;
        }
        const glyph_entry_t& e = (*glyph_array_)[size_t(code)];
        std::optional<imageinf_t> row = find_image(e.image_id);
        if (row) {
            float y0 = row->origin_y();
            const float h = row->source_bottom() - row->source_top();
            if (std::isnan(y0))
                y0 = -h / 2;
            top_ = std::min(top_, y0);
            bottom_ = std::max(bottom_, y0 + h);
        }
        float k = 0;
        if (auto a = kerning_->find(previous); a != kerning_->end())
            if (auto b = a->second.find(code); b != a->second.end())
                k = b->second;
        auto box = std::make_shared<image_box_t>(row, D3DXVECTOR2(0, 0), 1.0, 1.0f);
        box->set_round(round());
        glyphs_.push_back({k, &e, std::move(box)});
        width_ += k + e.advance;
        previous = code;
    }
    if (!glyphs_.empty())
        width_ += glyphs_.back().entry->width - glyphs_.back().entry->advance;
}

void image_text_t::lay_out() {
    if (glyphs_.empty())
        return;
    const float s = scale();
    const glyph_entry_t& first = *glyphs_.front().entry;
    const glyph_entry_t& last = *glyphs_.back().entry;
    const D3DXVECTOR2& p = position();
    // The pen starts 0.15 pixel off the nearest whole pixel, towards the unrounded position.
    float x = round_half_even(p.x);
    x += x > p.x ? -0.15f : 0.15f;
    if (align_x() == -1)
        x += s * first.x_offset;
    else if (align_x() == 0)
        x -= s * (width_ / 2 - (first.x_offset + last.x_offset) / 2);
    else
        x -= s * (width_ - last.x_offset);
    float y;
    if (align_y() == -1)
        y = p.y - s * top_;
    else if (align_y() == 0)
        y = p.y - s * ((bottom_ - top_) / 2 + top_);
    else if (align_y() == 1)
        y = p.y;
    else
        y = p.y - s * bottom_;
    y = round_half_even(y);
    for (glyph_t& g : glyphs_) {
        g.box->set_position({x + s * g.kerning, y});
        g.box->set_scale({s, s});
        x = g.box->position().x + s * g.entry->advance;
    }
}

void image_text_t::prepare(const graphic::draw_context_t& context) {
    if (built_content_ != counter(content)) {
        built_content_ = counter(content);
        built_geometry_ = unbuilt(geometry);
        rebuild_glyphs();
    }
    if (built_geometry_ != counter(geometry)) {
        built_geometry_ = counter(geometry);
        built_colour_ = unbuilt(colour);
        lay_out();
    }
    if (built_colour_ != counter(colour)) {
        built_colour_ = counter(colour);
        for (glyph_t& g : glyphs_)
            g.box->set_color(color()).set_alpha(alpha());
    }
    for (glyph_t& g : glyphs_)
        g.box->prepare(context);
}

void image_text_t::draw(const graphic::draw_context_t& context) {
    std::optional<graphic::filter_scope_t> filter;
    if (!round())
        filter.emplace(D3DTEXF_LINEAR);
    for (glyph_t& g : glyphs_)
        g.box->draw(context);
}

} // namespace quillon::widget
