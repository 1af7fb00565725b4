// The sprite body of a puppet: a 2D sprite whose motions come in directional variants. It picks the variant
// that matches the angle between the facing and the viewer, mirrors the sides the file does not draw, keeps
// the play position when the direction changes, counts loops, and draws its parts in the render passes of
// their blend modes, fading into linear fog.
#pragma once

#include "battle/interface/puppet/holder_t.h"
#include "qlib/Xorshift.h"

#include <optional>
#include <string>

class ISprite;
struct SpriteAnimation;

namespace quillon::puppet {

// The draws behind a random start of a sprite motion (one per process; tests seed it).
Xorshift::xorshift_t<64>& sprite_random();

class sprite_t : public holder_t {
  public:
    // Flags of the sprite this holder uses.
    static constexpr uint32_t flag_fog_off = 0x1;
    static constexpr uint32_t flag_mirrored = 0x2;
    static constexpr uint32_t flag_advancing = 0x8;
    static constexpr uint32_t flag_loop = 0x10;
    static constexpr uint32_t flag_marker = 0x40000;
    static constexpr uint32_t start_loop = 0x418;
    static constexpr uint32_t start_once = 0x408;

    // Loads the sprite file of `name` when `load` is set (none when it cannot be read). `naming_style` 0
    // names a variant "<motion>_<digit>", 1 "<motion>_0<digit>".
    sprite_t(const wide_t& name, bool load, int32_t naming_style);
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

    // The variant of a motion for a direction digit (-1: the name itself).
    std::string variant(const narrow_t& name, int32_t digit) const;

    int32_t naming_style = 0;
    ISprite* sprite = nullptr;
    int32_t loop_count = 0;

  private:
    sprite_t(const sprite_t& source, ISprite* copy);
    const SpriteAnimation* select_motion(const narrow_t& name);
    bool start(const SpriteAnimation* animation, uint32_t flags, double at);
    void step(double dt);
    // The fog factor of this sprite in the pass, none when no fog fading applies.
    std::optional<float> fog_factor(const render::param_t& context) const;
    void draw_group(int mode, std::optional<float> factor);
    void draw_body(const render::param_t& context, int32_t alpha, render_param_t* source);
    void draw_fogged(int32_t alpha, std::optional<float> factor);
    static int count_down(ISprite* sprite, double time, void* user);
    static int stop_at_end(ISprite* sprite, double time, void* user);

    bool late_draw_ = false;
    bool fog_fade_ = false;
};

} // namespace quillon::puppet
