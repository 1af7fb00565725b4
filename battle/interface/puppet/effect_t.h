// The effect body of a puppet: one effect of the effect factory, made when the puppet becomes visible,
// moved and scaled with it, and removed while the puppet is (nearly) transparent.
#pragma once

#include "battle/interface/puppet/holder_t.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"

namespace quillon::puppet {

class effect_t : public holder_t {
  public:
    // `world_time`: the effect runs with the field's time group, else with the interface's. `word`, `a` and
    // `b` go to the factory unchanged with every creation.
    effect_t(int32_t id, bool world_time, int32_t word, float a, float b);
    ~effect_t() override;

    void collect(std::vector<std::shared_ptr<const void>>&) override {}
    void set_late_draw(bool) override {}
    double motion_length(const narrow_t&) override { return 0.0; }
    double exact_motion_length(const narrow_t&) override { return 0.0; }
    bool play(const narrow_t&, double, bool) override { return false; }
    bool play_range(const narrow_t&, double, double) override { return false; }
    bool play_loop(const narrow_t&, double, double, int32_t) override { return false; }
    void stop() override {}
    void turn(double) override {}
    void update_transform(const render::param_t* context, const D3DXVECTOR3& position,
                          const D3DXVECTOR2& scale, float tilt, float pivot, float marker,
                          D3DCOLOR colour) override;
    void render(const render::param_t&, int32_t, render_param_t*) override {}

    SEffectRequest request; // its id is the id still to create, 0 once created
    int32_t created_id;
    EffectRef<CEffect> effect; // owned: kept when finished, deleted by the holder
    bool world_time;

  private:
    void detach();
};

} // namespace quillon::puppet
