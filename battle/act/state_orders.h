// The small state-changing orders of the battle logic: showing and hiding units, markers, footers, auras,
// faces, conditions and passives, log lines, overlays, one-shot effects, item pop-ups, objects discarded
// once the presentation has used them and the enemy phase's wait for the last action; the turn end; and
// the anchored item pop-up of an action.
#pragma once

#include "battle/act/order_t.h"
#include "battle/act/state_commands.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::battle::act {

// The answer of an order that runs beside its unit's chain: the node it was linked after (none when that is
// a container).
driver::node_ptr same_node(driver::has_push_t& after);
// `after`, or a wait of `delay` seconds chained after it when the delay is above 0 (`hold` keeps the wait).
driver::has_push_t& delayed(interface_t& iface, driver::has_push_t& after, double delay,
                            driver::node_ptr& hold);

// Links the last action's group node of this play and starts a new group for the next one.
class on_enemy_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
};

// The turn end: clears the lead move's diagonality when asked.
class turnend_t : public base_t {
  public:
    explicit turnend_t(bool reset_diagonal = false) : reset_diagonal(reset_diagonal) {}
    void apply(context_t& context) override;

    uint8_t unused = 0;
    bool reset_diagonal;
};

// Lets go of objects once the unit's chain has reached it.
class discard_t : public toppable_t {
  public:
    bool ready() override { return !objects.empty(); }
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    std::vector<std::shared_ptr<void>> objects;
};

class waited_discard_t : public discard_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    double delay = 0.0;
};

class scope_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    int32_t kind = 0;
    std::shared_ptr<void> holder;
    bool visible = false;
};

class hide_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    std::weak_ptr<const void> holder;
    double duration = 0.0;
    int32_t value = 0;
    bool option_a = false;
    bool option_b = false;
};

class show_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    std::weak_ptr<const void> holder;
    int32_t value = 0;
    bool option_a = false;
    bool option_b = false;
};

class hides_t : public toppable_t {
  public:
    struct entry_t {
        std::weak_ptr<const void> holder;
        double duration = 0.0;
        UNIT_ID unit = 0;
    };
    // Entries whose holder has gone are skipped.
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    std::vector<entry_t> entries;
    bool option_a = false;
};

class marker_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    marker_record_t cells;
};

class marker_blind_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    bool blind = false;
};

class upd_marker_t : public toppable_t {
  public:
    // With `all`, the single marker's update runs after the refresh of all markers.
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    bool all = false;
    int32_t marker_mode = 0;
    marker_record_t marker;
};

class end_hug_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    stratum::grid_point cell{};
    int32_t direction = 0;
};

class speak_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    UNIT_ID speaker = 0;
    voice_list_t lines;
};

class show_alert_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    bool on = false;
};

class show_anacoustic_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    bool on = false;
};

// The music the time stop silenced plays again.
class restore_the_world_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
};

class show_loss_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    bool on = false;
};

class show_dark_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    float level = 0.0f;
    int32_t key = 0;
};

class change_tp_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    int32_t tp = 0;
    int32_t max_tp = 0;
    bool flag = false;
};

class change_dp_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    int32_t dp = 0;
};

// A valet's turn change: the battle keeps its data; it presents nothing.
class change_valet_turn_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    UNIT_ID valet = 0;
    int32_t turn = 0;
};

class flash_unit_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
};

class set_passive_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    int32_t passive = 0;
    bool flag_a = false;
    bool flag_b = false;
};

class actor_condition_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    std::vector<int32_t> conditions;
    std::vector<aura_value_t> changes;
};

class change_aura_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    aura_value_t aura;
    bool on = false;
};

class change_face_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    int32_t face = 0;
};

// A log line, `delay` seconds after the unit's chain reaches it; the mute byte silences it.
class log_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    uint64_t serial = 0;
    basic_string_t<char16_t> text;
    std::shared_ptr<const uint8_t> mute;
    double delay = 0.0;
};

// A one-shot singly effect, `delay` seconds after the unit's chain reaches it.
class singly_od : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    int32_t singly_id = 0;
    stratum::grid_rect source_area{};
    UNIT_ID target_unit = 0;
    stratum::grid_rect target_area{};
    double delay = 0.0;
};

class footer_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    basic_string_t<char16_t> footer;
};

// The mirror effect on a unit; it also detaches the play from the busy units so far.
class mirror_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    stratum::grid_rect area{};
};

class se_speak_t : public toppable_t, public has_target_t {
  public:
    // With neither a sound nor voices it makes nothing.
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    basic_string_t<char> sound;
    std::vector<sound::voice_t> voices;
};

// An item's picture popping over a cell (a burnt one briefly, at a fixed size).
class pop_item_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    int32_t item = 0;
    stratum::grid_point cell{};
    bool burnt = false;
};

template <int N> class burn_item_t;

// The item pop-up at a timing anchor of an action.
template <> class burn_item_t<0> : public timing_suborder_t<0> {
  public:
    burn_item_t(int32_t burnt = 0, stratum::grid_point cell = {}, int32_t item = 0)
        : burnt(burnt), cell(cell), item(item) {}
    void apply_at(interface_t& iface, const driver::node_ptr& node) override;

    int32_t burnt;
    stratum::grid_point cell;
    int32_t item;
};

template <int N> class burn_item_t : public burn_item_t<0> {
  public:
    template <class... A> explicit burn_item_t(A&&... a) : burn_item_t<0>(std::forward<A>(a)...) {
        anchor = N;
    }
};

} // namespace quillon::battle::act
