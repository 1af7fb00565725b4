// The second stage of the generator: block columns and rows of cells, rooms, door tips and corridors; the
// room queries of the floor build; the saved floor image.
#include "battle/stratum/CRogueMap.h"

#include "platform/win32/byteorder.h"

#include <algorithm>
#include <climits>

namespace ROGUE {

SCell wall_cell() {
    return SCell{};
}

SCell room_cell(int32_t block, int32_t room) {
    SCell c;
    c.block = block;
    c.kind = cell_room;
    c.room = room;
    c.open = 1;
    return c;
}

SCell passage_cell(int32_t block) {
    SCell c;
    c.block = block;
    c.kind = cell_passage;
    c.room = -1;
    c.open = 1;
    return c;
}

SCell* CRogueMap::cell(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= W || y >= H)
        return nullptr;
    return &cells[size_t(x) + size_t(y) * size_t(W)];
}

void CRogueMap::FillCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SCell& c) {
    int32_t xa = std::max(std::min(x0, x1), 0), xb = std::min(std::max(x0, x1), W - 1);
    int32_t ya = std::max(std::min(y0, y1), 0), yb = std::min(std::max(y0, y1), H - 1);
    for (int32_t y = ya; y <= yb; ++y)
        for (int32_t x = xa; x <= xb; ++x)
            cells[size_t(x) + size_t(y) * size_t(W)] = c;
}

bool CRogueMap::SetTip(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
    if (blocks.empty())
        return false;
    const int32_t mw = std::max(7, a), mh = std::max(7, b);
    const int32_t big_w = std::max(c, mw), big_h = std::max(d, mh);
    const int32_t rw = std::min(std::max(3, e), big_w - 4), rh = std::min(std::max(3, f), big_h - 4);
    // Refuse before drawing anything when the widest layout could not be held.
    if (int64_t(nc) * (int64_t(big_w) + 1) > max_cell_span ||
        int64_t(nr) * (int64_t(big_h) + 1) > max_cell_span)
        return false;

    col_x.assign(size_t(nc), 0);
    col_w.assign(size_t(nc), 0);
    row_y.assign(size_t(nr), 0);
    row_h.assign(size_t(nr), 0);
    W = 0;
    for (int32_t i = 0; i < nc; ++i) {
        col_x[size_t(i)] = W;
        col_w[size_t(i)] = mw == big_w ? mw : draw(mw, big_w);
        W += col_w[size_t(i)] + 1;
    }
    H = 0;
    for (int32_t j = 0; j < nr; ++j) {
        row_y[size_t(j)] = H;
        row_h[size_t(j)] = mh == big_h ? mh : draw(mh, big_h);
        H += row_h[size_t(j)] + 1;
    }
    cells.assign(size_t(W) * size_t(H), wall_cell());
    room_rects = rects;

    // An offset inside a block span that keeps two cells from its start.
    auto inset = [&](int32_t span) {
        return span == 4 ? 2 : draw(std::min(2, span - 2), std::max(2, span - 2));
    };
    auto any_offset = [&](int32_t span) {
        return span == 0 ? 0 : draw(std::min(0, span), std::max(0, span));
    };
    auto clamp = [](int32_t p, int32_t lo, int32_t hi) {
        int32_t r = p > hi ? hi : p;
        return r < lo ? lo : r;
    };

    int32_t highest = 0;
    for (int32_t row = 0; row < nr; ++row) {
        for (int32_t col = 0; col < nc; ++col) {
            SBlock& cur = block(col, row);
            if (cur.kind == block_junction) {
                int32_t y = row_y[size_t(row)] + inset(row_h[size_t(row)]);
                int32_t x = col_x[size_t(col)] + inset(col_w[size_t(col)]);
                for (auto& tip : cur.tip) {
                    tip[0] = x;
                    tip[1] = y;
                }
                continue;
            }
            if (cur.kind != block_room || cur.rect <= highest)
                continue;
            highest = cur.rect;
            const SRect* r = rect_of(cur.rect);
            if (!r || r->w < 1 || r->h < 1 || !in_blocks(r->x, r->y) ||
                !in_blocks(r->x + r->w - 1, r->y + r->h - 1))
                return false;
            const int32_t c0 = r->x, c1 = r->x + r->w - 1, r0 = r->y, r1 = r->y + r->h - 1;
            int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            int round = 0;
            do {
                if (++round > max_rounds)
                    return false;
                x0 = col_x[size_t(c0)] + inset(col_w[size_t(c0)]);
                x1 = col_x[size_t(c1)] + inset(col_w[size_t(c1)]);
            } while (x1 - x0 + 1 < rw);
            round = 0;
            do {
                if (++round > max_rounds)
                    return false;
                y0 = row_y[size_t(r0)] + inset(row_h[size_t(r0)]);
                y1 = row_y[size_t(r1)] + inset(row_h[size_t(r1)]);
            } while (y1 - y0 + 1 < rh);
            room_rects[size_t(cur.rect) - 1] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};

            auto door_x = [&](int32_t k) {
                int32_t p = col_x[size_t(k)] + any_offset(col_w[size_t(k)]);
                return clamp(clamp(p, x0 + 1, x1 - 1), col_x[size_t(k)] + 1,
                             col_x[size_t(k)] + col_w[size_t(k)] - 1);
            };
            auto door_y = [&](int32_t j) {
                int32_t p = row_y[size_t(j)] + any_offset(row_h[size_t(j)]);
                return clamp(clamp(p, y0 + 1, y1 - 1), row_y[size_t(j)] + 1,
                             row_y[size_t(j)] + row_h[size_t(j)] - 1);
            };
            for (int32_t k = c0; k <= c1; ++k) {
                int32_t u = door_x(k);
                block(k, r0).tip[side_up][0] = u;
                block(k, r0).tip[side_up][1] = y0 - 1;
            }
            for (int32_t k = c0; k <= c1; ++k) {
                int32_t u = door_x(k);
                block(k, r1).tip[side_down][0] = u;
                block(k, r1).tip[side_down][1] = y1 + 1;
            }
            for (int32_t j = r0; j <= r1; ++j) {
                int32_t v = door_y(j);
                block(c0, j).tip[side_left][0] = x0 - 1;
                block(c0, j).tip[side_left][1] = v;
            }
            for (int32_t j = r0; j <= r1; ++j) {
                int32_t v = door_y(j);
                block(c1, j).tip[side_right][0] = x1 + 1;
                block(c1, j).tip[side_right][1] = v;
            }
        }
    }

    highest = 0;
    for (int32_t row = 0; row < nr; ++row) {
        for (int32_t col = 0; col < nc; ++col) {
            const int32_t index = col + row * nc;
            const SBlock& cur = block(col, row);
            if (cur.kind == block_room && cur.rect > highest) {
                highest = cur.rect;
                const SRect& room = room_rects[size_t(cur.rect) - 1];
                FillCells(room.x, room.y, room.x + room.w - 1, room.y + room.h - 1,
                          room_cell(index, cur.rect));
            }
            auto same_room = [&](const SBlock& other) {
                return other.kind == block_room && other.rect == cur.rect && cur.kind == block_room;
            };
            if (col + 1 < nc && cur.side[side_right] != side_closed && !same_room(block(col + 1, row))) {
                const SBlock& right = block(col + 1, row);
                const int32_t sx = col_x[size_t(col)] + col_w[size_t(col)];
                const int32_t rx = cur.tip[side_right][0], ry = cur.tip[side_right][1];
                const int32_t lx = right.tip[side_left][0], ly = right.tip[side_left][1];
                FillCells(rx, ry, sx, ry, passage_cell(index));
                FillCells(lx, ly, sx, ly, passage_cell(index + 1));
                FillCells(sx, ry, sx, ly, passage_cell(index));
            }
            if (row + 1 < nr && cur.side[side_down] != side_closed && !same_room(block(col, row + 1))) {
                const SBlock& below = block(col, row + 1);
                const int32_t sy = row_y[size_t(row)] + row_h[size_t(row)];
                const int32_t dx = cur.tip[side_down][0], dy = cur.tip[side_down][1];
                const int32_t ux = below.tip[side_up][0], uy = below.tip[side_up][1];
                FillCells(dx, dy, dx, sy, passage_cell(index));
                FillCells(ux, uy, ux, sy, passage_cell(index + nc));
                FillCells(dx, sy, ux, sy, passage_cell(index));
            }
        }
    }
    return true;
}

bool CRogueMap::GetRoomTips(int32_t room, std::vector<std::pair<int32_t, int32_t>>& tips) const {
    const SRect* r = rect_of(room);
    if (!r)
        return false;
    auto open = [](int32_t code) {
        return code == block_junction || code == side_inside || code == side_forced;
    };
    auto add = [&](int32_t x, int32_t y, int32_t side) {
        if (!in_blocks(x, y))
            return;
        const SBlock& b = block(x, y);
        if (open(b.side[side]))
            tips.emplace_back(b.tip[side][0], b.tip[side][1]);
    };
    const size_t before = tips.size();
    for (int32_t x = r->x; x < r->x + r->w; ++x) {
        add(x, r->y, side_up);
        add(x, r->y + r->h - 1, side_down);
    }
    for (int32_t y = r->y; y < r->y + r->h; ++y) {
        add(r->x, y, side_left);
        add(r->x + r->w - 1, y, side_right);
    }
    return tips.size() > before;
}

bool CRogueMap::GetRoomBounds(int32_t room, int32_t& x_min, int32_t& y_min, int32_t& x_max,
                              int32_t& y_max) const {
    x_min = y_min = INT32_MAX;
    x_max = y_max = -1;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            if (cells[size_t(x) + size_t(y) * size_t(W)].room != room)
                continue;
            x_min = std::min(x_min, x);
            y_min = std::min(y_min, y);
            x_max = std::max(x_max, x);
            y_max = std::max(y_max, y);
        }
    return x_max >= 0;
}

// ---- the saved floor image ----

namespace {

void c_rogue_map_cells_append_rect(std::vector<uint8_t>& out, const SRect& r) {
    append_le_i32(out, r.x);
    append_le_i32(out, r.y);
    append_le_i32(out, r.w);
    append_le_i32(out, r.h);
}

// Reads little-endian fields and counts, never past the end.
class image_reader_t {
  public:
    image_reader_t(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool i32(int32_t& v) {
        if (left() < 4)
            return false;
        v = le_i32(p_);
        p_ += 4;
        return true;
    }
    bool u8(uint8_t& v) {
        if (left() < 1)
            return false;
        v = *p_++;
        return true;
    }
    // A count of records of `size` bytes that the bytes left can hold.
    bool count(int32_t& n, size_t size) { return i32(n) && n >= 0 && size_t(n) <= left() / size; }
    bool rect(SRect& r) { return i32(r.x) && i32(r.y) && i32(r.w) && i32(r.h); }
    bool skip(size_t n) {
        if (left() < n)
            return false;
        p_ += n;
        return true;
    }

  private:
    size_t left() const { return size_t(end_ - p_); }
    const uint8_t* p_;
    const uint8_t* end_;
};

} // namespace

bool CRogueMap::WriteImage(std::vector<uint8_t>& out) const {
    append_le_i32(out, 1);
    append_le_i32(out, nc);
    append_le_i32(out, nr);
    append_le_i32(out, int32_t(blocks.size()));
    for (const SBlock& b : blocks) {
        append_le_i32(out, b.kind);
        append_le_i32(out, b.rect);
        append_le_i32(out, b.label);
        for (int32_t side : b.side)
            append_le_i32(out, side);
        for (const auto& tip : b.tip) {
            append_le_i32(out, tip[0]);
            append_le_i32(out, tip[1]);
        }
    }
    append_le_i32(out, int32_t(rects.size()));
    for (const SRect& r : rects)
        c_rogue_map_cells_append_rect(out, r);
    append_le_i32(out, W);
    append_le_i32(out, H);
    append_le_i32(out, int32_t(cells.size()));
    for (const SCell& c : cells) {
        append_le_i32(out, c.block);
        append_le_i32(out, c.kind);
        append_le_i32(out, c.room);
        append_le_u8(out, c.open);
        append_le_i32(out, c.radar);
        append_le_i32(out, 0);
        append_le_i32(out, 0);
    }
    append_le_i32(out, int32_t(room_rects.size()));
    for (const SRect& r : room_rects)
        c_rogue_map_cells_append_rect(out, r);
    return true;
}

bool CRogueMap::ReadImage(const uint8_t* data, size_t size, std::string& why) {
    image_reader_t in(data, size);
    int32_t format = 0, columns = 0, rows = 0, count = 0;
    if (!in.i32(format) || !in.i32(columns) || !in.i32(rows) || !in.count(count, block_image_size)) {
        why = "the block list runs past the image";
        return false;
    }
    if (columns < 0 || rows < 0 || int64_t(columns) * rows != count) {
        why = "the block count is not columns x rows";
        return false;
    }
    std::vector<SBlock> new_blocks(static_cast<size_t>(count));
    for (SBlock& b : new_blocks) {
        in.i32(b.kind), in.i32(b.rect), in.i32(b.label);
        for (int32_t& side : b.side)
            in.i32(side);
        for (auto& tip : b.tip)
            in.i32(tip[0]), in.i32(tip[1]);
    }
    std::vector<SRect> new_rects;
    if (!in.count(count, 16)) {
        why = "the rectangle list runs past the image";
        return false;
    }
    new_rects.resize(static_cast<size_t>(count));
    for (SRect& r : new_rects)
        in.rect(r);
    int32_t width = 0, height = 0;
    if (!in.i32(width) || !in.i32(height) || !in.count(count, cell_image_size)) {
        why = "the cell list runs past the image";
        return false;
    }
    if (width < 0 || height < 0 || int64_t(width) * height != count) {
        why = "the cell count is not W x H";
        return false;
    }
    std::vector<SCell> new_cells(static_cast<size_t>(count));
    for (SCell& c : new_cells) {
        in.i32(c.block), in.i32(c.kind), in.i32(c.room), in.u8(c.open), in.i32(c.radar);
        in.skip(8);
    }
    if (!in.count(count, 16)) {
        why = "the room list runs past the image";
        return false;
    }
    std::vector<SRect> new_rooms(static_cast<size_t>(count));
    for (SRect& r : new_rooms)
        in.rect(r);
    nc = columns;
    nr = rows;
    blocks = std::move(new_blocks);
    rects = std::move(new_rects);
    W = width;
    H = height;
    cells = std::move(new_cells);
    room_rects = std::move(new_rooms);
    return true;
}

} // namespace ROGUE
