// Flying appearances between the two points of an effect pair: an item sprite that travels along an arc and
// swells on the way, and a ball model that flies out straight and comes back along an arc. Each owns its
// puppet, is kept by the scene core and removes itself when its flight ends.
#pragma once

#include "battle/interface/actor/curves.h"
#include "battle/interface/puppet/puppet_data.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"
#include "scene/suicider.h"

#include <cstdint>
#include <memory>

struct SEffectRequest;

namespace quillon {
namespace core {
class core_t;
}
namespace puppet {
class puppet_t;
}
} // namespace quillon

namespace quillon::Interface {

// The item: from the request's position to its target over parameter A seconds, arcing parameter B high.
class fly_appearance_t : public suicider::node_t, public advancer::node_t {
  public:
    fly_appearance_t(core::core_t* core, const SEffectRequest& request, const puppet::narrow_t& motion);
    ~fly_appearance_t() override;
    void advance(const inputter::state_t& step) override;

    D3DXVECTOR3 from;
    D3DXVECTOR3 to;
    double duration;
    hop_curve_t height_curve;
    hop_curve_t scale_curve;
    double elapsed = 0.0;
    std::shared_ptr<puppet::puppet_t> puppet;
    std::shared_ptr<void> motion_token;
};

// The ball: straight out over parameter A seconds, then back along an arc parameter B high over 1.5 times
// as long.
class fly_temari_t : public suicider::node_t, public advancer::node_t {
  public:
    fly_temari_t(core::core_t* core, const SEffectRequest& request, uint8_t first_flags,
                 uint8_t second_flags);
    ~fly_temari_t() override;
    void advance(const inputter::state_t& step) override;

    D3DXVECTOR3 from;
    D3DXVECTOR3 to;
    double duration;
    hop_curve_t height_curve;
    double elapsed = 0.0;
    std::shared_ptr<puppet::puppet_t> puppet;
    bool outbound = true;
};

// Both are kept by the core only; the results may be dropped at once.
std::shared_ptr<fly_appearance_t> make_fly_appearance(core::core_t* core, const SEffectRequest& request,
                                                      const puppet::narrow_t& motion);
std::shared_ptr<fly_temari_t> make_fly_temari(core::core_t* core, const SEffectRequest& request,
                                              uint8_t first_flags, uint8_t second_flags);

} // namespace quillon::Interface
