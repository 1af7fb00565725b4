#include "battle/interface/puppet/sprite_t.h"

#include "graphics/sprite/ISprite.h"

namespace quillon::puppet {

sprite_t::sprite_t(const wide_t&, bool, int32_t is_sprite) : is_sprite(is_sprite) {}

sprite_t::~sprite_t() {
    delete sprite;
}

void sprite_t::collect(std::vector<std::shared_ptr<const void>>&) {}

std::unique_ptr<holder_t> sprite_t::clone() {
    return nullptr;
}

double sprite_t::motion_length(const narrow_t&) {
    return 0.0;
}

double sprite_t::exact_motion_length(const narrow_t&) {
    return 0.0;
}

bool sprite_t::play(const narrow_t&, double, bool) {
    return false;
}

bool sprite_t::play_range(const narrow_t&, double, double) {
    return false;
}

bool sprite_t::play_loop(const narrow_t&, double, double, int32_t) {
    return false;
}

void sprite_t::stop() {
    playing = false;
}

void sprite_t::turn(double) {}

void sprite_t::update_transform(const render::param_t*, const D3DXVECTOR3&, const D3DXVECTOR2&, float, float,
                                float, D3DCOLOR) {}

void sprite_t::render(const render::param_t&, int32_t, render_param_t*) {}

} // namespace quillon::puppet
