// The line segment widget: one anti-aliased straight line of a width and a colour between two points, drawn
// through a D3DX line that follows device resets.
#pragma once

#include "platform/d3dx9/d3dx9line.h"
#include "ui/widget/base.h"

#include <vector>

namespace quillon::widget {

// Owns a D3DX line (anti-aliased) and keeps it across device resets.
class aa_line_drawer_t {
  public:
    aa_line_drawer_t();
    ~aa_line_drawer_t();
    aa_line_drawer_t(const aa_line_drawer_t&) = delete;
    aa_line_drawer_t& operator=(const aa_line_drawer_t&) = delete;

    // Draws the local points as one strip under the context's transform; nothing without a line object or
    // with a transparent colour.
    void draw_polyline(const graphic::draw_context_t& context, const D3DXVECTOR2* points, size_t count,
                       float width, D3DCOLOR color);
    ID3DXLine* line() const { return line_; }

  private:
    static void on_reset(int phase, int success, void* self);

    ID3DXLine* line_ = nullptr;
    std::vector<D3DXVECTOR2> points_;
};

class line_segment_t : public draw::node_t,
                       public aa_line_drawer_t,
                       public writable_color_t<line_segment_t>,
                       public writable_width_t<line_segment_t> {
  public:
    line_segment_t(const D3DXVECTOR2& start, const D3DXVECTOR2& end, D3DCOLOR color, float width,
                   double alpha);
    void draw(const graphic::draw_context_t& context) override;

    const D3DXVECTOR2& start() const { return start_; }
    const D3DXVECTOR2& end() const { return end_; }

  private:
    D3DXVECTOR2 start_, end_;
};

} // namespace quillon::widget
