#include "battle/stratum/radar.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "app/GraphicsDevice.h"
#include "battle/stratum/floor_t.h"
#include "platform/d3dx9/d3dx9line.h"
#include "qlib/HResult.h"
#include "qlib/log.h"
#include "scene/screen_geometry.h"

#include <algorithm>
#include <cstring>

namespace quillon::stratum {

namespace {

using ROGUE::CRogueMap;

void device_event(CRogueMap& map, int32_t reset) {
    ROGUE::radar_state_t& r = map.radar;
    if (r.line) {
        if (reset)
            r.line->OnResetDevice();
        else
            r.line->OnLostDevice();
    }
    if (!reset) {
        r.release();
        return;
    }
    if (r.px > 0 && radar_make(map, r.px, r.mask_wanted != 0))
        radar_repaint(map);
}

void on_device_reset(int phase, int, void* user) {
    device_event(*static_cast<CRogueMap*>(user), phase == 1 ? 1 : 0);
}

const ROGUE::SCell* radar_cell_of(const CRogueMap& map, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= map.W || y >= map.H)
        return nullptr;
    return &map.cells[size_t(x) + size_t(y) * size_t(map.W)];
}

// A colour in the textures' A4R4G4B4 layout, each channel rounded to 4 bits as the device rounds a fill.
uint16_t packed(uint32_t argb) {
    uint16_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        out = uint16_t(out << 4 | (((argb >> shift) & 0xFFu) * 15u + 127u) / 255u);
    return out;
}

// A radar picture painted in memory, one rectangle at a time, and the part of it changed since it was last
// sent to its texture. A floor's thousands of cell rectangles cost one texture upload instead of one device
// fill each.
struct canvas_t {
    std::vector<uint16_t>& pixels;
    LONG width, height;
    RECT dirty{0, 0, 0, 0};

    void fill(LONG left, LONG top, LONG right, LONG bottom, uint32_t colour) {
        left = std::max<LONG>(left, 0), top = std::max<LONG>(top, 0);
        right = std::min(right, width), bottom = std::min(bottom, height);
        if (left >= right || top >= bottom)
            return;
        const uint16_t value = packed(colour);
        for (LONG y = top; y < bottom; ++y)
            std::fill_n(pixels.begin() + y * width + left, right - left, value);
        if (dirty.left >= dirty.right)
            dirty = RECT{left, top, right, bottom};
        else
            dirty = RECT{std::min(dirty.left, left), std::min(dirty.top, top), std::max(dirty.right, right),
                         std::max(dirty.bottom, bottom)};
    }
    void clear() { fill(0, 0, width, height, 0); }

    // Sends the changed rectangle to level 0 of the texture through a system-memory surface.
    HRESULT upload(D3DTexture* texture) {
        if (dirty.left >= dirty.right)
            return S_OK;
        IDirect3DDevice9Ex* device = GraphicsDevice();
        auto* target = texture ? static_cast<IDirect3DTexture9*>(texture->texture()) : nullptr;
        if (!device || !target)
            return E_FAIL;
        const LONG w = dirty.right - dirty.left, h = dirty.bottom - dirty.top;
        IDirect3DSurface9* source = nullptr;
        IDirect3DSurface9* level = nullptr;
        HRESULT hr = device->CreateOffscreenPlainSurface(UINT(w), UINT(h), D3DFMT_A4R4G4B4, D3DPOOL_SYSTEMMEM,
                                                         &source, nullptr);
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(hr))
            hr = source->LockRect(&locked, nullptr, 0);
        if (SUCCEEDED(hr)) {
            for (LONG y = 0; y < h; ++y)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch),
                            pixels.data() + (dirty.top + y) * width + dirty.left,
                            size_t(w) * sizeof(uint16_t));
            source->UnlockRect();
            hr = target->GetSurfaceLevel(0, &level);
        }
        if (SUCCEEDED(hr)) {
            const POINT at{dirty.left, dirty.top};
            hr = device->UpdateSurface(source, nullptr, level, &at);
        }
        if (level)
            level->Release();
        if (source)
            source->Release();
        if (FAILED(hr))
            log_print("radar: %s", HResultName(hr));
        dirty = RECT{0, 0, 0, 0};
        return hr;
    }
};

canvas_t mask_canvas(CRogueMap& map) {
    ROGUE::radar_state_t& r = map.radar;
    const LONG width = LONG(map.W * r.px), height = LONG(map.H * r.px);
    r.mask_pixels.resize(size_t(width) * size_t(height));
    return canvas_t{r.mask_pixels, width, height};
}

void fill_cell(canvas_t& canvas, int32_t x, int32_t y, int32_t px, uint32_t colour) {
    canvas.fill(LONG(x * px), LONG(y * px), LONG((x + 1) * px), LONG((y + 1) * px), colour);
}

// The strips along the sides of a wall cell that face open cells, and the corner squares toward open
// diagonals, `width` pixels wide.
void wall_edges(canvas_t& canvas, const CRogueMap& map, int32_t x, int32_t y, int32_t px, LONG width,
                uint32_t colour) {
    auto open_at = [&](int32_t dx, int32_t dy) {
        const ROGUE::SCell* c = radar_cell_of(map, x + dx, y + dy);
        return c && c->kind != ROGUE::cell_wall;
    };
    const LONG l = LONG(x * px), t = LONG(y * px), r = LONG((x + 1) * px), b = LONG((y + 1) * px);
    if (open_at(-1, 0))
        canvas.fill(l, t, l + width, b, colour);
    if (open_at(1, 0))
        canvas.fill(r - width, t, r, b, colour);
    if (open_at(0, -1))
        canvas.fill(l, t, r, t + width, colour);
    if (open_at(0, 1))
        canvas.fill(l, b - width, r, b, colour);
    if (open_at(-1, -1))
        canvas.fill(l, t, l + width, t + width, colour);
    if (open_at(1, -1))
        canvas.fill(r - width, t, r, t + width, colour);
    if (open_at(-1, 1))
        canvas.fill(l, b - width, l + width, b, colour);
    if (open_at(1, 1))
        canvas.fill(r - width, b - width, r, b, colour);
}

// Paints a cell visible when it was walked, or when it is a wall beside a cell with any flag.
void white_rule(CRogueMap& map, canvas_t& mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t px = map.radar.px;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, map.W - 1), y1 = std::min(y1, map.H - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const ROGUE::SCell& c = *radar_cell_of(map, x, y);
            bool visible = (c.radar & radar_walked) != 0;
            for (int32_t dy = -1; dy <= 1 && !visible && c.kind == ROGUE::cell_wall; ++dy)
                for (int32_t dx = -1; dx <= 1 && !visible; ++dx) {
                    const ROGUE::SCell* n = (dx || dy) ? radar_cell_of(map, x + dx, y + dy) : nullptr;
                    visible = n && (n->radar & radar_known) != 0;
                }
            if (visible)
                fill_cell(mask, x, y, px, radar_mask_visible);
        }
}

// Sets flags on the cells of a clipped rectangle; true when any cell changed.
bool mark(CRogueMap& map, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t flags) {
    bool changed = false;
    for (int32_t y = std::max(y0, 0); y <= std::min(y1, map.H - 1); ++y)
        for (int32_t x = std::max(x0, 0); x <= std::min(x1, map.W - 1); ++x) {
            ROGUE::SCell& c = map.cells[size_t(x) + size_t(y) * size_t(map.W)];
            changed = changed || (c.radar | flags) != c.radar;
            c.radar |= flags;
        }
    return changed;
}

HRESULT make_texture(const CRogueMap& map, int32_t px, D3DTexture** out) {
    return D3DTexture::CreateNew(UINT(map.W * px), UINT(map.H * px), D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4,
                                 D3DPOOL_DEFAULT, out);
}

// Paints the whole mask from the flags, in memory.
void paint_mask(CRogueMap& map, canvas_t& mask) {
    mask.clear();
    for (int32_t y = 0; y < map.H; ++y)
        for (int32_t x = 0; x < map.W; ++x)
            if (radar_cell_of(map, x, y)->radar & (radar_seen | radar_revealed))
                fill_cell(mask, x, y, map.radar.px, radar_mask_known);
    white_rule(map, mask, 0, 0, map.W - 1, map.H - 1);
}

// Marks a cell rectangle seen and paints its part of the mask in memory.
void paint_reveal(CRogueMap& map, canvas_t& mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t px = map.radar.px;
    // The pixel rectangle is clipped to the picture; cells far past the edge are brought near it first.
    auto near_grid = [](int32_t v, int32_t size) { return std::clamp(v, -1, size); };
    mask.fill(LONG(near_grid(x0, map.W) * px), LONG(near_grid(y0, map.H) * px),
              LONG((near_grid(x1, map.W) + 1) * px), LONG((near_grid(y1, map.H) + 1) * px), radar_mask_known);
    white_rule(map, mask, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
}

} // namespace

void radar_attach(CRogueMap& map) {
    if (map.radar.listener)
        return;
    D3DApplication::AddResetListener(&on_device_reset, &map);
    map.radar.listener = &map;
}

bool radar_make(CRogueMap& map, int32_t px, bool with_mask) {
    ROGUE::radar_state_t& r = map.radar;
    r.release();
    r.px = px > 0 ? px : 8;
    r.mask_wanted = with_mask ? 1 : 0;
    if (map.W <= 0 || map.H <= 0 || FAILED(make_texture(map, r.px, &r.picture))) {
        r.picture = nullptr;
        return false;
    }
    if (with_mask && FAILED(make_texture(map, r.px, &r.mask))) {
        r.mask = nullptr;
        r.release();
        return false;
    }
    std::vector<uint16_t> pixels(size_t(map.W * r.px) * size_t(map.H * r.px));
    canvas_t picture{pixels, LONG(map.W * r.px), LONG(map.H * r.px)};
    picture.clear();
    for (LONG width : {3, 2}) {
        const uint32_t colour = width == 3 ? radar_wall_outline : radar_wall_line;
        for (int32_t y = 0; y < map.H; ++y)
            for (int32_t x = 0; x < map.W; ++x) {
                if (radar_cell_of(map, x, y)->kind == ROGUE::cell_wall)
                    wall_edges(picture, map, x, y, r.px, width, colour);
                else if (width == 2)
                    fill_cell(picture, x, y, r.px, radar_open_cell);
            }
    }
    picture.upload(r.picture);
    if (r.mask) {
        canvas_t mask = mask_canvas(map);
        mask.clear();
        mask.upload(r.mask);
    }
    r.picture->SetName(u"RadarMap");
    r.picture->Backup();
    if (r.mask) {
        r.mask->SetName(u"OpenMap");
        r.mask->Backup();
    }
    return true;
}

void radar_repaint(CRogueMap& map) {
    ROGUE::radar_state_t& r = map.radar;
    if (!r.mask)
        return;
    canvas_t mask = mask_canvas(map);
    paint_mask(map, mask);
    mask.upload(r.mask);
}

void radar_reveal(CRogueMap& map, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    mark(map, x0, y0, x1, y1, radar_seen);
    ROGUE::radar_state_t& r = map.radar;
    if (!r.mask)
        return;
    canvas_t mask = mask_canvas(map);
    paint_reveal(map, mask, x0, y0, x1, y1);
    mask.upload(r.mask);
}

std::array<float, 4> radar_destination(const CRogueMap& map, float zoom, bool centred) {
    const ROGUE::radar_state_t& r = map.radar;
    const float scale = zoom * float(screen_geometry::interface_scale()) / float(std::max(r.px, 1));
    const float width = float(map.W * r.px) * scale, height = float(map.H * r.px) * scale;
    const RECT screen = screen_geometry::layout_rect();
    const float k = centred ? 2.0f : 1.0f;
    const float x = (float(screen.right - screen.left) - width) / k + float(screen.left);
    const float y = (float(screen.bottom - screen.top) - height) / k + float(screen.top);
    return {x, y, x + width, y + height};
}

void radar_create(floor_t& floor) {
    radar_make(floor.map, 8, true);
}

void radar_redraw(floor_t& floor) {
    radar_repaint(floor.map);
}

} // namespace quillon::stratum

namespace quillon::battle {

using stratum::floor_t;
using stratum::held_floor;

bool radar_create(int32_t px, bool with_mask) {
    floor_t* floor = held_floor();
    return floor && stratum::radar_make(floor->map, px, with_mask);
}

void radar_refresh() {
    if (floor_t* floor = held_floor())
        stratum::radar_repaint(floor->map);
}

void radar_reveal_area(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    floor_t* floor = held_floor();
    if (!floor)
        return;
    // Flags that change make the saved image out of date.
    std::vector<ROGUE::SCell> before = floor->map.cells;
    stratum::radar_reveal(floor->map, x0, y0, x1, y1);
    if (before != floor->map.cells)
        floor->image_stale = 1;
}

void radar_visit(stratum::grid_point point, int32_t radius) {
    floor_t* floor = held_floor();
    if (!floor || point.x < 0 || point.y < 0 || point.x >= floor->width || point.y >= floor->height)
        return;
    ROGUE::SCell& c = floor->map.cells[size_t(point.x) + size_t(point.y) * size_t(floor->width)];
    const int32_t before = c.radar;
    c.radar |= stratum::radar_walked;
    stratum::radar_reveal(floor->map, point.x - radius, point.y - radius, point.x + radius, point.y + radius);
    if (!floor->image_stale && c.radar != before)
        floor->image_stale = 1;
}

void radar_visit_index(stratum::grid_no index, int32_t radius) {
    radar_visit(stratum::cell_point(index), radius);
}

void radar_visit_cells(const std::vector<stratum::grid_no>& cells) {
    floor_t* floor = held_floor();
    if (!floor || cells.empty())
        return;
    if (cells.size() == 1) {
        radar_visit_index(cells[0], 0);
        return;
    }
    for (stratum::grid_no index : cells) {
        if (index < 0 || index >= floor->cell_count)
            continue;
        ROGUE::SCell& c = floor->map.cells[size_t(index)];
        const int32_t before = c.radar;
        c.radar |= stratum::radar_walked;
        // The whole mask is repainted below, so only the flags change here.
        const stratum::grid_point p = stratum::cell_point(index);
        stratum::mark(floor->map, p.x, p.y, p.x, p.y, stratum::radar_seen);
        if (!floor->image_stale && c.radar != before)
            floor->image_stale = 1;
    }
    stratum::radar_repaint(floor->map);
}

void radar_enter_room(int32_t room) {
    floor_t* floor = held_floor();
    if (!floor || room == floor->radar_room)
        return;
    floor->radar_room = room;
    if (room == -1)
        return;
    int32_t x0, y0, x1, y1;
    if (!floor->map.GetRoomBounds(room + 1, x0, y0, x1, y1))
        return;
    if (floor->image_stale) {
        stratum::radar_reveal(floor->map, x0, y0, x1, y1);
        return;
    }
    // Whether any cell inside the room's bounds changed its flags.
    const stratum::grid_rect bounds = floor->room_bounds(room);
    auto room_flags = [&] {
        std::vector<int32_t> flags;
        for (int32_t y = bounds.low.y; y < bounds.high.y; ++y)
            for (int32_t x = bounds.low.x; x < bounds.high.x; ++x)
                flags.push_back(floor->map.cells[size_t(x) + size_t(y) * size_t(floor->width)].radar);
        return flags;
    };
    const std::vector<int32_t> before = room_flags();
    stratum::radar_reveal(floor->map, x0, y0, x1, y1);
    if (room_flags() != before)
        floor->image_stale = 1;
}

void radar_reset() {
    floor_t* floor = held_floor();
    if (!floor)
        return;
    for (ROGUE::SCell& c : floor->map.cells)
        c.radar = 0;
    if (floor->map.radar.mask) {
        stratum::canvas_t mask = stratum::mask_canvas(floor->map);
        mask.clear();
        mask.upload(floor->map.radar.mask);
    }
    floor->saved_image.clear();
    floor->image_stale = 1;
    floor->radar_room = -1;
}

void radar_reveal_all() {
    floor_t* floor = held_floor();
    if (!floor)
        return;
    for (ROGUE::SCell& c : floor->map.cells) {
        if (!(c.radar & stratum::radar_revealed))
            floor->image_stale = 1;
        c.radar |= stratum::radar_revealed;
    }
    stratum::radar_repaint(floor->map);
}

void radar_conceal_all() {
    floor_t* floor = held_floor();
    if (!floor)
        return;
    for (ROGUE::SCell& c : floor->map.cells) {
        if (c.radar & stratum::radar_revealed)
            floor->image_stale = 1;
        c.radar &= ~stratum::radar_revealed;
    }
    stratum::radar_repaint(floor->map);
}

void radar_draw(float zoom, bool centred) {
    floor_t* floor = held_floor();
    if (!floor || !floor->map.radar.picture)
        return;
    ROGUE::radar_state_t& r = floor->map.radar;
    r.centred = centred ? 1 : 0;
    const std::array<float, 4> dest = stratum::radar_destination(floor->map, zoom, centred);
    r.scale = zoom * float(screen_geometry::interface_scale()) / float(r.px);
    r.width = dest[2] - dest[0];
    r.height = dest[3] - dest[1];
    D3DApplication* app = D3DApplication::Get();
    IDirect3DDevice9* device = app ? app->device : nullptr;
    auto bind = [&](IDirect3DBaseTexture9* texture) {
        const HRESULT hr = device->SetTexture(1, texture);
        if (FAILED(hr))
            log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
    };
    const bool masked = r.mask && device;
    if (masked) {
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        bind(r.mask->texture());
    }
    D3DTexture::DrawQuad(r.picture, dest.data(), nullptr, 0x9CFFFFFF, 0.0f);
    if (masked) {
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        bind(nullptr);
    }
}

void radar_device_event(int32_t reset) {
    if (floor_t* floor = held_floor())
        stratum::device_event(floor->map, reset);
}

} // namespace quillon::battle

namespace ROGUE {

radar_state_t::~radar_state_t() {
    release();
    if (listener)
        D3DApplication::RemoveResetListener(&quillon::stratum::on_device_reset, listener);
}

void radar_state_t::release() {
    if (picture)
        picture->Release();
    if (mask)
        mask->Release();
    picture = mask = nullptr;
    mask_pixels.clear();
}

} // namespace ROGUE
