// A light of the battle stage held by an owner: written into a free light slot of the 3D layer, faded in,
// held while the owner lives, then faded out from the brightness reached, and the slot given back.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "scene/nodes.h"
#include "scene/suicider.h"

#include <memory>

namespace quillon::core {
class has_3d_t;
}

namespace quillon::Interface {

class light_t : public advancer::node_t, public suicider::node_t {
  public:
    // Takes the first free slot of the stage (none: the light has no slot and no effect).
    light_t(core::has_3d_t* stage, const std::shared_ptr<void>& owner, const D3DLIGHT9& target,
            double fade_in, double fade_out);
    ~light_t() override;

    void advance(const inputter::state_t& step) override;
    bool has_slot() const { return slot >= 0; }

    core::has_3d_t* stage;
    std::weak_ptr<void> owner;
    D3DLIGHT9 target;
    D3DLIGHT9 working;
    double fade_in;
    double fade_out;
    double elapsed = 0.0;
    int32_t phase = -1; // -1 fading in, 0 holding, 1 fading out
    int32_t slot = -1;

  private:
    // The working light scaled from the target by k into the slot.
    void show(double k);
    void write();
};

} // namespace quillon::Interface
