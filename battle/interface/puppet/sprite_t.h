// The sprite body of a puppet: a 2D sprite whose motions come in directional variants.
#pragma once

#include "battle/interface/puppet/holder_t.h"

class ISprite;

namespace quillon::puppet {

class sprite_t : public holder_t {
  public:
    // Loads the sprite file of `name` (none when `load` is false or the file cannot be read).
    sprite_t(const wide_t& name, bool load, int32_t is_sprite);
    ~sprite_t() override;

    void collect(std::vector<std::shared_ptr<const void>>& out) override;
    bool late_draw() override { return late_draw_; }
    void set_late_draw(bool on) override { late_draw_ = on; }
    std::unique_ptr<holder_t> clone() override;
    void set_fog_fade(bool on) override { fog_fade_ = on; }
    bool fog_fade() override { return fog_fade_; }
    double motion_length(const narrow_t& name) override;
    double exact_motion_length(const narrow_t& name) override;
    bool play(const narrow_t& name, double blend, bool random_start) override;
    bool play_range(const narrow_t& name, double blend, double start) override;
    bool play_loop(const narrow_t& name, double blend, double start, int32_t count) override;
    void stop() override;
    void turn(double dt) override;
    void update_transform(const render::param_t* context, const D3DXVECTOR3& position,
                          const D3DXVECTOR2& scale, float tilt, float pivot, float marker,
                          D3DCOLOR colour) override;
    void render(const render::param_t& context, int32_t alpha, render_param_t* source) override;

    ISprite* sprite = nullptr;
    int32_t is_sprite = 0;

  private:
    bool late_draw_ = false;
    bool fog_fade_ = true;
};

} // namespace quillon::puppet
