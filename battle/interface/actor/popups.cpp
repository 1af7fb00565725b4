// The pop-up numbers and signs of a battle action: the effects that carry an HP change, the level-up sign and
// the miss sign, made where the unit stands when their command runs, in the interface's time group.
#include "battle/interface/actor/voices.h"
#include "battle/interface/commands.h"
#include "battle/interface/interface_t.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"

#include <cmath>
#include <memory>

namespace quillon::Interface {

namespace {

constexpr int32_t popup_miss_id = 702;
constexpr int32_t popup_level_up_id = 703;
constexpr int32_t popup_gain_id = 706;
constexpr int32_t popup_loss_id = 707;

// A world point raised by the height of the unit's body (plus `extra`); a unit without actor is not raised.
D3DXVECTOR3 raised(const interface_t& handle, D3DXVECTOR3 at, int32_t unit, float extra) {
    const float height = handle.actor_extent(unit, extra).y;
    if (!std::isnan(height))
        at.y += height;
    return at;
}

template <class F> void in_interface_group(F&& create) {
    const uint8_t saved = effectInterfaceFlag;
    effectInterfaceFlag = 1;
    create();
    effectInterfaceFlag = saved;
}

driver::node_ptr damage_at(implement_t* implement, const D3DXVECTOR3& at, double value, bool flag) {
    return std::make_shared<callback_t>(implement, [at, value, flag] {
        SEffectRequest q;
        q.id = value < 0.0   ? popup_loss_id
               : value > 0.0 ? popup_gain_id
               : flag        ? popup_loss_id
                             : popup_gain_id;
        q.position = at;
        q.scale.x = 1.0f;
        // The number shown: the value's whole part without its sign, checked (NaN shows 0, huge ones clamp).
        q.SetValue(TruncToInt(std::fabs(value)));
        q.SetValue2(int32_t(0));
        in_interface_group([&q] { CreateEffect(q); });
    });
}

} // namespace

driver::node_ptr interface_t::popup_damage(const stratum::grid_rect& area, int32_t unit, double value,
                                           bool flag) const {
    return damage_at(implement, raised(*this, stratum::rect_to_world(area), unit, 0.0f), value, flag);
}

driver::node_ptr interface_t::popup_damage_at(stratum::float_point point, int32_t unit, double value,
                                              bool flag) const {
    return damage_at(implement, raised(*this, stratum::grid_to_world(point), unit, 0.0f), value, flag);
}

driver::node_ptr interface_t::popup_level_up(const stratum::grid_rect& area, int32_t unit, bool sound) const {
    const D3DXVECTOR3 at = raised(*this, stratum::rect_to_world(area), unit, 0.0f);
    return std::make_shared<callback_t>(implement, [at, sound] {
        in_interface_group([&at] { PlayEffect(popup_level_up_id, &at); });
        if (sound)
            sound_services().play_sound(u"se076");
    });
}

driver::node_ptr interface_t::popup_miss(const stratum::grid_rect& area, int32_t unit, float extra) const {
    const D3DXVECTOR3 at = raised(*this, stratum::rect_to_world(area), unit, extra);
    return std::make_shared<callback_t>(
        implement, [at] { in_interface_group([&at] { PlayEffect(popup_miss_id, &at); }); });
}

} // namespace quillon::Interface
