// The player's status drawers of the cockpit: the character panel (face, level, HP gauge and numbers) at
// the top left, the MP pips beside it with their flash, and the TP number at the top right. The valet
// panels share the character panel's HP rules.
#pragma once

#include "battle/interface/hud/widgets_drawer.h"
#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"
#include "ui/widget/solid_box.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::Interface {

// Where a status panel puts its level, HP numbers and gauge.
struct hp_layout_t {
    int32_t level_glyphs;
    int32_t level_label;
    D3DXVECTOR2 level_number_at;
    D3DXVECTOR2 level_label_at;
    int32_t current_glyphs;
    int32_t maximum_glyphs;
    D3DXVECTOR2 numbers_at;
    widget::frect_t gauge;
    D3DCOLOR normal_colour;
    D3DCOLOR pinch_colour;
};
extern const hp_layout_t pc_layout;
extern const hp_layout_t valet_layout;

// The HP state both panels keep: the target, the displayed value and the maximum (at least 1).
struct hp_state_t {
    gauge_value_t value;
    int32_t maximum = 1;

    // Clamps and stores; true when the target or the maximum changed.
    bool set(double hp, double maximum, bool jump);
    // The pinch colour while the displayed ratio is below btConfig 26, else the normal colour.
    D3DCOLOR colour(const hp_layout_t& layout) const;
};

// The gauge rectangle grown by one screen pixel on every side, in layout units.
widget::frect_t frame_rect(const widget::frect_t& gauge);
// The face picture of a unit ("battle\ch%03d" of its "btActor" row), or none.
std::shared_ptr<widget::image_box_t> load_face(int32_t unit);

class pc_drawer_t : public movable_widgets_drawer_t, public base_hp_drawer_t {
  public:
    pc_drawer_t(const std::shared_ptr<pc_drawer_t>& self, core::core_t* core, int32_t unit, int32_t level,
                double hp, double maximum, bool shown);

    bool set_hp(double hp, double maximum, bool jump);
    void update_loss() override;
    D3DCOLOR hp_colour() const { return hp.colour(pc_layout); }
    void attach_face();
    void show_level();
    void advance(const inputter::state_t& step) override;

    std::shared_ptr<widget::image_box_t> background;
    std::shared_ptr<widget_group_t> face_group;
    std::shared_ptr<widget::image_box_t> face;
    int32_t unit;
    std::shared_ptr<widget::image_box_t> level_label;
    std::shared_ptr<widget::image_text_t> level_number;
    int32_t level;
    std::shared_ptr<widget::solid_box_t> frame;
    std::shared_ptr<widget::image_text_t> maximum_text;
    std::shared_ptr<widget::solid_gauge_t> gauge;
    std::shared_ptr<widget::image_text_t> current_text;
    hp_state_t hp;
};

class mp_drawer_t : public widgets_drawer_t, public has_update_loss_t, public advancer::node_t {
  public:
    mp_drawer_t(const std::shared_ptr<mp_drawer_t>& self, core::core_t* core, int32_t value, int32_t maximum,
                bool shown);

    // Stores the value and maximum, animates the number, and rebuilds the pips when either changed.
    void set_mp(int32_t value, int32_t maximum, bool jump);
    void rebuild_pips();
    void update_loss() override;
    void advance(const inputter::state_t& step) override;
    // The flash of a pip: it grows and fades in 0.75 s.
    void mp_flash(int32_t index, core::core_t& core);
    // Where pip `index` of the flash sits.
    static D3DXVECTOR2 flash_position(int32_t index);

    std::shared_ptr<widget::image_box_t> background;
    std::vector<std::shared_ptr<widget::image_box_t>> pips;
    int32_t value = 0;
    int32_t maximum = 0;
    std::shared_ptr<widget::image_text_t> number;
    gauge_value_t shown_value;
};

class tp_drawer_t : public widgets_drawer_t, public advancer::node_t, public has_update_loss_t {
  public:
    tp_drawer_t(const std::shared_ptr<tp_drawer_t>& self, core::core_t* core, int32_t value, int32_t maximum,
                bool shown);

    // Animates the number; a change of value refreshes the loss.
    void set_tp(int32_t value);
    void update_loss() override;
    void advance(const inputter::state_t& step) override;

    std::shared_ptr<widget::image_box_t> background;
    std::shared_ptr<widget::image_text_t> number;
    gauge_value_t shown_value;
};

} // namespace quillon::Interface
