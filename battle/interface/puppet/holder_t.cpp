#include "battle/interface/puppet/holder_t.h"

#include "battle/interface/puppet/locater_t.h"
#include "battle/interface/puppet/model_t.h"
#include "battle/interface/puppet/sprite_t.h"
#include "scene/nodes.h"
#include "qlib/HookRegistry.h"

#include <cmath>

namespace quillon::puppet {

attached_nodes_t::~attached_nodes_t() {
    if (!container)
        return;
    for (const std::weak_ptr<advancer::node_t>& node : nodes)
        if (std::shared_ptr<advancer::node_t> live = node.lock())
            container->weak_list_push_pruned(live);
}

holder_t::~holder_t() = default;

void holder_t::on_render_callback(implement_t&, const render_callback_t&) {}

std::unique_ptr<locater_t> holder_t::find_locater(const std::shared_ptr<implement_t>&, const char*) {
    return nullptr;
}

void holder_t::on_model_draw(CModel*) {}

namespace {

constexpr float kHolderTTwoPi = 6.2831853f;

// An angle wrapped into [0, 2 pi); NaN stays NaN.
float wrap(float a) {
    if (std::isnan(a))
        return a;
    a = std::fmod(a, kHolderTTwoPi);
    if (a < 0.0f)
        a += kHolderTTwoPi;
    return a >= kHolderTTwoPi ? 0.0f : a;
}

} // namespace

bool holder_t::choose_direction() {
    const float f = target_facing, v = view_angle;
    last_target_facing = f;
    last_view_angle = v;
    if (std::isnan(f + v))
        return mirrored; // an angle that is not a number keeps the direction shown
    if (direction_mode == 2 || direction_mode == 4) {
        int32_t c = (4 - int32_t(wrap(f + v + 0.3926991f) / -0.7853982f)) & 7;
        if (direction_mode == 2) {
            switch (c) {
            case 0:
                c = mirrored ? 7 : 1;
                break;
            case 2:
                direction = 1;
                mirrored = false;
                return mirrored;
            case 4:
                c = mirrored ? 5 : 3;
                break;
            case 6:
                direction = 1;
                mirrored = true;
                return mirrored;
            default:
                break;
            }
        }
        mirrored = c > 4;
        direction = mirrored ? 8 - c : c;
    } else if (direction_mode == 3) {
        const int32_t c = 2 * ((2 - int32_t(wrap(f + v + 0.7853982f) / -1.5707964f)) & 3);
        mirrored = c > 4;
        direction = mirrored ? 8 - c : c;
    } else {
        direction = 0;
        const float a = wrap(f + v);
        if (!mirrored)
            mirrored = a >= 0.2617994f && a < 2.8797934f;
        else
            mirrored = a >= 6.021386f || a < 3.403392f;
    }
    return mirrored;
}

namespace {
holder_maker_t g_maker = nullptr;
}

void set_holder_maker_for_testing(holder_maker_t maker) {
    g_maker = maker;
}
QUILLON_HOOK("battle", "set_holder_maker_for_testing", g_maker, g_maker = nullptr);

std::unique_ptr<holder_t> make_holder(int32_t kind, const wide_t& name, bool fast_turn, int32_t is_model,
                                      int32_t is_sprite, implement_t* owner) {
    if (g_maker)
        return g_maker(kind, name, fast_turn, is_model, is_sprite, owner);
    if (kind == 'M')
        return std::make_unique<model_t>(name, fast_turn, is_model, owner);
    return std::make_unique<sprite_t>(name, kind == 'S', is_sprite);
}

} // namespace quillon::puppet
