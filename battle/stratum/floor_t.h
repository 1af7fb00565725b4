// The battle floor: the generated map and what movement and AI derive from it (room bounds and exits,
// corridor links, the graph over exits with its route query), the saved image, and the one held floor.
#pragma once

#include "battle/stratum/CRogueMap.h"
#include "battle/stratum/floor_recipes.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/overlays.h"
#include "data/PresentationRows.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CFieldMap;
class CModel;

namespace quillon {

namespace core {
struct view_t;
}
namespace advancer {
class container_t;
}
namespace draw {
class container_t;
}

namespace stratum {

// A corridor walked from an exit of room a: to room b (-1 for a dead end), from cell a to cell b.
struct link_t {
    int32_t room_a = 0;
    int32_t room_b = 0;
    grid_no cell_a = -1;
    grid_no cell_b = -1;
    std::vector<grid_no> cells;  // in walk order
    std::vector<grid_no> sorted; // the same cells ascending
};

// One graph edge: its cost and the corridor it runs through (null inside a room).
struct edge_t {
    int32_t cost = 0;
    const std::vector<grid_no>* path = nullptr;
};

// The links by (room a, room b), ordered by room b, then room a.
struct link_key_less {
    bool operator()(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) const {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    }
};
using link_map_t = std::multimap<std::pair<int32_t, int32_t>, link_t, link_key_less>;
using graph_t = std::map<grid_no, std::map<grid_no, edge_t>>;

// The overlays the floor handed out, held weakly: a live one is handed out again for the same key.
struct overlay_cache_t {
    std::shared_ptr<const std::vector<D3DXVECTOR3>> segments;
    std::weak_ptr<implement_t::grid_line_t> grid_line;
    std::vector<std::weak_ptr<implement_t::grid_oblique_t>> diagonals;
    std::vector<std::weak_ptr<implement_t::raw_grid_pts_t>> squares;
    std::vector<std::weak_ptr<implement_t::raw_grid_box_t>> boxes;
    std::vector<std::weak_ptr<implement_t::raw_grid_dir_t>> rays;
    std::vector<std::weak_ptr<implement_t::grid_dir_t>> facing;
    std::map<grid_rect, std::weak_ptr<implement_t::grid_enclosed_t>> enclosures;
};

class floor_t {
  public:
    // Builds the floor from a recipe (which throws std::domain_error when it cannot) and publishes its grid
    // size. The containers are the presentation's, for the overlays; either may be null.
    floor_t(const floor_recipe_t& recipe, draw::container_t* draw_nodes,
            advancer::container_t* advance_nodes);
    ~floor_t();
    floor_t(const floor_t&) = delete;
    floor_t& operator=(const floor_t&) = delete;

    // The cheapest route over the graph from one cell to another avoiding corridors through a blocked cell:
    // graph nodes only, both ends included; empty when the target cannot be reached.
    std::vector<grid_no> find_route(grid_no from, grid_no to, const std::vector<grid_no>& blocked = {}) const;

    // Replaces the map from a saved image of the same floor and republishes the grid size; a damaged image,
    // or one of another size, leaves the floor as it is (one log line says why). True when restored.
    bool restore(const std::vector<uint8_t>& image);

    // The room's bounds (exclusive high ends), or four zeros outside 0..room count - 1.
    grid_rect room_bounds(int32_t room) const;
    // Dresses the floor with the field set of `path` (see field_set.h): the environment into the view's
    // loaded record, the entry into field_entry, one model per cell, the border and the water appended to
    // `models`. True when the environment was read and every piece needed was found.
    bool load_field(core::view_t& view, CFieldMap* map, std::vector<CModel*>& models,
                    const floor_seed_t& seed, int32_t variant_mode, std::string_view path);
    // The floor picture for the debug console (block picture, then one line per row), in the log.
    void dump();
    std::vector<std::string> dump_lines();

    ROGUE::CRogueMap map;
    std::array<uint8_t, fieldinf_t::size> field_entry{};
    int32_t width = 0;
    int32_t height = 0;
    int32_t cell_count = 0;
    int32_t room_count = 0;
    std::vector<grid_rect> bounds;
    std::vector<std::vector<grid_no>> exits;
    link_map_t links;
    graph_t graph;
    // The last room whose area the radar revealed, and whether radar flags changed since the image was saved.
    int32_t radar_room = -1;
    uint8_t image_stale = 1;
    std::vector<uint8_t> saved_image;

    overlay_cache_t overlays;
    draw::container_t* draw_nodes = nullptr;
    advancer::container_t* advance_nodes = nullptr;

    // ---- overlays (shared handles; an overlay shows while a handle lives) ----

    // Both ends of one segment per cell edge of every open cell (built once).
    std::shared_ptr<const std::vector<D3DXVECTOR3>> grid_segments();
    std::shared_ptr<implement_t::grid_line_t> grid_lines();
    std::shared_ptr<implement_t::raw_grid_pts_t> cell_squares(const std::vector<grid_point>& cells,
                                                              uint32_t colour);
    std::shared_ptr<implement_t::raw_grid_box_t> cell_boxes(const std::vector<grid_point>& cells);
    std::shared_ptr<implement_t::raw_grid_dir_t> cell_ray(grid_point start, int32_t direction,
                                                          uint32_t colour);
    std::shared_ptr<implement_t::grid_dir_t> facing_rays(const grid_rect& rect, int32_t direction);
    std::shared_ptr<implement_t::grid_oblique_t> diagonal_rays(const grid_rect& rect);
    std::shared_ptr<implement_t::grid_enclosed_t> enclosure(const grid_rect& rect);

  private:
    void walk_links();
    void build_graph();
};

// ---- the held floor ----

// Builds and holds a floor unless one is held (false, nothing changes). The recipe's failure propagates and
// leaves nothing held. The seed is the recipe's business.
bool build_floor(const floor_seed_t& seed, draw::container_t* draw_nodes,
                 advancer::container_t* advance_nodes, const floor_recipe_t& recipe);
// Builds the floor of a mode (see floor_recipe) and reports its single room's size.
bool make_floor(const floor_seed_t& seed, draw::container_t* draw_nodes, advancer::container_t* advance_nodes,
                int32_t mode, uint32_t room_key, horizontal_t<int32_t>* room_size = nullptr);
// The held floor, or null; and a share of it for those who show it (the next floor can only be built once
// the holder let go of this one).
floor_t* held_floor();
std::shared_ptr<floor_t> shared_floor();
// The holder lets go of its floor (the battle's end).
void release_floor();

// The shared outside cell: (block -1, wall, room -1, closed).
const ROGUE::SCell& outside_cell();

// Installs the floor layer's game-state reset steps (the grid size back to its start value, the remembered
// default field entry forgotten).
void install_floor_services();

} // namespace stratum
} // namespace quillon
