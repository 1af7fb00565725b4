// The battle radar: the floor's radar map in the lower right corner or centred on the screen, a marker over
// it for every actor shown on the radar (coloured and sized by its radar kind), and expanding rings that
// announce some kinds once a second.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace quillon::graphic {
class texture_t;
}

namespace quillon::Interface {

class implement_t;
class actor_t;

class radar_t : public draw::node_t, public advancer::node_t {
  public:
    static constexpr int32_t draw_priority = 0x7FFF8009;
    static constexpr int32_t no_ping_limit = 0x7FFFFFFF;

    // How an actor of a radar kind shows: its colour, size, ping limit (0: never), picture (0: the ring,
    // 1 to 3: the markers) and whether its alpha throbs.
    struct style_t {
        D3DCOLOR colour;
        float scale;
        int32_t count;
        int32_t picture;
        bool pulse;
    };
    // The style of a kind, null for kind 0 and kinds outside 1 to 13.
    static const style_t* style_of(int32_t kind);

    struct ping_t {
        std::weak_ptr<actor_t> actor;
        double age = 0.0;
        D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
        const style_t* style = nullptr;
    };
    struct vertex_t {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };
    static_assert(sizeof(vertex_t) == 28, "pre-transformed, coloured, one texture");

    // Reads the three zooms of btConfig once and takes the radar picture.
    explicit radar_t(implement_t* core);

    // Mode 0 means 2. A new mode sets the zoom (2: the corner zoom; 3: fitted to the floor); leaving mode 1
    // redraws the floor's radar map.
    void set_mode(int32_t mode);
    // The kind's actors ping again up to its limit (kinds outside 0 to 13: nothing).
    void reset_pings(int32_t kind);

    void advance(const inputter::state_t& step) override;
    void draw(const graphic::draw_context_t& context) override;

    implement_t* core;
    bool hidden = false;
    int32_t mode = 1;
    float zoom = 0.0f;
    double cycle_time = 10.0;
    double pulse_time = 0.0;
    float corner_zoom;
    float max_zoom;
    float fit_factor;
    std::array<int32_t, 14> ping_counts{};
    std::shared_ptr<graphic::texture_t> texture;
    std::vector<std::weak_ptr<actor_t>> actors;
    int32_t actors_version = 0;
    std::deque<ping_t> pings;
    std::vector<vertex_t> vertices;
    std::vector<uint16_t> indices;

  private:
    // Lays out this frame's quads; false when there is nothing to draw.
    bool build(float cell, float origin_x, float origin_y, int32_t width, int32_t height);
    void quad(float left, float top, float right, float bottom, D3DCOLOR colour, int32_t picture);
};

} // namespace quillon::Interface
