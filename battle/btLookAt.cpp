// The camera's return to the player after the scripts framed a boss: the regard ended, the look's light let
// go, the view angle and the orbit given back, the camera on the player (or left where it is without one).
#include "battle/btSystem.h"

#include "battle/interface/interface_t.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit_t.h"
#include "scene/boost.h"
#include "scene/driver.h"

#include <cmath>

namespace quillon::battle {

bool system_t::look_player(double duration) {
    const Interface::interface_t& p = *presentation;
    const float time = core::is_wait_skip_held() ? 0.0f : float(duration);
    p.driver()->push(p.end_regard());
    if (look_light) {
        // The light of the look lasts until this moment runs.
        p.driver()->push(p.callback(std::shared_ptr<void>(std::move(look_light))));
        look_light.reset();
    }
    p.driver()->push(p.set_lens_value(NAN, NAN));
    const std::shared_ptr<unit::player_unit_t> hero = player();
    if (hero) {
        const D3DXVECTOR3 at = stratum::rect_to_world(hero->area);
        p.driver()->push(p.set_camera(at.x, at.y, at.z, time));
        p.driver()->push(p.regard(hero->id));
    } else {
        p.driver()->push(p.set_camera(NAN, NAN, NAN, time));
    }
    // Unset values give the field's own orbit back; a long look moved it, so it swings back over the time.
    look_moved = false;
    p.driver()->push(p.set_camera_values(NAN, NAN, NAN, time));
    return hero != nullptr;
}

} // namespace quillon::battle
