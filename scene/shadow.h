// Blob shadows: the shared mesh of soft round shadows that the battle puppets fill every frame and the 3D
// layer draws once per frame at its opaque stage with subtractive blending.
#pragma once

#include "scene/graphic_records.h"
#include "scene/render_nodes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::graphic {

// Position and diffuse colour.
struct l_vertex_t {
    float x, y, z;
    D3DCOLOR diffuse;
};
// With one texture coordinate pair (24 bytes: D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1).
template <class V> struct textured_vertex_t : V { float u, v; };
static_assert(sizeof(textured_vertex_t<l_vertex_t>) == 24, "shadow vertex layout");

} // namespace quillon::graphic

namespace quillon::core {

namespace SHADOW {

class shadow_t {
  public:
    virtual void draw(const render::param_t& param) = 0;
    virtual ~shadow_t() = default;

    int32_t draw_count = -1;
};

template <class Vertices, class Indices> class indexed_vertices_t {
  public:
    // One indexed triangle list of 16-bit indices (index count / 3 triangles). A mesh whose indices reach at
    // or beyond its vertex count is not drawn (logged once).
    static void draw(const Vertices& vertices, const Indices& indices);

    Vertices vertices;
    Indices indices;
};

// Test seam: the next mesh with an index beyond its vertices is logged again, as the first one of a run is.
void forget_logged_faults_for_testing();

using shadow_vertex_t = graphic::textured_vertex_t<graphic::l_vertex_t>;
using shadow_vertices_t = std::vector<shadow_vertex_t>;
using shadow_indices_t = std::vector<uint16_t>;

} // namespace SHADOW

namespace ROUND_SHADOW {

class shadow_t : public SHADOW::shadow_t,
                 public SHADOW::indexed_vertices_t<SHADOW::shadow_vertices_t, SHADOW::shadow_indices_t> {
  public:
    // The texture "battle\shadow" with one mip level.
    shadow_t();
    explicit shadow_t(std::shared_ptr<graphic::texture_t> texture);
    // Draws the mesh once per layer frame (faded by linear vertex fog) and empties it.
    void draw(const render::param_t& param) override;

    std::shared_ptr<graphic::texture_t> texture;
    int32_t drawn_frame = -1;
    SHADOW::shadow_vertices_t fogged;
};

} // namespace ROUND_SHADOW

} // namespace quillon::core
