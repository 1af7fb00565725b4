// The battle's services for its input controller: whether a walk is under way and something is there to
// control, the presence refresh of the units woken during the player's phase, and the start of the first
// turn when the opening ends.
#include "battle/act/context_t.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/logic/valet_turns.h"
#include "battle/logic/view_presenters.h"
#include "battle/state/btGlobals.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/presence.h"
#include "battle/unit/unit_t.h"
#include "qlib/qdlDiagnostics.h"

#include <vector>

namespace quillon::battle {

bool system_t::is_walking() const {
    const std::shared_ptr<controller_link_t> controller = player_controller.lock();
    return controller && controller->is_walking();
}

bool system_t::has_subject() const {
    return !control.subject.expired() || player() != nullptr;
}

void system_t::refresh_awake_units() {
    std::vector<std::shared_ptr<unit::unit_t>> woken;
    for (const auto& [address, unit] : awake_units) {
        (void)address;
        if (std::shared_ptr<unit::unit_t> alive = unit.lock())
            woken.push_back(std::move(alive));
    }
    awake_units.clear();
    if (woken.empty())
        return;
    // The hides and shows change what the actors show only when the orders are played.
    act::order_list_t orders;
    logic::presence_act_orders_t sink(orders);
    for (const std::shared_ptr<unit::unit_t>& u : woken)
        if (auto* npc = dynamic_cast<unit::npc_unit_t*>(u.get()))
            npc->update_presence(sink, false, nullptr);
    if (!orders.empty() && presentation && presentation->implement)
        act::play_orders(*presentation, orders);
}

void system_t::begin_first_turn() {
    if (setup_token) {
        setup_token.reset();
        if (const std::shared_ptr<unit::player_unit_t> hero = player()) {
            if (presentation && presentation->implement) {
                Interface::interface_t& handle = *presentation;
                const int32_t hero_id = hero->id;
                std::weak_ptr<Interface::implement_t> weak = handle.owner;
                handle.driver()->push(handle.callback([weak, hero_id] {
                    if (auto implement = weak.lock()) {
                        // The camera's target is put on the player's actor and the camera catches up at once:
                        // a new floor opens on the party wherever the camera stood, and the follow starts on it.
                        core::has_3d_t::implement_t* layer = implement->stage ? implement->stage->impl : nullptr;
                        if (const std::shared_ptr<Interface::actor_t> actor = implement->find_actor(hero_id);
                            actor && layer) {
                            const D3DXVECTOR3 at = actor->display_position();
                            layer->set_camera_target(at.x, at.y, at.z, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
                            layer->advance_camera(0.0);
                        }
                        implement->regard_unit(hero_id);
                    }
                }));
            }
            if (has_3d_t::impl)
                has_3d_t::impl->advance_camera(0.0);
            // The units the battle remembers as marked show their marks again; the marking option is the
            // radar-reveal flag of the floor's start.
            if (marked_ids && presentation && presentation->implement)
                presentation->watch_markers(*marked_ids, (logic::reveal_flags() & (1u << 8)) != 0);
            ++logic::action_serial();
            // The first turn's refresh of the player's and valets' turn state is shown at once.
            act::order_list_t orders =
                logic::refresh_valet_turns(*this, stratum::cell_index(hero->area.low), -1, 1, 0);
            if (!orders.empty() && presentation && presentation->implement) {
                act::play_orders(*presentation, orders);
                const std::shared_ptr<driver::container_t> container = presentation->driver();
                // Bounded: a command that never ends would hold the opening for ever.
                for (int32_t steps = 0; container && container->drive(0.5); ++steps)
                    if (steps == 10000) {
                        data::report_warning("btSystemControl.cpp", 0,
                                             u"the first turn's presentation does not end; it plays on");
                        break;
                    }
            }
        }
    }
    control.started = true;
}

} // namespace quillon::battle
