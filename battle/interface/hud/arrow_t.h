// The arched arrow drawn in the 3D battle scene from one world point to another: a flat ribbon along a
// parabola, seen face-on from the camera of the moment it is made, widening along its shaft into a broad
// head, with a dark outline. Drawn in pass 7 over everything.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9line.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/render_nodes.h"

#include <cstdint>
#include <vector>

namespace quillon::Interface {

class arrow_t : public render::node_t {
  public:
    struct vertex_t {
        float x, y, z;
        D3DCOLOR colour;
    };
    static_assert(sizeof(vertex_t) == 16, "position and colour");

    static constexpr int samples = 31;

    // The geometry is made once, for the camera and viewport of this moment. Ends that coincide (or that
    // are not finite) make no geometry: such an arrow draws nothing.
    arrow_t(D3DCOLOR colour, const D3DXVECTOR3& from, const D3DXVECTOR3& to, float height);
    ~arrow_t();
    arrow_t(const arrow_t&) = delete;
    arrow_t& operator=(const arrow_t&) = delete;

    void render(const render::param_t& context) override;
    // The device reset: after it (true) the line restores its resources, before it (false) it drops them.
    void on_device(bool reset);

    // The sample where the shaft ends and the head begins (1 to 29; smaller means a longer head).
    static int32_t head_index(float length, float end_steepness);

    std::vector<vertex_t> front, back;
    std::vector<uint16_t> indices;
    std::vector<D3DXVECTOR3> outline;
    ID3DXLine* line = nullptr;
    D3DCOLOR fill_colour;
    D3DCOLOR outline_colour;
    int32_t head = 0;

  private:
    static void reset_listener(int phase, int success, void* user);
};

} // namespace quillon::Interface
