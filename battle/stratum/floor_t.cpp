#include "battle/stratum/floor_t.h"

#include "battle/stratum/field_set.h"
#include "battle/stratum/radar.h"
#include "data/GameState.h"
#include "qlib/log.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <tuple>

namespace quillon::stratum {

namespace {

std::shared_ptr<floor_t> g_floor;

// The four-neighbour order of the link walk: up, right, down, left.
constexpr grid_point walk_offsets[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

constexpr int32_t unreached_cost = 0xFFFFFF;

// Steps the link walks of one floor may take. Every walk follows each branch of the corridors anew, so
// corridors that run side by side multiply the ways through them; a generated floor of the usual size takes
// a few thousand steps, and a floor past this many is refused like a parameter row that cannot be met.
constexpr size_t max_walk_steps = 2'000'000;

// The order in which walked links are collected (exact duplicates dropped).
struct link_less {
    bool operator()(const link_t& a, const link_t& b) const {
        return std::tie(a.room_b, a.room_a, a.cell_b, a.cell_a, a.sorted) <
               std::tie(b.room_b, b.room_a, b.cell_b, b.cell_a, b.sorted);
    }
};

// Adds an edge, keeping a cheaper one and preferring one inside a room over a corridor.
void add_edge(graph_t& graph, grid_no from, grid_no to, int32_t cost, const std::vector<grid_no>* path) {
    auto& targets = graph[from];
    auto it = targets.find(to);
    if (it == targets.end()) {
        targets.emplace(to, edge_t{cost, path});
        return;
    }
    if (cost < it->second.cost || (it->second.path && !path))
        it->second = edge_t{cost, path};
}

int32_t manhattan(grid_no a, grid_no b) {
    grid_point pa = cell_point(a), pb = cell_point(b);
    return std::abs(pa.x - pb.x) + std::abs(pa.y - pb.y);
}

} // namespace

const ROGUE::SCell& outside_cell() {
    static const ROGUE::SCell cell = [] {
        ROGUE::SCell c;
        c.room = -1;
        return c;
    }();
    return cell;
}

// ---- building ----

floor_t::floor_t(const floor_recipe_t& recipe, draw::container_t* draw_nodes_,
                 advancer::container_t* advance_nodes_)
    : draw_nodes(draw_nodes_), advance_nodes(advance_nodes_) {
    radar_attach(map);
    recipe(map);
    width = map.W;
    height = map.H;
    set_grid_size(uint32_t(width), uint32_t(height));
    cell_count = int32_t(grid_cell_count);
    room_count = int32_t(map.rects.size());
    bounds.assign(size_t(room_count), grid_rect{{0, 0}, {0, 0}});
    exits.assign(size_t(room_count), {});
    for (int32_t i = 0; i < room_count; ++i) {
        int32_t x0, y0, x1, y1;
        if (map.GetRoomBounds(i + 1, x0, y0, x1, y1))
            bounds[size_t(i)] = grid_rect{{x0, y0}, {x1 + 1, y1 + 1}};
        std::vector<std::pair<int32_t, int32_t>> tips;
        map.GetRoomTips(i + 1, tips);
        for (auto [x, y] : tips) {
            grid_no c = cell_index_of(x, y);
            if (c != -1)
                exits[size_t(i)].push_back(c);
        }
        std::sort(exits[size_t(i)].begin(), exits[size_t(i)].end());
    }
    walk_links();
    build_graph();
    radar_create(*this);
}

floor_t::~floor_t() = default;

void floor_t::walk_links() {
    std::set<link_t, link_less> found;
    auto room_index = [&](const ROGUE::SCell& c) {
        return c.room >= 1 && c.room <= cell_count ? c.room - 1 : -1;
    };
    auto report = [&](int32_t room, int32_t other, const std::vector<grid_no>& path) {
        link_t link;
        const bool forward = other == -1 || room < other || (room == other && path.front() < path.back());
        link.room_a = forward ? room : other;
        link.room_b = forward ? other : room;
        link.cell_a = forward ? path.front() : path.back();
        link.cell_b = forward ? path.back() : path.front();
        link.cells = path;
        if (!forward)
            std::reverse(link.cells.begin(), link.cells.end());
        link.sorted = link.cells;
        std::sort(link.sorted.begin(), link.sorted.end());
        found.insert(std::move(link));
    };

    // One walk per exit: depth first over passage cells, a step (cell, next) taken at most once per branch.
    // The frames stand in for the recursion and visit in the same order.
    struct frame_t {
        grid_no cur;
        grid_point prev;
        size_t mark;
        size_t path_length;
        int direction;
        bool outlet;
    };
    size_t steps_taken = 0;
    for (int32_t room = 0; room < room_count; ++room) {
        for (grid_no start : exits[size_t(room)]) {
            std::set<std::pair<grid_no, grid_no>> steps;
            std::vector<std::pair<grid_no, grid_no>> added;
            std::vector<grid_no> path;
            std::vector<frame_t> stack;
            stack.push_back({start, unset_point, 0, 0, 0, false});
            path.push_back(start);
            while (!stack.empty()) {
                frame_t& top = stack.back();
                if (top.direction == 4) {
                    if (!top.outlet)
                        report(room, -1, path);
                    while (added.size() > top.mark) {
                        steps.erase(added.back());
                        added.pop_back();
                    }
                    path.resize(top.path_length);
                    stack.pop_back();
                    continue;
                }
                const grid_point at = cell_point(top.cur);
                const grid_point step = walk_offsets[top.direction++];
                const grid_point next{at.x + step.x, at.y + step.y};
                if (next == top.prev)
                    continue;
                const grid_no next_index = cell_index(next);
                const ROGUE::SCell& c = next_index < 0 ? outside_cell() : map.cells[size_t(next_index)];
                if (c.kind == ROGUE::cell_wall || c.room > 0) {
                    int32_t other = room_index(c);
                    if (other == -1)
                        continue;
                    top.outlet = true;
                    if (top.cur != start)
                        report(room, other, path);
                    continue;
                }
                top.outlet = true;
                if (!steps.insert({top.cur, next_index}).second)
                    continue;
                added.push_back({top.cur, next_index});
                if (++steps_taken > max_walk_steps) {
                    log_print("floor links: the corridors branch past %u walk steps",
                              unsigned(max_walk_steps));
                    throw std::domain_error("rouge map error.");
                }
                const frame_t child{next_index, at, added.size(), path.size(), 0, false};
                stack.push_back(child);
                path.push_back(next_index);
            }
        }
    }
    for (const link_t& link : found)
        links.emplace(std::make_pair(link.room_a, link.room_b), link);
}

void floor_t::build_graph() {
    for (const auto& [key, link] : links) {
        if (link.room_a == -1 || link.room_b == -1)
            continue;
        const int32_t cost = int32_t(link.cells.size());
        add_edge(graph, link.cell_a, link.cell_b, cost, &link.sorted);
        add_edge(graph, link.cell_b, link.cell_a, cost, &link.sorted);
    }
    for (const std::vector<grid_no>& room_exits : exits)
        for (grid_no e1 : room_exits)
            for (grid_no e2 : room_exits)
                if (e1 != e2)
                    add_edge(graph, e1, e2, manhattan(e1, e2), nullptr);
}

// ---- queries ----

std::vector<grid_no> floor_t::find_route(grid_no from, grid_no to,
                                         const std::vector<grid_no>& blocked) const {
    auto room_index = [&](grid_no index) {
        if (index < 0 || size_t(index) >= map.cells.size())
            return -1;
        int32_t room = map.cells[size_t(index)].room;
        return room >= 1 && room <= cell_count ? room - 1 : -1;
    };
    const int32_t from_room = room_index(from);
    if (from_room != -1 && from_room == room_index(to))
        return {from, to};

    graph_t g = graph;
    for (grid_no cell : blocked) {
        for (auto node = g.begin(); node != g.end();) {
            auto& targets = node->second;
            for (auto edge = targets.begin(); edge != targets.end();) {
                const std::vector<grid_no>* path = edge->second.path;
                if (path && std::binary_search(path->begin(), path->end(), cell))
                    edge = targets.erase(edge);
                else
                    ++edge;
            }
            node = targets.empty() ? g.erase(node) : std::next(node);
        }
    }

    auto connect = [&](grid_no cell) {
        if (g.count(cell))
            return;
        auto join = [&](grid_no other) {
            const int32_t cost = std::max(1, manhattan(cell, other));
            add_edge(g, cell, other, cost, nullptr);
            add_edge(g, other, cell, cost, nullptr);
        };
        const int32_t room = room_index(cell);
        for (const auto& [key, link] : links) {
            if (room != -1) {
                if (link.room_a == link.room_b)
                    continue;
                if (link.room_a == room)
                    join(link.cell_a);
                if (link.room_b == room)
                    join(link.cell_b);
            } else if (std::binary_search(link.sorted.begin(), link.sorted.end(), cell)) {
                join(link.cell_a);
                join(link.cell_b);
            }
        }
    };
    connect(from);
    connect(to);

    // Costs outward from the target: each improvement relaxes the improved node at once, depth first, its
    // edges in ascending order of their target.
    std::map<grid_no, int32_t> cost;
    std::map<grid_no, grid_no> predecessor;
    auto cost_of = [&](grid_no node) {
        auto it = cost.find(node);
        return it == cost.end() ? unreached_cost : it->second;
    };
    struct frame_t {
        grid_no node;
        std::map<grid_no, edge_t>::const_iterator next, end;
    };
    std::vector<frame_t> stack;
    auto push = [&](grid_no node) {
        auto it = g.find(node);
        if (it == g.end())
            stack.push_back({node, {}, {}});
        else
            stack.push_back({node, it->second.begin(), it->second.end()});
    };
    cost[to] = 0;
    push(to);
    while (!stack.empty()) {
        frame_t& top = stack.back();
        if (top.next == top.end) {
            stack.pop_back();
            continue;
        }
        const auto& [target, edge] = *top.next++;
        const int32_t reached = cost_of(top.node) + edge.cost;
        if (reached < cost_of(target)) {
            cost[target] = reached;
            predecessor[target] = top.node;
            push(target);
        }
    }

    std::vector<grid_no> route;
    for (grid_no node = from; g.count(node) && route.size() <= g.size();) {
        route.push_back(node);
        auto it = predecessor.find(node);
        if (it == predecessor.end())
            break;
        node = it->second;
    }
    if (route.empty() || route.back() != to)
        return {};
    return route;
}

grid_rect floor_t::room_bounds(int32_t room) const {
    if (room < 0 || room >= room_count)
        return grid_rect{{0, 0}, {0, 0}};
    return bounds[size_t(room)];
}

bool floor_t::restore(const std::vector<uint8_t>& image) {
    ROGUE::CRogueMap loaded;
    std::string why;
    if (!loaded.ReadImage(image.data(), image.size(), why)) {
        log_print("floor image not restored: %s", why.c_str());
        return false;
    }
    if (loaded.W != width || loaded.H != height) {
        log_print("floor image not restored: its grid of %d x %d is not the floor's %d x %d", loaded.W,
                  loaded.H, width, height);
        return false;
    }
    map.nc = loaded.nc;
    map.nr = loaded.nr;
    map.blocks = std::move(loaded.blocks);
    map.rects = std::move(loaded.rects);
    map.cells = std::move(loaded.cells);
    map.room_rects = std::move(loaded.room_rects);
    set_grid_size(uint32_t(width), uint32_t(height));
    radar_redraw(*this);
    return true;
}

std::vector<std::string> floor_t::dump_lines() {
    std::vector<std::string> lines = map.BlockLines();
    lines.push_back("grid        " + std::to_string(width) + " x " + std::to_string(height));
    for (int32_t y = 0; y < height; ++y) {
        std::string line;
        for (int32_t x = 0; x < width; ++x) {
            const ROGUE::SCell& c = map.cells[size_t(x) + size_t(y) * size_t(width)];
            if (c.kind == ROGUE::cell_wall)
                line += '#';
            else if (!c.open)
                line += 'X';
            else if (c.kind == ROGUE::cell_room)
                line += std::to_string(c.room >= 1 && c.room <= cell_count ? c.room - 1 : -1);
            else
                line += ' ';
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void floor_t::dump() {
    for (const std::string& line : dump_lines())
        log_print("%s", line.c_str());
}

// ---- the held floor ----

bool build_floor(const floor_seed_t&, draw::container_t* draw_nodes, advancer::container_t* advance_nodes,
                 const floor_recipe_t& recipe) {
    if (g_floor)
        return false;
    g_floor = std::make_shared<floor_t>(recipe, draw_nodes, advance_nodes);
    return true;
}

bool make_floor(const floor_seed_t& seed, draw::container_t* draw_nodes, advancer::container_t* advance_nodes,
                int32_t mode, uint32_t room_key, horizontal_t<int32_t>* room_size) {
    if (g_floor)
        return false;
    return build_floor(seed, draw_nodes, advance_nodes, floor_recipe(seed, mode, room_key, room_size));
}

floor_t* held_floor() {
    return g_floor.get();
}

std::shared_ptr<floor_t> shared_floor() {
    return g_floor;
}

void release_floor() {
    g_floor.reset();
}

void install_floor_services() {
    data::set_reset_hook(data::reset_hook_t::clear_grid_cache_value, [] { clear_grid_size(); });
    data::set_reset_hook(data::reset_hook_t::clear_field_pair_cache, [] { clear_field_entry_cache(); });
}

// ---- cell and room lookups of the grid ----

const ROGUE::SCell& cell_at(grid_point p) {
    const grid_no index = cell_index(p);
    if (!g_floor || index < 0 || size_t(index) >= g_floor->map.cells.size())
        return outside_cell();
    return g_floor->map.cells[size_t(index)];
}

int32_t cell_link_at(grid_point p) {
    const ROGUE::SCell& c = cell_at(p);
    return c.room >= 1 && uint32_t(c.room) <= grid_cell_count ? c.room - 1 : -1;
}

int32_t room_of_cell(grid_no index) {
    return cell_link_at(cell_point(index));
}

const std::vector<grid_no>& room_at(int32_t room) {
    static const std::vector<grid_no> none;
    if (!g_floor || room < 0 || room >= g_floor->room_count)
        return none;
    return g_floor->exits[size_t(room)];
}

} // namespace quillon::stratum
