#include "battle/interface/hud/manual_draw_t.h"

#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "battle/interface/hud/operation_guide.h"
#include "qlib/SystemTimer.h"
#include "scene/boost.h"
#include "scene/graphic_scopes.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"
#include "ui/menu2/MenuLock.h"
#include "ui/widget/font_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace quillon::Interface {

namespace {

constexpr int32_t kHeaderRow = 315;
constexpr int32_t kFirstRow = 316;
constexpr int32_t kLastRow = 329;
constexpr int32_t kSkippedRow = 324;
constexpr uint32_t kKeyboardCellFlag = 0x4000000;

float manual_draw_t_round_even(double v) {
    return float(std::nearbyint(v));
}

// An odd pixel width for a nominal line width at the interface scale.
float line_width(double scale, double width) {
    return float(2.0 * std::floor(scale * width * 125.0 / 100.0 * 0.5) + 1.0);
}

ID3DXLine* make_line(float width) {
    IDirect3DDevice9* d = graphic::device();
    ID3DXLine* line = nullptr;
    if (!d || FAILED(D3DXCreateLine(d, &line)) || !line)
        return nullptr;
    line->SetWidth(width);
    line->SetAntialias(TRUE);
    return line;
}

// The menu font of a style: 1 the header's, 0 the rows'.
std::shared_ptr<D3DFont> guide_font(int32_t style, double scale) {
    menu2::SFontStyle s;
    s.size = std::max(1, int(25.0 * scale));
    s.fontSet = widget::font_set_of_style(style);
    s.variant1 = style == 1;
    s.variant2 = true;
    std::shared_ptr<D3DFont> font = menu2::GetFont(s);
    if (font) {
        font->drawFlags = 0x10C00;
        font->defaultColour = 0xFFFFFFFF;
    }
    return font;
}

} // namespace

std::function<double()> manual_draw_t::clock = [] { return SystemTimer::now(); };

manual_draw_t::manual_draw_t(float vertical_fraction, double fade_time) {
    const double s = screen_geometry::interface_scale();
    const RECT screen = screen_geometry::layout_rect();
    label_width = std::floor(manual_draw_t_round_even(200.0 * s));
    column_width = std::floor(manual_draw_t_round_even(312.0 * s));
    row_height = std::floor(manual_draw_t_round_even(40.0 * s));
    table_width = 3.0f * column_width + label_width;
    table_height = 14.0f * row_height;
    const double f = std::isnan(vertical_fraction) ? 0.55 : double(vertical_fraction);
    x0 = manual_draw_t_round_even((double(screen.right) - screen.left - table_width) * 0.5 + screen.left);
    y0 = manual_draw_t_round_even((double(screen.bottom) - screen.top - table_height) * f + screen.top);
    x1 = x0 + table_width;
    y1 = y0 + table_height;
    rect = RECT{LONG(std::ceil(x0)), LONG(std::ceil(y0)), LONG(std::floor(x1)), LONG(std::floor(y1))};

    border_line = make_line(line_width(s, 3.0));
    grid_line = make_line(line_width(s, 1.0));
    header_font = guide_font(1, s);
    row_font = guide_font(0, s);

    showing = true;
    fading = fade_time > 1.0 / 60.0;
    if (fading) {
        rate = 1.0 / fade_time;
        opacity = 0.0;
    } else {
        rate = DBL_MAX;
        opacity = 1.0;
    }
    last_time = std::numeric_limits<double>::quiet_NaN();
    text_colour = 0xFFFFFFFF;
    D3DApplication::AddResetListener(&manual_draw_t::reset_listener, this);

    // Fills: the header band, the label column and the body.
    const float quads[3][4] = {{x0, y0, x1, y0 + row_height},
                               {x0, y0 + row_height, x0 + label_width, y1},
                               {x0 + label_width, y0 + row_height, x1, y1}};
    const D3DCOLOR colours[3] = {0xB300000E, 0xB3113172, 0xB3222121};
    for (int q = 0; q < 3; ++q) {
        const float l = quads[q][0], t = quads[q][1], r = quads[q][2], b = quads[q][3];
        const float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
        for (int c = 0; c < 4; ++c) {
            fill_colours[4 * q + c] = colours[q];
            fill_vertices[4 * q + c] =
                widget::screen_vertex_t{corners[c][0], corners[c][1], 0.0f, 1.0f, colours[q]};
        }
        const uint16_t base = uint16_t(4 * q);
        const uint16_t order[6] = {0, 1, 2, 2, 3, 0};
        for (int i = 0; i < 6; ++i)
            fill_indices[6 * q + i] = uint16_t(base + order[i]);
    }

    border_points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    // Each list is one continuous strip: successive separators run in opposite directions. (A degenerate
    // layout, with no screen to measure, makes no separators.)
    if (column_width > 0.0f)
        for (int k = 0; x0 + label_width + float(k) * column_width < x1; ++k) {
            const float x = x0 + label_width + float(k) * column_width;
            const bool downward = k % 2 == 0;
            column_points.emplace_back(x, downward ? y0 : y1);
            column_points.emplace_back(x, downward ? y1 : y0);
        }
    if (row_height > 0.0f)
        for (int k = 1; y0 + float(k) * row_height < y1; ++k) {
            const float y = y0 + float(k) * row_height;
            const bool rightward = k % 2 == 1;
            row_points.emplace_back(rightward ? x0 : x1, y);
            row_points.emplace_back(rightward ? x1 : x0, y);
        }
    set_opacity();
}

manual_draw_t::~manual_draw_t() {
    D3DApplication::RemoveResetListener(&manual_draw_t::reset_listener, this);
    if (grid_line)
        grid_line->Release();
    if (border_line)
        border_line->Release();
}

void manual_draw_t::reset_listener(int phase, int, void* user) {
    static_cast<manual_draw_t*>(user)->on_device_reset(phase);
}

void manual_draw_t::on_device_reset(int phase) {
    for (ID3DXLine* line : {border_line, grid_line}) {
        if (!line)
            continue;
        if (phase == 0)
            line->OnLostDevice();
        else
            line->OnResetDevice();
    }
}

void manual_draw_t::set_opacity() {
    for (size_t i = 0; i < fill_vertices.size(); ++i) {
        const uint32_t a = uint32_t(double(fill_colours[i] >> 24) * opacity);
        fill_vertices[i].color = (fill_colours[i] & 0x00FFFFFFu) | (std::min(a, 255u) << 24);
    }
    const uint32_t a = uint32_t(std::clamp(opacity, 0.0, 1.0) * 255.0);
    text_colour = (a << 24) | 0xFFFFFFu;
}

const manual_draw_t::cell_text_t& manual_draw_t::cell_text(D3DFont& font, int32_t id, int column) {
    const auto key = std::make_tuple(static_cast<const D3DFont*>(&font), id, column);
    auto found = text_cache.find(key);
    if (found != text_cache.end())
        return found->second;
    cell_text_t cell;
    cell.text = operation_guide_text(id, column, 1, false);
    const float sx = font.scaleX, sy = font.scaleY;
    font.scaleX = font.scaleY = 1.0f;
    int lines = 0;
    const SIZE size =
        menu2::TextEngine().Measure(font, cell.text.data(), cell.text.data() + cell.text.size(), &lines);
    font.scaleX = sx;
    font.scaleY = sy;
    cell.width = float(size.cx);
    cell.height = float(size.cy);
    return text_cache.emplace(key, std::move(cell)).first->second;
}

void manual_draw_t::draw_row(D3DFont& font, int32_t id, float y) {
    const uint32_t saved_flags = font.drawFlags;
    const D3DCOLOR saved_colour = font.defaultColour, saved_pending = font.pendingColour;
    for (int column = 0; column < 4; ++column) {
        const float cell_x = column == 0 ? x0 : x0 + label_width + float(column - 1) * column_width;
        const float cell_w = column == 0 ? label_width : column_width;
        font.drawFlags = (saved_flags & ~7u) | (column == guide_keyboard ? kKeyboardCellFlag : 0u);
        const cell_text_t& cell = cell_text(font, id, column);
        const float sx = cell.width > 0.0f ? std::min(1.0f, 0.97f * cell_w / cell.width) : 1.0f;
        const float sy = std::sqrt(sx);
        const float x = cell_x + cell_w / 2.0f - cell.width * sx / 2.0f;
        const float ty = y + row_height * 50.0f / 100.0f - cell.height * sy / 2.0f;
        font.scaleX = sx;
        font.scaleY = sy;
        font.defaultColour = text_colour;
        font.pendingColour = 0;
        menu2::TextEngine().Draw(font, int(std::nearbyint(x)), int(std::nearbyint(ty)), cell.text.data(),
                                 cell.text.data() + cell.text.size(), nullptr, 0);
    }
    font.scaleX = font.scaleY = 1.0f;
    font.drawFlags = saved_flags & ~7u;
    font.defaultColour = saved_colour;
    font.pendingColour = saved_pending;
}

void manual_draw_t::draw() {
    IDirect3DDevice9Ex* d = graphic::device();
    if (!d)
        return;
    graphic::flat_state_t flat;
    D3DVIEWPORT9 saved_viewport{};
    const bool viewport_read = SUCCEEDED(d->GetViewport(&saved_viewport));
    const SIZE screen = screen_geometry::screen_size();
    const D3DVIEWPORT9 viewport{
        0, 0, DWORD(std::max<LONG>(0, screen.cx)), DWORD(std::max<LONG>(0, screen.cy)), 0.0f, 1000.0f};
    d->SetViewport(&viewport);
    {
        graphic::world_transform_saver_t world;
        graphic::fvf_saver_t fvf(widget::screen_fvf);
        d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(fill_vertices.size()),
                                  UINT(fill_indices.size() / 3), fill_indices.data(), D3DFMT_INDEX16,
                                  fill_vertices.data(), sizeof(widget::screen_vertex_t));
        if (grid_line) {
            grid_line->Begin();
            grid_line->Draw(column_points.data(), DWORD(column_points.size()), text_colour);
            grid_line->Draw(row_points.data(), DWORD(row_points.size()), text_colour);
            grid_line->End();
        }
        if (border_line)
            border_line->Draw(border_points.data(), DWORD(border_points.size()), text_colour);
        if (header_font)
            draw_row(*header_font, kHeaderRow, y0);
        if (row_font) {
            float y = y0 + row_height;
            for (int32_t id = kFirstRow; id <= kLastRow; ++id) {
                if (id == kSkippedRow)
                    continue;
                draw_row(*row_font, id, y);
                y += row_height;
            }
        }
    }
    if (viewport_read)
        d->SetViewport(&saved_viewport);
}

// ---- global pages ----

std::deque<std::shared_ptr<manual_draw_t>>& manual_draw_t::global_pages() {
    static std::deque<std::shared_ptr<manual_draw_t>> pages;
    return pages;
}

void manual_draw_t::set_global(bool open, float vertical_fraction, double fade_time) {
    auto& pages = global_pages();
    pages.erase(std::remove(pages.begin(), pages.end(), nullptr), pages.end());
    for (const std::shared_ptr<manual_draw_t>& page : pages) {
        if (!page->showing)
            continue;
        page->showing = false;
        page->fading = fade_time > 1.0 / 60.0;
        if (page->fading) {
            page->rate = 1.0 / fade_time;
        } else {
            page->rate = DBL_MAX;
            page->opacity = 0.0;
        }
        page->last_time = std::numeric_limits<double>::quiet_NaN();
    }
    if (open)
        pages.push_back(std::make_shared<manual_draw_t>(vertical_fraction, fade_time));
}

void manual_draw_t::reset_all() {
    set_global(false, std::numeric_limits<float>::quiet_NaN(), 0.0);
}

bool manual_draw_t::update_global(manual_draw_t& page) {
    const double now = clock ? clock() : SystemTimer::now();
    if (std::isnan(page.last_time))
        page.last_time = std::nextafter(now, -std::numeric_limits<double>::infinity());
    const double dt = (now - page.last_time) * (core::is_boost_input_held() ? 5.0 : 1.0);
    page.last_time = now;
    if (page.fading && dt > 0.0) {
        const double step = dt * page.rate;
        if (page.showing) {
            page.opacity = std::min(1.0, page.opacity + step);
            if (page.opacity >= 1.0)
                page.fading = false;
        } else {
            page.opacity = std::max(0.0, page.opacity - step);
            if (page.opacity <= 0.0)
                page.fading = false;
        }
        page.set_opacity();
    }
    if (!page.showing && !page.fading)
        return true;
    page.draw();
    return false;
}

void manual_draw_t::draw_global_pages() {
    auto& pages = global_pages();
    // A page may be opened or closed while the pages are drawn; walk a copy.
    const std::deque<std::shared_ptr<manual_draw_t>> current = pages;
    for (const std::shared_ptr<manual_draw_t>& page : current)
        if (page && update_global(*page))
            pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
}

void manual_draw_t::clear_global_pages() {
    global_pages().clear();
}

} // namespace quillon::Interface
