// The hug: one actor (the partner) hops onto a spot beside another (the holder), rides along while the holder
// moves and turns, and hops back to its own place when the hug ends.
#pragma once

#include "battle/interface/actor/actor_t.h"
#include "scene/nodes.h"
#include "scene/render_nodes.h"
#include "scene/suicider.h"

#include <array>
#include <memory>

namespace quillon::Interface {

class actor_t::hug_t : public pre_shared::enable_pre_shared_from_this<hug_t>,
                       public render::node_t,
                       public advancer::node_t,
                       public suicider::node_t {
  public:
    enum : int32_t { hopping_in = 0, holding = 1, hopping_back = 2, done = 3 };

    // What the hug keeps of its holder: where it stands, its scale over its row's and its facing.
    struct snapshot_t {
        D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 offset{0.0f, 0.0f, 0.0f};
        D3DXVECTOR2 scale{1.0f, 1.0f};
        float facing = 0.0f;
    };

    // Registers itself in the core's render, advance and keep lists.
    hug_t(const std::shared_ptr<hug_t>& self, actor_t* holder, actor_t* partner, bool instant);
    ~hug_t() override;

    // The frame's placing of the partner (also while time does not run); the render passes draw nothing.
    void prepare(const inputter::state_t& step) override;
    void render(const render::param_t&) override {}
    void advance(const inputter::state_t& step) override;
    // Immediately: the partner stays where it is and the hug leaves at once. Otherwise (only while hopping
    // in or holding) the partner hops back home.
    void end(bool immediate);

    actor_t* holder;
    actor_t* partner;
    std::weak_ptr<actor_t> holder_ref;
    std::weak_ptr<actor_t> partner_ref;
    std::weak_ptr<puppet::puppet_t> partner_puppet;
    std::shared_ptr<void> hug_request;
    int32_t state = hopping_in;
    double elapsed;
    D3DXVECTOR3 start{0.0f, 0.0f, 0.0f};
    std::array<float, 5> spot{}; // distance, height, the same at double size, roll in degrees
    std::shared_ptr<D3DXVECTOR3> radar_anchor;
    snapshot_t snapshot;
    double hop_in_time;
    double hop_back_time;
    float pivot_height;

  private:
    void take_snapshot();
    // Where the partner goes beside the holder, and the partner's facing toward it.
    D3DXVECTOR3 target(float& partner_facing) const;
    void pose(const D3DXVECTOR3& at, float roll);
};

} // namespace quillon::Interface
