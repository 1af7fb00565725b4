// Grid overlays drawn into the 3D battle scene on top of the floor: grid lines, cell squares, pulsing cell
// boxes, rays of open cells, facing and diagonal rays, and the textured frame around a rectangle. The floor
// hands them out as shared handles; an overlay shows while a handle lives.
#pragma once

#include "battle/stratum/grid.h"
#include "platform/d3dx9/d3dx9line.h"
#include "qlib/noncopyable.h"
#include "scene/nodes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::graphic {
class file_texture_t;
}

namespace quillon::stratum {

class floor_t;

struct implement_t {
    // N consecutive points make one primitive: a segment (2), a quad (4), a closed square outline (5).
    template <int N> struct declare_primitive_t { static constexpr int points = N; };
    template <int N> class base_line_t;
    class base_box_n;
    class base_box_t;
    class grid_line_t;
    class raw_grid_pts_t;
    class raw_grid_dir_t;
    class raw_grid_box_t;
    class grid_dir_t;
    class grid_oblique_t;
    class grid_enclosed_t;
};

// A set of line strips of N points: projected when the camera changes, drawn by two drawers (the first with
// the depth test, the second faint and through the scenery).
template <> class implement_t::base_line_t<0> : public draw::node_t {
  public:
    class drawer_t : public draw::node_t {
      public:
        drawer_t(base_line_t<0>& set, draw::priority_id priority, uint32_t colour, bool depth_test)
            : draw::node_t(priority, 1.0f), colour(colour), depth_test(depth_test), set(set) {}
        void draw(const graphic::draw_context_t&) override;
        uint32_t colour;
        bool depth_test;
        base_line_t<0>& set;
    };

    ~base_line_t();
    // The projection step: the strips with a point on screen, when the camera changed.
    void prepare(const graphic::draw_context_t&) override;
    void draw(const graphic::draw_context_t&) override {}
    // Registers the set and its drawers with the floor's draw container and the device-reset handling.
    void attach(draw::container_t* nodes, const std::shared_ptr<base_line_t<0>>& self);
    void set_width(float width);

    ID3DXLine* line = nullptr;
    int32_t stamp = 0;
    int32_t n = 0;
    std::vector<D3DXVECTOR3> points; // N per strip
    std::vector<D3DXVECTOR3> projected;
    std::vector<D3DXVECTOR3> visible;
    std::shared_ptr<drawer_t> drawers[2];
    uint32_t colour = 0;

  protected:
    base_line_t(std::vector<D3DXVECTOR3> points, int32_t n, uint32_t colour, int32_t layer);
};

template <int N> class implement_t::base_line_t : public implement_t::base_line_t<0> {
  protected:
    base_line_t(std::vector<D3DXVECTOR3> points, uint32_t colour, int32_t layer)
        : base_line_t<0>(std::move(points), N, colour, layer) {}
};

// Vertices of the pre-transformed boxes: x, y, z, rhw, ARGB (20 bytes).
struct box_vertex_t {
    float x, y, z, rhw;
    uint32_t colour;
};

// A set of quads: projected when the camera changes and drawn by two pulsing drawers.
class implement_t::base_box_n : public draw::node_t {
  public:
    class drawer_t : public draw::node_t, public advancer::node_t {
      public:
        drawer_t(base_box_n& set, draw::priority_id priority, int colour_index, bool depth_test)
            : draw::node_t(priority, 1.0f), colour_index(colour_index), depth_test(depth_test), set(set) {}
        void draw(const graphic::draw_context_t&) override;
        void advance(const inputter::state_t& state) override;
        int colour_index;
        bool depth_test;
        double phase = 0.0;
        double alpha_factor = 1.0;
        base_box_n& set;
    };

    void prepare(const graphic::draw_context_t&) override;
    void draw(const graphic::draw_context_t&) override {}
    void attach(draw::container_t* draw_nodes, advancer::container_t* advance_nodes,
                const std::shared_ptr<base_box_n>& self);

    int32_t stamp = 0;
    std::vector<D3DXVECTOR3> points; // 4 per quad
    std::vector<D3DXVECTOR3> projected;
    uint32_t colours[2] = {0, 0};
    std::vector<box_vertex_t> vertices;
    std::vector<uint16_t> indices;
    std::shared_ptr<drawer_t> drawers[2];

  protected:
    base_box_n(std::vector<D3DXVECTOR3> points, uint32_t colour);
};

class implement_t::base_box_t : public implement_t::base_box_n {
  protected:
    using base_box_n::base_box_n;
};

// The grid lines of every cell that can be stood on, over the floor's shared segment list.
class implement_t::grid_line_t : public implement_t::base_line_t<2> {
  public:
    explicit grid_line_t(std::shared_ptr<const std::vector<D3DXVECTOR3>> segments);
    std::shared_ptr<const std::vector<D3DXVECTOR3>> segments;
};

// Square outlines around listed cells.
class implement_t::raw_grid_pts_t : public implement_t::base_line_t<5> {
  public:
    raw_grid_pts_t(const std::vector<grid_point>& cells, uint32_t colour);
    std::vector<grid_point> cells;
};

// Square outlines on the open cells in one direction from a start cell, up to the first closed one.
class implement_t::raw_grid_dir_t : public implement_t::base_line_t<5> {
  public:
    raw_grid_dir_t(const floor_t& floor, grid_point start, int32_t direction, uint32_t colour);
    grid_point start;
    int32_t direction;
};

// Filled, pulsing boxes on listed cells.
class implement_t::raw_grid_box_t : public implement_t::base_box_t {
  public:
    raw_grid_box_t(const std::vector<grid_point>& cells, uint32_t colour);
    std::vector<grid_point> cells;
    uint32_t colour;
};

// The cell rays in front of a rectangle facing a direction.
class implement_t::grid_dir_t {
  public:
    int32_t direction = -1;
    grid_rect rect{};
    std::vector<std::shared_ptr<raw_grid_dir_t>> rays;
};

// The four diagonal rays from a rectangle's corners.
class implement_t::grid_oblique_t {
  public:
    grid_rect rect{};
    std::array<std::shared_ptr<raw_grid_dir_t>, 4> rays;
};

// The textured frame around a rectangle: a shadow and a frame drawn with the depth test (hidden parts drawn
// again where they are in front), and a faint frame over everything.
class implement_t::grid_enclosed_t : public noncopyable {
  public:
    // Vertices: X, Y, Z, ARGB, U, V (24 bytes).
    struct vertex_t {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    class drawer_t : public draw::node_t {
      public:
        drawer_t(grid_enclosed_t& owner, draw::priority_id priority)
            : draw::node_t(priority, 1.0f), owner(owner) {}
        grid_enclosed_t& owner;
    };
    class lo_t : public drawer_t {
      public:
        using drawer_t::drawer_t;
        void draw(const graphic::draw_context_t&) override;
    };
    class hi_t : public drawer_t {
      public:
        using drawer_t::drawer_t;
        void draw(const graphic::draw_context_t&) override;
    };

    explicit grid_enclosed_t(const grid_rect& rect);
    std::shared_ptr<graphic::file_texture_t> texture;
    std::array<vertex_t, 12> vertices{};
    std::shared_ptr<lo_t> lo;
    std::shared_ptr<hi_t> hi;
};

// The corners of a cell square (five points, at Y 0.2) and of a cell quad (four points, at Y 0.175) around
// a cell's centre.
std::array<D3DXVECTOR3, 5> cell_square(grid_point cell);
std::array<D3DXVECTOR3, 4> cell_quad(grid_point cell);

} // namespace quillon::stratum
