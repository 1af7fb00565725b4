#include "ui/widget/line_segment.h"

#include "app/D3DApplication.h"
#include "scene/render_state_guards.h"

namespace quillon::widget {

aa_line_drawer_t::aa_line_drawer_t() {
    if (IDirect3DDevice9* d = graphic::device())
        if (SUCCEEDED(D3DXCreateLine(d, &line_)) && line_)
            line_->SetAntialias(TRUE);
    D3DApplication::AddResetListener(&aa_line_drawer_t::on_reset, this);
}

aa_line_drawer_t::~aa_line_drawer_t() {
    D3DApplication::RemoveResetListener(&aa_line_drawer_t::on_reset, this);
    if (line_)
        line_->Release();
}

void aa_line_drawer_t::on_reset(int phase, int, void* self) {
    ID3DXLine* line = static_cast<aa_line_drawer_t*>(self)->line_;
    if (!line)
        return;
    if (phase == 0)
        line->OnLostDevice();
    else
        line->OnResetDevice();
}

void aa_line_drawer_t::draw_polyline(const graphic::draw_context_t& context, const D3DXVECTOR2* points,
                                     size_t count, float width, D3DCOLOR color) {
    if (!visible(color) || !line_)
        return;
    points_.resize(count);
    if (is_identity(context))
        graphic::copy_strided(points_.data(), points, count, sizeof(D3DXVECTOR2), sizeof(D3DXVECTOR2),
                              sizeof(D3DXVECTOR2));
    else
        D3DXVec2TransformCoordArray(points_.data(), sizeof(D3DXVECTOR2), points, sizeof(D3DXVECTOR2),
                                    context.matrix.get(), UINT(count));
    line_->SetWidth(width);
    if (context.point)
        for (D3DXVECTOR2& p : points_) {
            p.x = round_half_even(p.x);
            p.y = round_half_even(p.y);
        }
    line_->Draw(points_.data(), DWORD(count), color);
}

line_segment_t::line_segment_t(const D3DXVECTOR2& start, const D3DXVECTOR2& end, D3DCOLOR color, float width,
                               double alpha)
    : writable_color_t<line_segment_t>(color, alpha), writable_width_t<line_segment_t>(width), start_(start),
      end_(end) {}

void line_segment_t::draw(const graphic::draw_context_t& context) {
    if (!(context.alpha > 0) || !(alpha() > 0))
        return;
    const D3DXVECTOR2 points[2] = {start_, end_};
    draw_polyline(context, points, 2, width(), apply_opacity(color(), alpha() * context.alpha));
}

} // namespace quillon::widget
