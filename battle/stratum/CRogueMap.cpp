// The first stage of the generator: block kinds, rectangles and the sides between blocks.
#include "battle/stratum/CRogueMap.h"

#include "qlib/log.h"

#include <algorithm>
#include <cstdio>

namespace ROGUE {

namespace {

constexpr int32_t dx_of[4] = {-1, 0, 1, 0}; // by side: left, up, right, down
constexpr int32_t dy_of[4] = {0, -1, 0, 1};

int32_t c_rogue_map_opposite(int32_t side) {
    return (side + 2) % 4;
}

bool closed_or_forced(int32_t code) {
    return code == side_closed || code == side_forced;
}

bool same_rect(const SBlock& a, const SBlock& b) {
    return a.kind == block_room && b.kind == block_room && a.rect == b.rect;
}

} // namespace

int32_t CRogueMap::draw() {
    return quillon::Xorshift::uniform_int(random, 0, 2147483647);
}

int32_t CRogueMap::draw(int32_t lo, int32_t hi) {
    return quillon::Xorshift::uniform_int(random, lo, hi);
}

const SRect* CRogueMap::rect_of(int32_t rect) const {
    if (rect < 1 || size_t(rect) > rects.size())
        return nullptr;
    return &rects[size_t(rect) - 1];
}

bool CRogueMap::SplitRect(int32_t a, int32_t b, int32_t columns, int32_t rows, int32_t e, int32_t f,
                          int32_t g, int32_t h) {
    for (int round = 0; round < max_rounds; ++round) {
        nc = columns;
        nr = rows;
        if (nc < 1 || nr < 1 || nc > max_block_span || nr > max_block_span || e < 1 || f < 1) {
            blocks.clear();
            rects.clear();
            return false;
        }
        if (int64_t(a) > int64_t(nr / f) * int64_t(nc / e))
            return false;
        blocks.assign(size_t(nc) * size_t(nr), SBlock(block_undecided, 0));
        rects.clear();
        for (int32_t y = 0; y < nr; ++y) {
            for (int32_t x = 0; x < nc; ++x) {
                SBlock& cur = block(x, y);
                if (cur.rect != 0)
                    continue;
                if (int64_t(rects.size()) >= b) {
                    int32_t r = draw();
                    cur.kind = r % 2 == 0 ? block_junction : block_void;
                    cur.rect = -1;
                    continue;
                }
                int32_t r = draw();
                if (r % 3 == 0) {
                    cur.kind = block_void;
                    cur.rect = -1;
                    continue;
                }
                if (r % 3 == 1) {
                    cur.kind = block_junction;
                    cur.rect = -1;
                    continue;
                }
                cur.kind = block_room;
                cur.rect = -1;
                int32_t free_w = nc - x;
                for (int32_t k = x + 1; k < nc; ++k)
                    if (block(k, y).rect != 0) {
                        free_w = k - x;
                        break;
                    }
                if (free_w < e)
                    continue;
                int32_t free_h = nr - y;
                for (int32_t k = y + 1; k < nr; ++k)
                    if (block(x, k).rect != 0) {
                        free_h = k - y;
                        break;
                    }
                if (free_h < f)
                    continue;
                int32_t span_w = std::min(g, free_w);
                int32_t width = e == span_w ? e : draw(std::min(e, span_w), std::max(e, span_w));
                int32_t span_h = std::min(h, free_h);
                int32_t height = f == span_h ? f : draw(std::min(f, span_h), std::max(f, span_h));
                rects.push_back({x, y, width, height});
                int32_t number = int32_t(rects.size());
                for (int32_t by = y; by < y + height && by < nr; ++by)
                    for (int32_t bx = x; bx < x + width && bx < nc; ++bx) {
                        block(bx, by).kind = block_room;
                        block(bx, by).rect = number;
                    }
            }
        }
        if (int64_t(rects.size()) < a)
            continue;
        // Join separate groups by turning void blocks into junctions, one at a time.
        for (int walk = 0; CountGroups() >= 2; ++walk) {
            if (walk >= max_rounds)
                return false;
            for (SBlock& cur : blocks) {
                if (cur.kind != block_void)
                    continue;
                if (draw() % 2 == 0) {
                    cur.kind = block_junction;
                    break;
                }
            }
        }
        return true;
    }
    return false;
}

void CRogueMap::InitSides() {
    for (int32_t y = 0; y < nr; ++y) {
        for (int32_t x = 0; x < nc; ++x) {
            SBlock& cur = block(x, y);
            if (cur.kind == block_void) {
                std::fill(std::begin(cur.side), std::end(cur.side), side_closed);
                continue;
            }
            for (int32_t s = 0; s < 4; ++s) {
                int32_t nx = x + dx_of[s], ny = y + dy_of[s];
                cur.side[s] =
                    (!in_blocks(nx, ny) || block(nx, ny).kind == block_void) ? side_closed : side_undecided;
            }
            if (cur.kind != block_room)
                continue;
            for (int32_t s : {side_left, side_right, side_up, side_down}) {
                int32_t nx = x + dx_of[s], ny = y + dy_of[s];
                if (in_blocks(nx, ny) && block(nx, ny).rect == cur.rect)
                    cur.side[s] = side_inside;
            }
        }
    }
}

void CRogueMap::FloodFill(int32_t x, int32_t y, int32_t n) {
    std::vector<std::pair<int32_t, int32_t>> stack{{x, y}};
    while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        SBlock& cur = block(cx, cy);
        if (cur.kind == block_void || cur.label != 0)
            continue;
        cur.label = n;
        if (cx > 0 && cur.side[side_left] != side_closed)
            stack.push_back({cx - 1, cy});
        if (cx <= nc - 2 && cur.side[side_right] != side_closed)
            stack.push_back({cx + 1, cy});
        if (cy > 0 && cur.side[side_up] != side_closed)
            stack.push_back({cx, cy - 1});
        if (cy <= nr - 2 && cur.side[side_down] != side_closed)
            stack.push_back({cx, cy + 1});
    }
}

int32_t CRogueMap::CountGroups() {
    for (SBlock& b : blocks)
        b.label = 0;
    int32_t n = 1;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].kind == block_void || blocks[i].label != 0)
            continue;
        FloodFill(int32_t(i % size_t(nc)), int32_t(i / size_t(nc)), n);
        bool unlabelled = std::any_of(blocks.begin(), blocks.end(),
                                      [](const SBlock& b) { return b.kind != block_void && b.label == 0; });
        if (unlabelled)
            ++n;
    }
    return n;
}

int32_t CRogueMap::StepDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    constexpr int32_t unreached = 2147483647;
    for (SBlock& b : blocks)
        b.label = unreached;
    // Breadth first: every reached block ends with its least step count, as a depth-first relaxation would.
    std::vector<std::pair<int32_t, int32_t>> queue;
    auto visit = [&](int32_t x, int32_t y, int32_t depth) {
        SBlock& cur = block(x, y);
        if (cur.kind == block_void || depth >= cur.label)
            return;
        cur.label = depth;
        queue.push_back({x, y});
    };
    if (in_blocks(x0, y0))
        visit(x0, y0, 0);
    for (size_t head = 0; head < queue.size(); ++head) {
        auto [x, y] = queue[head];
        const SBlock& cur = block(x, y);
        int32_t depth = cur.label + 1;
        if (x > 0 && cur.side[side_left] != side_closed)
            visit(x - 1, y, depth);
        if (x <= nc - 2 && cur.side[side_right] != side_closed)
            visit(x + 1, y, depth);
        if (y > 0 && cur.side[side_up] != side_closed)
            visit(x, y - 1, depth);
        if (y <= nr - 2 && cur.side[side_down] != side_closed)
            visit(x, y + 1, depth);
    }
    return in_blocks(x1, y1) ? block(x1, y1).label : unreached;
}

int32_t CRogueMap::CountRectSides(int32_t rect, int32_t code) const {
    const SRect* r = rect_of(rect);
    if (!r)
        return -1;
    int32_t count = 0;
    for (int32_t y = r->y; y < r->y + r->h; ++y)
        for (int32_t x = r->x; x < r->x + r->w; ++x) {
            if (!in_blocks(x, y))
                continue;
            for (int32_t side : block(x, y).side)
                count += side == code ? 1 : 0;
        }
    return count;
}

bool CRogueMap::IsDeadEndBlock(int32_t index) const {
    if (index < 0 || size_t(index) >= blocks.size())
        return false;
    const SBlock& b = blocks[size_t(index)];
    return std::count_if(std::begin(b.side), std::end(b.side), closed_or_forced) == 3;
}

bool CRogueMap::IsDeadEndRect(int32_t rect) const {
    const SRect* r = rect_of(rect);
    if (!r)
        return false;
    return CountRectSides(rect, side_closed) + CountRectSides(rect, side_forced) ==
           2 * (int64_t(r->w) + r->h) - 1;
}

bool CRogueMap::IsDeadEndUnit(int32_t index) const {
    if (index < 0 || size_t(index) >= blocks.size())
        return false;
    const SBlock& b = blocks[size_t(index)];
    return b.kind == block_room ? IsDeadEndRect(b.rect) : IsDeadEndBlock(index);
}

bool CRogueMap::IsDeadEndAt(int32_t x, int32_t y) const {
    if (!in_blocks(x, y) || block(x, y).kind == block_void)
        return false;
    return IsDeadEndUnit(x + y * nc);
}

std::vector<std::vector<int32_t>> CRogueMap::FindBridges(int32_t x, int32_t y, int32_t n, bool end_test) {
    for (SBlock& b : blocks)
        b.label = 0;
    std::vector<std::vector<int32_t>> found;
    // Directions in search order: left, right, up, down.
    constexpr int32_t order[4] = {side_left, side_right, side_up, side_down};
    auto ends_at_dead_end = [&](int32_t vx, int32_t vy, int32_t side) {
        const int32_t across = (side == side_left || side == side_right) ? side_up : side_left;
        const std::pair<int32_t, int32_t> probes[3] = {{vx + dx_of[side], vy + dy_of[side]},
                                                       {vx + dx_of[across], vy + dy_of[across]},
                                                       {vx - dx_of[across], vy - dy_of[across]}};
        for (auto [px, py] : probes)
            if (IsDeadEndAt(px, py))
                return true;
        return false;
    };
    auto search = [&](auto& self, int32_t bx, int32_t by, int32_t left, std::vector<int32_t> path) -> void {
        SBlock& cur = block(bx, by);
        if (cur.label != 0)
            return;
        cur.label = 1;
        --left;
        for (int32_t side : order) {
            int32_t nx = bx + dx_of[side], ny = by + dy_of[side];
            if (!in_blocks(nx, ny) || block(nx, ny).kind != block_void)
                continue;
            path.push_back(nx + ny * nc);
            if (left == 0) {
                if (!end_test || ends_at_dead_end(nx, ny, side))
                    found.push_back(path);
            } else if (left > 0) {
                self(self, nx, ny, left, path);
            }
            path.pop_back();
        }
    };
    if (in_blocks(x, y) && n > 0)
        search(search, x, y, n, {});
    return found;
}

bool CRogueMap::BridgeDeadEnds() {
    for (;;) {
        InitSides();
        std::vector<std::vector<int32_t>> paths;
        for (size_t i = 0; i < blocks.size() && paths.empty(); ++i) {
            if (blocks[i].kind == block_void || !IsDeadEndUnit(int32_t(i)))
                continue;
            int32_t x = int32_t(i % size_t(nc)), y = int32_t(i / size_t(nc));
            paths = FindBridges(x, y, 1, true);
            if (paths.empty())
                paths = FindBridges(x, y, 2, true);
            if (paths.empty())
                paths = FindBridges(x, y, 1, false);
        }
        if (paths.empty())
            return true;
        size_t p = size_t(draw()) % paths.size();
        for (int32_t index : paths[p])
            blocks[size_t(index)].kind = block_junction;
    }
}

bool CRogueMap::SetPass() {
    BridgeDeadEnds();
    // The blocks a unit (a room block's rectangle, or one block) covers.
    auto unit_blocks = [&](int32_t index, auto&& visit) {
        const SBlock& b = blocks[size_t(index)];
        const SRect* r = b.kind == block_room ? rect_of(b.rect) : nullptr;
        if (!r) {
            visit(index);
            return;
        }
        for (int32_t y = r->y; y < r->y + r->h; ++y)
            for (int32_t x = r->x; x < r->x + r->w; ++x)
                if (in_blocks(x, y) && !visit(x + y * nc))
                    return;
    };
    auto first_undecided_block = [&](int32_t index) {
        int32_t found = -1;
        unit_blocks(index, [&](int32_t i) {
            const SBlock& b = blocks[size_t(i)];
            if (std::find(std::begin(b.side), std::end(b.side), side_undecided) != std::end(b.side)) {
                found = i;
                return false;
            }
            return true;
        });
        return found;
    };
    auto open_side = [&](SBlock& q, int32_t s, SBlock& n) {
        q.side[s] = n.kind;
        n.side[c_rogue_map_opposite(s)] = q.kind;
    };

    for (;;) {
        int32_t highest = 0;
        int32_t picked = -1, first = -1;
        bool short_one = false;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const SBlock& b = blocks[i];
            if (b.kind == block_room) {
                if (b.rect <= highest)
                    continue;
                highest = b.rect;
            }
            if (first_undecided_block(int32_t(i)) < 0)
                continue;
            if (IsDeadEndUnit(int32_t(i))) {
                picked = int32_t(i);
                short_one = true;
                break;
            }
            if (first < 0)
                first = int32_t(i);
        }
        if (picked < 0)
            picked = first;
        if (picked < 0)
            break;
        const int32_t qi = first_undecided_block(picked);
        const int32_t qx = qi % nc, qy = qi / nc;
        SBlock& q = blocks[size_t(qi)];
        const int32_t s =
            int32_t(std::find(std::begin(q.side), std::end(q.side), side_undecided) - std::begin(q.side));
        const int32_t nx = qx + dx_of[s], ny = qy + dy_of[s];
        if (!in_blocks(nx, ny)) {
            q.side[s] = side_closed;
            continue;
        }
        SBlock& n = block(nx, ny);
        if (short_one) {
            q.side[s] = n.kind;
            n.side[c_rogue_map_opposite(s)] = side_forced;
            continue;
        }
        q.side[s] = side_closed;
        n.side[c_rogue_map_opposite(s)] = side_closed;
        if (CountGroups() >= 2) {
            open_side(q, s, n);
            continue;
        }
        bool toss = true;
        if ((q.kind != block_void && IsDeadEndUnit(qi)) ||
            (n.kind != block_void && IsDeadEndUnit(nx + ny * nc))) {
            if (draw() % (2 * nc * nr) != 0) {
                open_side(q, s, n);
                toss = false;
            }
        }
        if (toss && draw() % 2 != 0)
            open_side(q, s, n);
    }

    // Shortcuts between neighbours that the layout put far apart.
    const int32_t m = std::max(nc, nr);
    for (int32_t y = 0; y < nr; ++y) {
        for (int32_t x = 0; x < nc; ++x) {
            if (x <= nc - 2 && block(x, y).kind != block_void && block(x + 1, y).kind != block_void &&
                StepDistance(x, y, x + 1, y) > m) {
                block(x, y).side[side_right] = block(x + 1, y).kind;
                block(x + 1, y).side[side_left] = block(x, y).kind;
            }
            if (y <= nr - 2 && block(x, y).kind != block_void && block(x, y + 1).kind != block_void &&
                StepDistance(x, y, x, y + 1) > m) {
                block(x, y).side[side_down] = block(x, y + 1).kind;
                block(x, y + 1).side[side_up] = block(x, y).kind;
            }
        }
    }
    if (CountGroups() != 1)
        return false;
    for (const SBlock& b : blocks)
        if (std::find(std::begin(b.side), std::end(b.side), side_undecided) != std::end(b.side))
            return false;
    return true;
}

std::vector<std::string> CRogueMap::BlockLines() {
    std::vector<std::string> lines;
    if (blocks.empty())
        return lines;
    const std::string rule(33, '-');
    lines.push_back(rule);
    lines.push_back("room: " + std::to_string(rects.size()));
    lines.push_back("rink: " + std::to_string(CountGroups()));
    lines.emplace_back();
    auto digits = [](int32_t rect) {
        char text[16];
        std::snprintf(text, sizeof text, "%03d", rect);
        return std::string(text, 3);
    };
    for (int32_t y = 0; y < nr; ++y) {
        std::string body, link;
        for (int32_t x = 0; x < nc; ++x) {
            const SBlock& b = block(x, y);
            switch (b.kind) {
            case block_void:
                body += "   ";
                break;
            case block_junction:
                body += "-+-";
                break;
            case block_room:
                body += digits(b.rect);
                break;
            default:
                body += "\\\\\\";
                break;
            }
            if (x == nc - 1) {
                body += "   ";
            } else {
                const SBlock& right = block(x + 1, y);
                if (same_rect(b, right)) {
                    body += digits(b.rect);
                } else {
                    const bool mine = b.side[side_right] != side_closed;
                    const bool theirs = right.side[side_left] != side_closed;
                    body += mine ? '-' : ' ';
                    body += mine && theirs ? '-' : ' ';
                    body += theirs ? '-' : ' ';
                }
            }
            if (y == nr - 1) {
                link += "      ";
                continue;
            }
            const SBlock& below = block(x, y + 1);
            if (same_rect(b, below)) {
                link += digits(b.rect);
            } else {
                const bool mine = b.side[side_down] == side_closed;
                const bool theirs = below.side[side_up] == side_closed;
                link += ' ';
                link += mine && theirs ? ' ' : theirs ? '\'' : mine ? ',' : '|';
                link += ' ';
            }
            if (x != nc - 1 && same_rect(b, block(x + 1, y + 1)))
                link += digits(b.rect);
            else
                link += "   ";
        }
        lines.push_back(body);
        lines.push_back(link);
    }
    lines.emplace_back();
    lines.push_back(rule);
    return lines;
}

void CRogueMap::DumpBlocks() {
    for (const std::string& line : BlockLines())
        quillon::log_print("%s", line.c_str());
}

} // namespace ROGUE
