// The valet panels of the cockpit: one small panel per valet in a column under the player's panel, kept
// sorted and compact by a relocation that runs at most once per step.
#pragma once

#include "battle/interface/hud/player_drawers.h"
#include "battle/interface/hud/widgets_drawer.h"
#include "scene/driver.h"

#include <cstdint>
#include <memory>

namespace quillon::Interface {

class cockpit_t;

// The order a caller gives a valet's panel: by key, panels with the flag after those without.
struct valet_order_t {
    int32_t key = -1;
    bool flag = false;
};

class vl_drawer_t : public movable_widgets_drawer_t, public base_hp_drawer_t {
  public:
    // Off screen until its first placement.
    vl_drawer_t(const std::shared_ptr<vl_drawer_t>& self, core::core_t* core, int32_t unit, int32_t level,
                double hp, double maximum, bool shown);

    bool set_hp(double hp, double maximum, bool jump) { return hp_state.set(hp, maximum, jump); }
    D3DCOLOR hp_colour() const { return hp_state.colour(valet_layout); }
    void refresh_face();
    void refresh_level(bool force);
    void refresh_hp(bool force);
    void update_loss() override { refresh_hp(false); }
    // Row 1 and below stand 26 units apart from y 78; a panel never placed slides in from the left.
    void place(int32_t row, bool jump);
    void advance(const inputter::state_t& step) override;

    std::shared_ptr<widget_group_t> background_group, face_group, level_group, hp_group, top_group;
    std::shared_ptr<widget::image_box_t> background, face, level_label;
    std::shared_ptr<widget::image_text_t> level_number;
    std::shared_ptr<widget::solid_box_t> frame;
    std::shared_ptr<widget::image_text_t> maximum_text, current_text;
    std::shared_ptr<widget::solid_gauge_t> gauge;
    int32_t unit_id;
    int32_t level;
    hp_state_t hp_state;
    bool shown = true;
    int32_t order_unit;
    valet_order_t order_key;
};

// Gathers the relocation requests of one step: it leaves at the core's next step (or when driven) and runs
// the relocation once as it goes.
class valet_relocater_t : public advancer::node_t,
                          public suicider::node_t,
                          public suicider::has_on_suicide,
                          public driver::has_on_drive_t {
  public:
    valet_relocater_t(const std::shared_ptr<valet_relocater_t>&, cockpit_t* cockpit, bool jump)
        : advancer::node_t(0), cockpit(cockpit), jump(jump) {}

    void advance(const inputter::state_t&) override { suicide(); }
    bool on_drive() override { return suicide(); }
    void on_suicide(bool released_by_owner) override;

    cockpit_t* cockpit;
    bool pending = true;
    bool jump;
};

} // namespace quillon::Interface
