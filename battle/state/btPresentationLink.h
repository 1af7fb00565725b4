// What the battle asks of its presentation beyond the handle's own commands: the animation registry's
// catch-up, the actor-list update of a battle object's display data, the marker rebuild and the HUD
// commands of the player's start and the turn warnings. The game's link (battle/system/btHudLink.h) drives
// the HUD and the stage; this base does nothing (a command left empty runs as an empty step), so a test's
// link may fill in only what it watches.
#pragma once

#include "scene/driver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace quillon::battle {

class system_t;

class presentation_link_t {
  public:
    virtual ~presentation_link_t() = default;

    // Rebuilds the marker set from unit ids (the set-up of a restored battle finished).
    virtual void rebuild_markers(const std::set<int32_t>& ids) { (void)ids; }
    // Appends a battle object's display data to the display list of its stage actor (found by the object id).
    virtual void append_actor_view(int32_t object_id, std::shared_ptr<void> view) {
        (void)object_id, (void)view;
    }
    // Advances every registered animated presentation object by dt seconds.
    virtual void advance_animations(double dt) { (void)dt; }

    // ---- HUD commands (each made when asked, run or linked by the battle) ----
    // The miasma overlay at a warning level; `continuing` (a restored battle) brings it back without fuss.
    virtual driver::node_ptr miasma(int32_t /*level*/, bool /*continuing*/) { return nullptr; }
    // The player's cockpit panel with the MP it shows and the floor level.
    virtual driver::node_ptr player_panel(int32_t /*unit*/, int32_t /*mp_shown*/, int32_t /*floor_level*/) {
        return nullptr;
    }
    // The battle-wide alert and anacoustic overlays shown (the opening) or hidden.
    virtual driver::node_ptr alert(bool /*on*/) { return nullptr; }
    virtual driver::node_ptr anacoustic(bool /*on*/) { return nullptr; }
    // The battle-wide conditions shown from their combined mask.
    virtual driver::node_ptr conditions(uint32_t /*mask*/) { return nullptr; }
    // The player's entry voices for a voice byte.
    virtual driver::node_ptr speak_voices(int32_t /*unit*/, uint8_t /*voice*/) { return nullptr; }
    // The MP gauge showing an MP, and the command that carries the panel's MP on to a value.
    virtual driver::node_ptr mp_gauge(int32_t /*mp*/) { return nullptr; }
    virtual driver::node_ptr mp_value(int32_t /*value*/) { return nullptr; }
    // The valet panel's life setting and the panels' refresh.
    virtual driver::node_ptr set_valet_hp(int32_t /*value*/, bool /*on*/) { return nullptr; }
    virtual driver::node_ptr refresh_panels() { return nullptr; }
};

// Makes the link of a new battle: the game's HUD link, unless a test installed a maker of its own (a
// recording link) that answers.
using presentation_maker_t = std::function<std::shared_ptr<presentation_link_t>(system_t&)>;
void set_presentation_maker_for_testing(presentation_maker_t maker);
std::shared_ptr<presentation_link_t> make_presentation_link(system_t& battle);

} // namespace quillon::battle
