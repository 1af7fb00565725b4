// The battle's presentation link in the game: each question the battle asks beyond the handle's own commands
// becomes a command of the real HUD (the cockpit's panels and overlays) or an update of the stage (the actor
// list, the auras' catch-up, the markers).
#pragma once

#include "battle/state/btPresentationLink.h"

#include <memory>

namespace quillon::battle {

namespace unit {
class unit_t;
class enemy_unit_t;
} // namespace unit

class hud_link_t : public presentation_link_t {
  public:
    explicit hud_link_t(system_t& battle) : battle_(&battle) {}

    void rebuild_markers(const std::set<int32_t>& ids) override;
    void append_actor_view(int32_t object_id, std::shared_ptr<void> view) override;
    void advance_animations(double dt) override;

    driver::node_ptr miasma(int32_t level, bool continuing) override;
    driver::node_ptr player_panel(int32_t unit, int32_t mp_shown, int32_t floor_level) override;
    driver::node_ptr alert(bool on) override;
    driver::node_ptr anacoustic(bool on) override;
    driver::node_ptr conditions(uint32_t mask) override;
    driver::node_ptr speak_voices(int32_t unit, uint8_t voice) override;
    driver::node_ptr mp_gauge(int32_t mp) override;
    driver::node_ptr mp_value(int32_t value) override;
    driver::node_ptr set_valet_hp(int32_t value, bool on) override;
    driver::node_ptr refresh_panels() override;

  private:
    // The battle owns its link, so it outlives every call.
    system_t* battle_;
};

// The unit's actor shown again while the token lives (a divided unit's actor until its erase), pushed into
// the battle's second container.
void show_unit_actor_again(system_t& battle, const unit::unit_t& unit, std::weak_ptr<const void> token);
// The enemy's footer from its stored life, linked after `after` (nothing without either).
void refresh_enemy_footer(system_t& battle, unit::enemy_unit_t* enemy, const driver::node_ptr& after);

// Installs the battle's presenter the rules call up to: a divided unit's going.
void install_battle_presenters();

} // namespace quillon::battle
