#include "battle/stratum/radar.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "battle/stratum/floor_t.h"
#include "platform/d3dx9/d3dx9line.h"
#include "qlib/HResult.h"
#include "qlib/log.h"
#include "scene/screen_geometry.h"

#include <algorithm>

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

const ROGUE::SCell* cell_of(const CRogueMap& map, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= map.W || y >= map.H)
        return nullptr;
    return &map.cells[size_t(x) + size_t(y) * size_t(map.W)];
}

void fill(D3DTexture* texture, LONG left, LONG top, LONG right, LONG bottom, uint32_t colour) {
    const RECT rect{left, top, right, bottom};
    texture->Fill(&rect, colour);
}

// The strips along the sides of a wall cell that face open cells, and the corner squares toward open
// diagonals, `width` pixels wide.
void wall_edges(D3DTexture* texture, const CRogueMap& map, int32_t x, int32_t y, int32_t px, LONG width,
                uint32_t colour) {
    auto open_at = [&](int32_t dx, int32_t dy) {
        const ROGUE::SCell* c = cell_of(map, x + dx, y + dy);
        return c && c->kind != ROGUE::cell_wall;
    };
    const LONG l = LONG(x * px), t = LONG(y * px), r = LONG((x + 1) * px), b = LONG((y + 1) * px);
    if (open_at(-1, 0))
        fill(texture, l, t, l + width, b, colour);
    if (open_at(1, 0))
        fill(texture, r - width, t, r, b, colour);
    if (open_at(0, -1))
        fill(texture, l, t, r, t + width, colour);
    if (open_at(0, 1))
        fill(texture, l, b - width, r, b, colour);
    if (open_at(-1, -1))
        fill(texture, l, t, l + width, t + width, colour);
    if (open_at(1, -1))
        fill(texture, r - width, t, r, t + width, colour);
    if (open_at(-1, 1))
        fill(texture, l, b - width, l + width, b, colour);
    if (open_at(1, 1))
        fill(texture, r - width, b - width, r, b, colour);
}

// Paints a cell visible when it was walked, or when it is a wall beside a cell with any flag.
void white_rule(CRogueMap& map, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ROGUE::radar_state_t& r = map.radar;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, map.W - 1), y1 = std::min(y1, map.H - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const ROGUE::SCell& c = *cell_of(map, x, y);
            bool visible = (c.radar & radar_walked) != 0;
            for (int32_t dy = -1; dy <= 1 && !visible && c.kind == ROGUE::cell_wall; ++dy)
                for (int32_t dx = -1; dx <= 1 && !visible; ++dx) {
                    const ROGUE::SCell* n = (dx || dy) ? cell_of(map, x + dx, y + dy) : nullptr;
                    visible = n && (n->radar & radar_known) != 0;
                }
            if (visible)
                fill(r.mask, LONG(x * r.px), LONG(y * r.px), LONG((x + 1) * r.px), LONG((y + 1) * r.px),
                     radar_mask_visible);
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
    const HRESULT hr = D3DTexture::CreateNew(UINT(map.W * px), UINT(map.H * px), D3DUSAGE_RENDERTARGET,
                                             D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT, out);
    if (SUCCEEDED(hr))
        (*out)->Fill(nullptr, 0);
    return hr;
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
    for (LONG width : {3, 2}) {
        const uint32_t colour = width == 3 ? radar_wall_outline : radar_wall_line;
        for (int32_t y = 0; y < map.H; ++y)
            for (int32_t x = 0; x < map.W; ++x) {
                if (cell_of(map, x, y)->kind == ROGUE::cell_wall)
                    wall_edges(r.picture, map, x, y, r.px, width, colour);
                else if (width == 2)
                    fill(r.picture, LONG(x * r.px), LONG(y * r.px), LONG((x + 1) * r.px),
                         LONG((y + 1) * r.px), radar_open_cell);
            }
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
    r.mask->Fill(nullptr, 0);
    for (int32_t y = 0; y < map.H; ++y)
        for (int32_t x = 0; x < map.W; ++x)
            if (cell_of(map, x, y)->radar & (radar_seen | radar_revealed))
                fill(r.mask, LONG(x * r.px), LONG(y * r.px), LONG((x + 1) * r.px), LONG((y + 1) * r.px),
                     radar_mask_known);
    white_rule(map, 0, 0, map.W - 1, map.H - 1);
}

void radar_reveal(CRogueMap& map, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    mark(map, x0, y0, x1, y1, radar_seen);
    ROGUE::radar_state_t& r = map.radar;
    if (!r.mask)
        return;
    // The pixel rectangle is clipped to the texture; cells far past the edge are brought near it first.
    auto near_grid = [](int32_t v, int32_t size) { return std::clamp(v, -1, size); };
    fill(r.mask, LONG(near_grid(x0, map.W) * r.px), LONG(near_grid(y0, map.H) * r.px),
         LONG((near_grid(x1, map.W) + 1) * r.px), LONG((near_grid(y1, map.H) + 1) * r.px), radar_mask_known);
    white_rule(map, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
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
        const stratum::grid_point p = stratum::cell_point(index);
        stratum::radar_reveal(floor->map, p.x, p.y, p.x, p.y);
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
    if (floor->map.radar.mask)
        floor->map.radar.mask->Fill(nullptr, 0);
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
}

} // namespace ROGUE
