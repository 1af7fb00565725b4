// The simple suborders of an action: each makes its commands after the side lane's node of the time it
// names (log lines, objects let go of, actors shown and hidden, markers, hugs, passives, conditions, auras,
// faces, radar touches, cockpit panels, overlays, the time stop, gauges and the action's cost).
#pragma once

#include "battle/act/order_t.h"
#include "battle/act/state_commands.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace quillon::battle::act {

// An anchored family's instance N: instance 0 with its anchor set to N.
#define ACT_ANCHORED_FAMILY(name)                                                                            \
    template <int N> class name : public name<0> {                                                           \
      public:                                                                                                \
        template <class... A> explicit name(A&&... a) : name<0>(std::forward<A>(a)...) { this->anchor = N; } \
    }

template <int N> class show_log_t;
// A log line; the mute byte silences it when it is not zero as the line would be added.
template <> class show_log_t<0> : public timing_suborder_t<0> {
  public:
    show_log_t(uint64_t serial = 0, basic_string_t<char16_t> text = {}, std::weak_ptr<const void> owner = {},
               std::shared_ptr<const uint8_t> mute = nullptr)
        : serial(serial), text(std::move(text)), owner(std::move(owner)), mute(std::move(mute)) {}
    void apply_at(interface_t& iface, const driver::node_ptr& node) override;

    uint64_t serial;
    basic_string_t<char16_t> text;
    std::weak_ptr<const void> owner;
    std::shared_ptr<const uint8_t> mute;
};
ACT_ANCHORED_FAMILY(show_log_t);

template <int N> class discard_object_t;
// Lets go of one object; the object moves into the command, so a second application lets go of nothing.
template <> class discard_object_t<0> : public timing_suborder_t<0> {
  public:
    explicit discard_object_t(std::shared_ptr<void> object = nullptr) : object(std::move(object)) {}
    void apply_at(interface_t& iface, const driver::node_ptr& node) override;

    std::shared_ptr<void> object;
};
ACT_ANCHORED_FAMILY(discard_object_t);

template <int N> class discard_objects_t;
template <> class discard_objects_t<0> : public timing_suborder_t<0> {
  public:
    explicit discard_objects_t(std::vector<std::shared_ptr<void>> objects = {})
        : objects(std::move(objects)) {}
    void apply_at(interface_t& iface, const driver::node_ptr& node) override;

    std::vector<std::shared_ptr<void>> objects;
};
ACT_ANCHORED_FAMILY(discard_objects_t);

// Shows or hides actors while their handles live; each live handle moves into its command once.
template <class E> class show_hide_so : public timing_suborder_t<0> {
  public:
    std::vector<E> entries;
    bool first = false;
    bool second = false;
    int32_t style = 0;
};

template <int N> class shows_so;
template <> class shows_so<0> : public show_hide_so<std::pair<UNIT_ID, std::weak_ptr<void>>> {
  public:
    shows_so() = default;
    void apply_at(interface_t& iface, const driver::node_ptr& node) override;
};
ACT_ANCHORED_FAMILY(shows_so);

template <int N> class hides_so;
template <> class hides_so<0> : public show_hide_so<std::tuple<UNIT_ID, double, std::weak_ptr<void>>> {
  public:
    hides_so() = default;
    void apply_at(interface_t& iface, const driver::node_ptr& node) override;
};
ACT_ANCHORED_FAMILY(hides_so);

#undef ACT_ANCHORED_FAMILY

// At anchor 4.
class scope_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    int32_t kind = 0;
    std::weak_ptr<void> holder;
    bool visible = false;
};

// At anchor 3 when early, else anchor 4.
class marker_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    marker_record_t record;
    bool early = false;
};

// At anchor 4.
class marker_blind_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    uint8_t blind = 0;
};

// At anchor 3, or the lane's start when that is negative.
class begin_hug_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    UNIT_ID unit = 0;
    UNIT_ID partner = 0;
    bool flag = false;
};

// At anchor 3: the actor on its cell, turned, and let go of its partner.
class end_hug_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    UNIT_ID unit = 0;
    stratum::grid_point cell{};
    int32_t direction = 0;
};

// At anchor 3.
class set_pasive_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    UNIT_ID unit = 0;
    int32_t passive = 0;
    bool flag_a = false;
    bool flag_b = false;
};

// At anchor 7 when final, else anchor 6 when middle, else anchor 4.
class actor_condition_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    UNIT_ID unit = 0;
    std::vector<int32_t> conditions;
    std::vector<aura_value_t> changes;
    bool final = false;
    bool middle = false;
};

// At anchor 4.
class change_aura_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    UNIT_ID unit = 0;
    aura_value_t aura;
    bool on = false;
};

// At anchor 6.
class change_face_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    UNIT_ID unit = 0;
    int32_t face = 0;
};

// At anchor 3; with a delay, that long after anchor 7.
class update_marker_t : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    bool all_first = false;
    uint32_t markers = 0;
    marker_record_t marker;
    double delay; // NaN: none
    update_marker_t();
};

// At anchor 3, or the lane's start when that is negative.
class update_detect_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    uint32_t markers = 0;
};

// At anchor 5, or the lane's start when that is negative.
class touch_ladar_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    std::vector<int32_t> cells;
};

// 0.1 s before anchor 3 (not before the lane's start), while the marker still exists.
class hide_marker_t : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    UNIT_ID unit = 0;
    std::weak_ptr<void> handle;
};

// A valet's cockpit panel at anchor 4.
class add_valet_cockpit_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    UNIT_ID unit = 0;
    int32_t level = 0;
    double hp = 0.0;
    double max_hp = 0.0;
    int32_t key = 0;
    valet_order_t order;
};

// The same panel as a state-changing order.
class add_valet_cockpit_t : public toppable_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    UNIT_ID valet = 0;
    int32_t level = 0;
    double hp = 0.0;
    double max_hp = 0.0;
    int32_t key = 0;
    valet_order_t order;
};

// At anchor 3.
class show_alert_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    bool on = false;
};

class show_anacoustic_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    bool on = false;
};

// Stops field time at anchor 6 for as long as the keeper holds the stop.
class the_world_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    std::shared_ptr<std::shared_ptr<const void>> keeper; // the holder slot that keeps the stop
};

class show_loss_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    bool on = false;
};

class show_dark_so : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    float level = 0.0f;
    int32_t key = 0;
};

// The DP at anchor 7.
class show_dp_t : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    int32_t dp = 0;
};

// A unit's TP at anchor 7.
class show_tp_t : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    UNIT_ID unit = 0;
    int32_t tp = 0;
    int32_t max_tp = 0;
    bool flag = false;
};

// What an action costs its user, at anchor 1; its voices 0.25 s after anchor 6.
class show_consumed_t : public suborder_t {
  public:
    static constexpr int32_t unchanged = INT32_MIN;
    show_consumed_t();
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    UNIT_ID unit = 0;
    double hp; // NaN: unchanged
    int32_t mp = unchanged;
    int32_t tp = unchanged;
    float dp; // NaN: unchanged
    double max_hp = 0.0;
    int32_t max_mp = 0;
    int32_t max_tp = 0;
    voice_list_t voices;
};

} // namespace quillon::battle::act
