// The operation guide's table: a header row and thirteen command rows with their label, mouse, keyboard and
// game-pad cells, centred on the screen with translucent fills, a grid and a border. One table can be shown
// as a global page that the scripts open and close and the scenario screen draws every frame, fading in and
// out on the system clock.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9line.h"
#include "platform/d3dx9/d3dx9math.h"
#include "ui/widget/base.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class D3DFont;

namespace quillon::Interface {

class manual_draw_t {
  public:
    // A NaN fraction puts the table's top at 55 % of the free height; a fade of 1/60 s or less shows it at
    // once.
    manual_draw_t(float vertical_fraction, double fade_time);
    virtual ~manual_draw_t();
    manual_draw_t(const manual_draw_t&) = delete;
    manual_draw_t& operator=(const manual_draw_t&) = delete;

    void draw();
    // Recolours the fills and texts after an opacity change.
    void set_opacity();
    // Before a device reset the lines drop their device resources (phase 0), after it they restore them.
    void on_device_reset(int phase);

    // ---- global pages
    // Hides every global page with the fade and, when `open`, appends a new one.
    static void set_global(bool open, float vertical_fraction, double fade_time);
    // Hides every global page at once.
    static void reset_all();
    // Advances one global page and draws it; true once it has finished hiding and can be dropped.
    static bool update_global(manual_draw_t& page);
    // Draws every global page, dropping the finished ones (the scenario screen's overlay).
    static void draw_global_pages();
    // Forgets every global page.
    static void clear_global_pages();
    static std::deque<std::shared_ptr<manual_draw_t>>& global_pages();
    // The clock of the global pages (the system clock unless a test sets another).
    static std::function<double()> clock;

    struct cell_text_t {
        std::u16string text;
        float width = 0, height = 0;
    };

    float label_width = 0, column_width = 0, row_height = 0, table_width = 0, table_height = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    RECT rect{};
    ID3DXLine* border_line = nullptr;
    ID3DXLine* grid_line = nullptr;
    std::shared_ptr<D3DFont> header_font, row_font;
    std::array<D3DCOLOR, 12> fill_colours{};
    std::array<widget::screen_vertex_t, 12> fill_vertices{};
    std::array<uint16_t, 18> fill_indices{};
    std::vector<D3DXVECTOR2> border_points, column_points, row_points;
    std::map<std::tuple<const D3DFont*, int32_t, int>, cell_text_t> text_cache;
    bool showing = true;
    bool fading = false;
    double rate = 0.0;
    double opacity = 1.0;
    double last_time = 0.0;
    D3DCOLOR text_colour = 0xFFFFFFFF;

  private:
    static void reset_listener(int phase, int success, void* user);
    void draw_row(D3DFont& font, int32_t id, float y);
    const cell_text_t& cell_text(D3DFont& font, int32_t id, int column);
};

} // namespace quillon::Interface
