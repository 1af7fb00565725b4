#include "battle/stratum/overlays.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "battle/stratum/floor_t.h"
#include "qlib/noncopyable.h"
#include "scene/graphic_records.h"
#include "scene/has_3d.h"
#include "scene/screen_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::stratum {

namespace {

constexpr float overlays_nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t overlay_priority = int32_t(0x80000005u);

IDirect3DDevice9* the_device() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

uint32_t with_alpha(uint32_t colour, uint32_t numerator) {
    const uint32_t alpha = (colour >> 24) * numerator / 255;
    return (alpha << 24) | (colour & 0x00FFFFFF);
}

draw::priority_id as_priority(int64_t value) {
    return draw::priority_id(int32_t(uint32_t(value)));
}

// Whether a projected point lies on the layout rectangle.
bool on_screen(const D3DXVECTOR3& p, const RECT& screen) {
    return float(screen.left) <= p.x && p.x < float(screen.right) && float(screen.top) <= p.y &&
           p.y < float(screen.bottom);
}

// Projects the points when the camera changed since the last projection; false when nothing changed.
bool overlays_project(int32_t& stamp, const std::vector<D3DXVECTOR3>& points,
                      std::vector<D3DXVECTOR3>& projected) {
    const core::view_snapshot_t& view = core::view_snapshot;
    if (points.empty() || view.revision == stamp)
        return false;
    stamp = view.revision;
    projected.resize(points.size());
    D3DXVec3ProjectArray(projected.data(), sizeof(D3DXVECTOR3), points.data(), sizeof(D3DXVECTOR3),
                         &view.stored_viewport, &view.stored_view_projection, nullptr, nullptr,
                         UINT(points.size()));
    return true;
}

// Saves a render state and puts it back at the end; a state that cannot be read is left alone.
class render_state_keep_t : noncopyable {
  public:
    render_state_keep_t(IDirect3DDevice9* device, D3DRENDERSTATETYPE state) : device_(device), state_(state) {
        read_ = SUCCEEDED(device->GetRenderState(state, &value_));
    }
    ~render_state_keep_t() {
        if (read_)
            device_->SetRenderState(state_, value_);
    }
    void set(DWORD value) {
        if (read_)
            device_->SetRenderState(state_, value);
    }

  private:
    IDirect3DDevice9* device_;
    D3DRENDERSTATETYPE state_;
    DWORD value_ = 0;
    bool read_ = false;
};

class sampler_keep_t : noncopyable {
  public:
    sampler_keep_t(IDirect3DDevice9* device, D3DSAMPLERSTATETYPE state) : device_(device), state_(state) {
        read_ = SUCCEEDED(device->GetSamplerState(0, state, &value_));
    }
    ~sampler_keep_t() {
        if (read_)
            device_->SetSamplerState(0, state_, value_);
    }
    void set(DWORD value) {
        if (read_)
            device_->SetSamplerState(0, state_, value);
    }

  private:
    IDirect3DDevice9* device_;
    D3DSAMPLERSTATETYPE state_;
    DWORD value_ = 0;
    bool read_ = false;
};

// Keeps the vertex format and the texture of stage 0.
class stream_keep_t : noncopyable {
  public:
    explicit stream_keep_t(IDirect3DDevice9* device) : device_(device) {
        fvf_read_ = SUCCEEDED(device->GetFVF(&fvf_));
        texture_read_ = SUCCEEDED(device->GetTexture(0, &texture_));
    }
    ~stream_keep_t() {
        if (fvf_read_)
            device_->SetFVF(fvf_);
        if (texture_read_) {
            device_->SetTexture(0, texture_);
            if (texture_)
                texture_->Release();
        }
    }

  private:
    IDirect3DDevice9* device_;
    DWORD fvf_ = 0;
    IDirect3DBaseTexture9* texture_ = nullptr;
    bool fvf_read_ = false, texture_read_ = false;
};

void on_line_reset(int phase, int, void* user) {
    auto* line = static_cast<ID3DXLine*>(user);
    if (phase == 0)
        line->OnLostDevice();
    else
        line->OnResetDevice();
}

template <class T> std::vector<D3DXVECTOR3> flatten(const std::vector<T>& shapes) {
    std::vector<D3DXVECTOR3> out;
    for (const T& shape : shapes)
        out.insert(out.end(), shape.begin(), shape.end());
    return out;
}

// One primitive of NaN points stands in for an empty list, so no list is ever empty and nothing shows.
std::vector<D3DXVECTOR3> or_nan(std::vector<D3DXVECTOR3> points, int32_t n) {
    if (points.empty())
        points.assign(size_t(n), D3DXVECTOR3(overlays_nan_f, overlays_nan_f, overlays_nan_f));
    return points;
}

D3DXVECTOR3 overlays_centre_of(grid_point cell) {
    return rect_to_world(cell_rect(cell));
}

} // namespace

std::array<D3DXVECTOR3, 5> cell_square(grid_point cell) {
    const D3DXVECTOR3 c = overlays_centre_of(cell);
    const float y = 0.2f;
    return {D3DXVECTOR3(c.x - 2, y, c.z - 2), D3DXVECTOR3(c.x + 2, y, c.z - 2),
            D3DXVECTOR3(c.x + 2, y, c.z + 2), D3DXVECTOR3(c.x - 2, y, c.z + 2),
            D3DXVECTOR3(c.x - 2, y, c.z - 2)};
}

std::array<D3DXVECTOR3, 4> cell_quad(grid_point cell) {
    const D3DXVECTOR3 c = overlays_centre_of(cell);
    const float y = 0.175f;
    return {D3DXVECTOR3(c.x - 2, y, c.z - 2), D3DXVECTOR3(c.x + 2, y, c.z - 2),
            D3DXVECTOR3(c.x + 2, y, c.z + 2), D3DXVECTOR3(c.x - 2, y, c.z + 2)};
}

// ---- line sets ----

implement_t::base_line_t<0>::base_line_t(std::vector<D3DXVECTOR3> source, int32_t n_, uint32_t colour_,
                                         int32_t layer)
    : draw::node_t(as_priority(int64_t(layer) + overlay_priority), 1.0f), n(n_),
      points(or_nan(std::move(source), n_)), colour(colour_) {
    if (IDirect3DDevice9* device = the_device(); device && SUCCEEDED(D3DXCreateLine(device, &line))) {
        line->SetAntialias(TRUE);
        line->SetWidth(float(screen_geometry::interface_scale()));
    } else {
        line = nullptr;
    }
    drawers[0] = std::make_shared<drawer_t>(*this, as_priority(int64_t(layer) + overlay_priority),
                                            with_alpha(colour, 191), true);
    drawers[1] =
        std::make_shared<drawer_t>(*this, as_priority(int64_t(layer) + 6), with_alpha(colour, 64), false);
}

implement_t::base_line_t<0>::~base_line_t() {
    if (line) {
        D3DApplication::RemoveResetListener(&on_line_reset, line);
        line->Release();
    }
}

void implement_t::base_line_t<0>::attach(draw::container_t* nodes,
                                         const std::shared_ptr<base_line_t<0>>& self) {
    if (nodes) {
        nodes->weak_list_push_pruned(std::shared_ptr<draw::node_t>(self, self.get()));
        for (const auto& d : drawers)
            nodes->weak_list_push_pruned(std::shared_ptr<draw::node_t>(d, d.get()));
    }
    if (line)
        D3DApplication::AddResetListener(&on_line_reset, line);
}

void implement_t::base_line_t<0>::set_width(float width) {
    if (line)
        line->SetWidth(width);
}

void implement_t::base_line_t<0>::prepare(const graphic::draw_context_t&) {
    if (!overlays_project(stamp, points, projected))
        return;
    const RECT screen = screen_geometry::layout_rect();
    visible.clear();
    for (size_t first = 0; first + size_t(n) <= points.size(); first += size_t(n)) {
        bool kept = false;
        for (size_t i = first; i < first + size_t(n) && !kept; ++i)
            kept = on_screen(projected[i], screen);
        if (kept)
            visible.insert(visible.end(), points.begin() + ptrdiff_t(first),
                           points.begin() + ptrdiff_t(first + n));
    }
}

void implement_t::base_line_t<0>::drawer_t::draw(const graphic::draw_context_t&) {
    IDirect3DDevice9* device = the_device();
    if (!set.line || !device)
        return;
    render_state_keep_t z_write(device, D3DRS_ZWRITEENABLE), z_enable(device, D3DRS_ZENABLE);
    z_write.set(FALSE);
    z_enable.set(depth_test ? D3DZB_TRUE : D3DZB_FALSE);
    const bool begun = SUCCEEDED(set.line->Begin());
    const D3DXMATRIX& transform = core::view_snapshot.stored_view_projection;
    for (size_t first = 0; first + size_t(set.n) <= set.visible.size(); first += size_t(set.n))
        set.line->DrawTransform(&set.visible[first], DWORD(set.n), &transform, colour);
    if (begun)
        set.line->End();
}

// ---- box sets ----

implement_t::base_box_n::base_box_n(std::vector<D3DXVECTOR3> source, uint32_t colour)
    : draw::node_t(as_priority(overlay_priority), 1.0f), points(or_nan(std::move(source), 4)) {
    colours[0] = with_alpha(colour, 191);
    colours[1] = with_alpha(colour, 64);
    drawers[0] = std::make_shared<drawer_t>(*this, as_priority(overlay_priority), 0, true);
    drawers[1] = std::make_shared<drawer_t>(*this, as_priority(6), 1, false);
}

void implement_t::base_box_n::attach(draw::container_t* draw_nodes, advancer::container_t* advance_nodes,
                                     const std::shared_ptr<base_box_n>& self) {
    if (draw_nodes) {
        draw_nodes->weak_list_push_pruned(std::shared_ptr<draw::node_t>(self, self.get()));
        for (const auto& d : drawers)
            draw_nodes->weak_list_push_pruned(std::shared_ptr<draw::node_t>(d, d.get()));
    }
    if (advance_nodes)
        for (const auto& d : drawers)
            advance_nodes->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(d, d.get()));
}

void implement_t::base_box_n::prepare(const graphic::draw_context_t&) {
    if (!overlays_project(stamp, points, projected))
        return;
    const RECT screen = screen_geometry::layout_rect();
    vertices.clear();
    for (size_t first = 0; first + 4 <= points.size(); first += 4) {
        bool kept = false;
        for (size_t i = first; i < first + 4 && !kept; ++i)
            kept = on_screen(projected[i], screen);
        if (kept)
            for (size_t i = first; i < first + 4; ++i)
                vertices.push_back({projected[i].x, projected[i].y, projected[i].z, 1.0f, 0});
    }
    const size_t needed = vertices.size() / 4 * 6;
    if (indices.size() < needed) {
        indices.clear();
        for (size_t q = 0; q < vertices.size() / 4; ++q) {
            const uint16_t b = uint16_t(4 * q);
            for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b})
                indices.push_back(i);
        }
    } else {
        indices.resize(needed);
    }
}

void implement_t::base_box_n::drawer_t::advance(const inputter::state_t& state) {
    if (!state.running)
        return;
    phase += 2.0 * state.dt;
    alpha_factor = std::fabs(std::cos(phase));
}

void implement_t::base_box_n::drawer_t::draw(const graphic::draw_context_t&) {
    IDirect3DDevice9* device = the_device();
    if (!device || set.indices.empty())
        return;
    const uint32_t colour = set.colours[colour_index];
    const double scaled = double(colour >> 24) * alpha_factor;
    const int32_t alpha = std::clamp(round_half_even_f(float(scaled)), 0, 255);
    for (box_vertex_t& v : set.vertices)
        v.colour = (uint32_t(alpha) << 24) | (colour & 0x00FFFFFF);
    stream_keep_t stream(device);
    render_state_keep_t alpha_test(device, D3DRS_ALPHATESTENABLE), z_write(device, D3DRS_ZWRITEENABLE),
        z_enable(device, D3DRS_ZENABLE), cull(device, D3DRS_CULLMODE);
    device->SetTexture(0, nullptr);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    alpha_test.set(FALSE);
    z_write.set(FALSE);
    z_enable.set(depth_test ? D3DZB_TRUE : D3DZB_FALSE);
    cull.set(D3DCULL_NONE);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(set.vertices.size()),
                                   UINT(set.indices.size() / 3), set.indices.data(), D3DFMT_INDEX16,
                                   set.vertices.data(), sizeof(box_vertex_t));
}

// ---- overlay kinds ----

implement_t::grid_line_t::grid_line_t(std::shared_ptr<const std::vector<D3DXVECTOR3>> segments_)
    : base_line_t<2>(*segments_, 0xFFFFFFFF, 0), segments(std::move(segments_)) {}

implement_t::raw_grid_pts_t::raw_grid_pts_t(const std::vector<grid_point>& cells_, uint32_t colour_)
    : base_line_t<5>(
          [&] {
              std::vector<std::array<D3DXVECTOR3, 5>> squares;
              for (grid_point c : cells_)
                  squares.push_back(cell_square(c));
              return flatten(squares);
          }(),
          colour_, 0),
      cells(cells_) {
    set_width(3.0f * float(screen_geometry::interface_scale()));
}

namespace {

std::vector<D3DXVECTOR3> ray_squares(const floor_t& floor, grid_point start, int32_t direction) {
    std::vector<std::array<D3DXVECTOR3, 5>> squares;
    const grid_point step = direction_offset(direction);
    if (step.x == 0 && step.y == 0)
        return {};
    auto open_at = [&](grid_point p) {
        if (p.x < 0 || p.y < 0 || p.x >= floor.width || p.y >= floor.height)
            return false;
        return floor.map.cells[size_t(p.x) + size_t(p.y) * size_t(floor.width)].open != 0;
    };
    for (grid_point p{start.x + step.x, start.y + step.y}; open_at(p); p = {p.x + step.x, p.y + step.y})
        squares.push_back(cell_square(p));
    return flatten(squares);
}

} // namespace

implement_t::raw_grid_dir_t::raw_grid_dir_t(const floor_t& floor, grid_point start_, int32_t direction_,
                                            uint32_t colour_)
    : base_line_t<5>(ray_squares(floor, start_, direction_), colour_, 1), start(start_),
      direction(direction_) {
    set_width(3.0f * float(screen_geometry::interface_scale()));
}

implement_t::raw_grid_box_t::raw_grid_box_t(const std::vector<grid_point>& cells_, uint32_t colour_)
    : base_box_t(
          [&] {
              std::vector<std::array<D3DXVECTOR3, 4>> quads;
              for (grid_point c : cells_)
                  quads.push_back(cell_quad(c));
              return flatten(quads);
          }(),
          colour_),
      cells(cells_), colour(colour_) {}

implement_t::grid_enclosed_t::grid_enclosed_t(const grid_rect& r)
    : texture(graphic::make_file_texture(u"battle\\waku02b")) {
    const struct {
        float inset, height;
        uint32_t colour;
    } quads[3] = {{0.575f, 0.2f, 0x80000000}, {0.7f, 2.0f, 0xC0FFFFFF}, {0.7f, 2.0f, 0x40FFFFFF}};
    for (int k = 0; k < 3; ++k) {
        const float e = quads[k].inset, h = quads[k].height;
        const D3DXVECTOR3 p = grid_to_world_raised({float(r.low.x) - e, float(r.high.y - 1) + e}, h);
        const D3DXVECTOR3 q = grid_to_world_raised({float(r.high.x - 1) + e, float(r.low.y) - e}, h);
        const uint32_t c = quads[k].colour;
        vertices[size_t(4 * k)] = {p.x, h, p.z, c, 0.0f, 0.0f};
        vertices[size_t(4 * k + 1)] = {p.x, h, q.z, c, 0.0f, 1.0f};
        vertices[size_t(4 * k + 2)] = {q.x, h, q.z, c, 1.0f, 1.0f};
        vertices[size_t(4 * k + 3)] = {q.x, h, p.z, c, 1.0f, 0.0f};
    }
}

namespace {

constexpr DWORD enclosure_fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

IDirect3DBaseTexture9* enclosure_texture(implement_t::grid_enclosed_t& owner) {
    if (!owner.texture || owner.texture->prepare() != 1 || !owner.texture->texture)
        return nullptr;
    return owner.texture->texture->texture();
}

} // namespace

void implement_t::grid_enclosed_t::lo_t::draw(const graphic::draw_context_t&) {
    IDirect3DDevice9* device = the_device();
    if (!device)
        return;
    static const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    stream_keep_t stream(device);
    sampler_keep_t min_filter(device, D3DSAMP_MINFILTER), mag_filter(device, D3DSAMP_MAGFILTER);
    render_state_keep_t z_enable(device, D3DRS_ZENABLE), z_write(device, D3DRS_ZWRITEENABLE),
        alpha_ref(device, D3DRS_ALPHAREF);
    device->SetTexture(0, enclosure_texture(owner));
    min_filter.set(D3DTEXF_LINEAR);
    mag_filter.set(D3DTEXF_LINEAR);
    device->SetFVF(enclosure_fvf);
    z_enable.set(D3DZB_TRUE);
    alpha_ref.set(96);
    // Where the frame lies behind the scenery it is drawn too, before the parts in front.
    for (bool front : {false, true}) {
        device->SetRenderState(D3DRS_ZFUNC, front ? D3DCMP_LESSEQUAL : D3DCMP_GREATER);
        z_write.set(front ? FALSE : TRUE);
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 4, indices, D3DFMT_INDEX16,
                                       owner.vertices.data(), sizeof(vertex_t));
    }
}

void implement_t::grid_enclosed_t::hi_t::draw(const graphic::draw_context_t&) {
    IDirect3DDevice9* device = the_device();
    if (!device)
        return;
    static const uint16_t indices[6] = {8, 9, 10, 8, 10, 11};
    stream_keep_t stream(device);
    sampler_keep_t min_filter(device, D3DSAMP_MINFILTER), mag_filter(device, D3DSAMP_MAGFILTER);
    render_state_keep_t z_enable(device, D3DRS_ZENABLE), z_write(device, D3DRS_ZWRITEENABLE);
    device->SetTexture(0, enclosure_texture(owner));
    min_filter.set(D3DTEXF_LINEAR);
    mag_filter.set(D3DTEXF_LINEAR);
    device->SetFVF(enclosure_fvf);
    z_enable.set(D3DZB_FALSE);
    z_write.set(FALSE);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 12, 2, indices, D3DFMT_INDEX16,
                                   owner.vertices.data(), sizeof(vertex_t));
}

// ---- the floor's getters ----

namespace {

// The first live entry with an equal key, erasing dead entries on the way; null when none matches.
template <class T, class Match>
std::shared_ptr<T> find_live(std::vector<std::weak_ptr<T>>& cache, Match match) {
    for (auto it = cache.begin(); it != cache.end();) {
        std::shared_ptr<T> live = it->lock();
        if (!live) {
            it = cache.erase(it);
            continue;
        }
        if (match(*live))
            return live;
        ++it;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<const std::vector<D3DXVECTOR3>> floor_t::grid_segments() {
    if (overlays.segments)
        return overlays.segments;
    auto segments = std::make_shared<std::vector<D3DXVECTOR3>>();
    auto open_at = [&](int64_t i) {
        return i >= 0 && i < int64_t(map.cells.size()) && map.cells[size_t(i)].open;
    };
    for (int64_t i = int64_t(width) + 1; i < int64_t(width) * height; ++i) {
        if (!open_at(i))
            continue;
        const D3DXVECTOR3 c = cell_to_world(grid_no(i));
        const float x = c.x, y = 0.2f, z = c.z;
        auto add = [&](D3DXVECTOR3 a, D3DXVECTOR3 b) {
            segments->push_back(a);
            segments->push_back(b);
        };
        add({x + 2.5f, y, z + 2.5f}, {x + 2.5f, y, z - 2.5f});
        add({x - 2.5f, y, z - 2.5f}, {x + 2.5f, y, z - 2.5f});
        if (!open_at(i - 1))
            add({x - 2.5f, y, z + 2.5f}, {x - 2.5f, y, z - 2.5f});
        if (!open_at(i - width))
            add({x - 2.5f, y, z + 2.5f}, {x + 2.5f, y, z + 2.5f});
    }
    if (segments->empty())
        segments->assign(2, D3DXVECTOR3(overlays_nan_f, overlays_nan_f, overlays_nan_f));
    overlays.segments = segments;
    return overlays.segments;
}

std::shared_ptr<implement_t::grid_line_t> floor_t::grid_lines() {
    if (std::shared_ptr<implement_t::grid_line_t> live = overlays.grid_line.lock())
        return live;
    auto made = std::make_shared<implement_t::grid_line_t>(grid_segments());
    made->attach(draw_nodes, made);
    overlays.grid_line = made;
    return made;
}

std::shared_ptr<implement_t::raw_grid_pts_t> floor_t::cell_squares(const std::vector<grid_point>& cells,
                                                                   uint32_t colour) {
    if (auto live = find_live(overlays.squares,
                              [&](const auto& o) { return o.cells == cells && o.colour == colour; }))
        return live;
    auto made = std::make_shared<implement_t::raw_grid_pts_t>(cells, colour);
    made->attach(draw_nodes, made);
    overlays.squares.push_back(made);
    return made;
}

std::shared_ptr<implement_t::raw_grid_box_t> floor_t::cell_boxes(const std::vector<grid_point>& cells) {
    constexpr uint32_t colour = 0x80FF4000;
    if (auto live =
            find_live(overlays.boxes, [&](const auto& o) { return o.cells == cells && o.colour == colour; }))
        return live;
    auto made = std::make_shared<implement_t::raw_grid_box_t>(cells, colour);
    made->attach(draw_nodes, advance_nodes, made);
    overlays.boxes.push_back(made);
    return made;
}

std::shared_ptr<implement_t::raw_grid_dir_t> floor_t::cell_ray(grid_point start, int32_t direction,
                                                               uint32_t colour) {
    if (auto live = find_live(overlays.rays, [&](const auto& o) {
            return o.start == start && o.direction == direction && o.colour == colour;
        }))
        return live;
    auto made = std::make_shared<implement_t::raw_grid_dir_t>(*this, start, direction, colour);
    made->attach(draw_nodes, made);
    overlays.rays.push_back(made);
    return made;
}

std::shared_ptr<implement_t::grid_dir_t> floor_t::facing_rays(const grid_rect& r, int32_t direction) {
    if (auto live = find_live(overlays.facing,
                              [&](const auto& o) { return o.rect == r && o.direction == direction; }))
        return live;
    auto made = std::make_shared<implement_t::grid_dir_t>();
    made->rect = r;
    made->direction = direction;
    constexpr uint32_t colour = 0xFFFF8000;
    auto ray = [&](int32_t x, int32_t y) { made->rays.push_back(cell_ray({x, y}, direction, colour)); };
    switch (direction) {
    case 0:
    case 4:
        for (int32_t x = r.low.x; x < r.high.x; ++x)
            ray(x, direction == 0 ? r.low.y : r.high.y - 1);
        break;
    case 2:
    case 6:
        for (int32_t y = r.low.y; y < r.high.y; ++y)
            ray(direction == 2 ? r.high.x - 1 : r.low.x, y);
        break;
    case 1:
        ray(r.high.x - 1, r.low.y);
        break;
    case 3:
        ray(r.high.x - 1, r.high.y - 1);
        break;
    case 5:
        ray(r.low.x, r.high.y - 1);
        break;
    case 7:
        ray(r.low.x, r.low.y);
        break;
    default:
        break;
    }
    overlays.facing.push_back(made);
    return made;
}

std::shared_ptr<implement_t::grid_oblique_t> floor_t::diagonal_rays(const grid_rect& r) {
    if (auto live = find_live(overlays.diagonals, [&](const auto& o) { return o.rect == r; }))
        return live;
    auto made = std::make_shared<implement_t::grid_oblique_t>();
    made->rect = r;
    constexpr uint32_t colour = 0xFFFFFF00;
    made->rays = {cell_ray({r.high.x - 1, r.low.y}, 1, colour),
                  cell_ray({r.high.x - 1, r.high.y - 1}, 3, colour),
                  cell_ray({r.low.x, r.high.y - 1}, 5, colour), cell_ray({r.low.x, r.low.y}, 7, colour)};
    overlays.diagonals.push_back(made);
    return made;
}

std::shared_ptr<implement_t::grid_enclosed_t> floor_t::enclosure(const grid_rect& r) {
    auto& entry = overlays.enclosures[r];
    if (std::shared_ptr<implement_t::grid_enclosed_t> live = entry.lock())
        return live;
    auto made = std::make_shared<implement_t::grid_enclosed_t>(r);
    made->lo = std::make_shared<implement_t::grid_enclosed_t::lo_t>(*made, as_priority(0x8000000F));
    made->hi = std::make_shared<implement_t::grid_enclosed_t::hi_t>(*made, as_priority(16));
    if (draw_nodes) {
        draw_nodes->weak_list_push_pruned(std::shared_ptr<draw::node_t>(made->lo, made->lo.get()));
        draw_nodes->weak_list_push_pruned(std::shared_ptr<draw::node_t>(made->hi, made->hi.get()));
    }
    entry = made;
    std::erase_if(overlays.enclosures, [](const auto& e) { return e.second.expired(); });
    return made;
}

} // namespace quillon::stratum
