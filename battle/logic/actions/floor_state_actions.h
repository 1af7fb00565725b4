// Actions that start and end the floor-wide states: `dark_kfh_t` (kind 72) darkens the floor, `the_world_t`
// (kind 76) stops time, `loss_t` (kind 56) starts the loss; the alert (`alert_t` kind 31, `dealert_t` kind
// 52) and the silence (`anacoustic_t` kind 81, `deanacoustic_t` kind 82) share one design through a traits
// object. All work before the targets are computed; with the non-player rules of these kinds.
#pragma once

#include "battle/logic/effect_action.h"
#include "battle/state/battle_state.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::logic {

class dark_kfh_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

class the_world_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

// The harmful floor-wide states a floor trap may also set off.
class global_bad_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override = 0;

  protected:
    // A use set off by a trap whose floor-wide effects are off does nothing.
    bool trap_suppressed() const;
    // After a trap set the state off, the player comments on it.
    void trap_voice();
};

class loss_t : public global_bad_t {
  public:
    using global_bad_t::global_bad_t;
    bool before_compute(fighters_t& fighters) override;
};

// What differs between the alert and the silence.
class alert_like_traits_t {
  public:
    virtual ~alert_like_traits_t();
    virtual int32_t start_kind() const = 0;
    virtual int32_t end_kind() const = 0;
    virtual int32_t text_new() const = 0;
    virtual int32_t text_extended() const = 0;
    virtual int32_t text_ended() const = 0;
    virtual std::unique_ptr<condition_record_t::timed_t>& field(battle_state_t& battle) const = 0;
    // Appends the state's on or off suborder to the act action.
    virtual void show(act::action_t& action, bool on) const = 0;
};

class alert_traits_t : public alert_like_traits_t {
  public:
    int32_t start_kind() const override { return 31; }
    int32_t end_kind() const override { return 52; }
    int32_t text_new() const override { return 143; }
    int32_t text_extended() const override { return 142; }
    int32_t text_ended() const override { return 144; }
    std::unique_ptr<condition_record_t::timed_t>& field(battle_state_t& battle) const override;
    void show(act::action_t& action, bool on) const override;
    static const alert_traits_t instance;
};

class anacoustic_traits_t : public alert_like_traits_t {
  public:
    int32_t start_kind() const override { return 81; }
    int32_t end_kind() const override { return 82; }
    int32_t text_new() const override { return 258; }
    int32_t text_extended() const override { return 257; }
    int32_t text_ended() const override { return 259; }
    std::unique_ptr<condition_record_t::timed_t>& field(battle_state_t& battle) const override;
    void show(act::action_t& action, bool on) const override;
    static const anacoustic_traits_t instance;
};

class alert_like_t : public global_bad_t {
  public:
    alert_like_t(const alert_like_traits_t* traits, act::action_t* act, fighter_t* actor,
                 std::set<int32_t>* scratch, exec_request_t* request, const uint8_t* effect,
                 const uint8_t* weapon_effect)
        : global_bad_t(act, actor, scratch, request, effect, weapon_effect), traits(traits) {}
    bool before_compute(fighters_t& fighters) override;
    const alert_like_traits_t* traits;
};

class alert_t : public alert_like_t {
  public:
    alert_t(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch, exec_request_t* request,
            const uint8_t* effect, const uint8_t* weapon_effect)
        : alert_like_t(&alert_traits_t::instance, act, actor, scratch, request, effect, weapon_effect) {}
};

class anacoustic_t : public alert_like_t {
  public:
    anacoustic_t(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch, exec_request_t* request,
                 const uint8_t* effect, const uint8_t* weapon_effect)
        : alert_like_t(&anacoustic_traits_t::instance, act, actor, scratch, request, effect, weapon_effect) {}
    bool before_compute(fighters_t& fighters) override;
};

class dealert_like_t : public action_t, public has_global_before_compute_t {
  public:
    dealert_like_t(const alert_like_traits_t* traits, act::action_t* act, fighter_t* actor,
                   std::set<int32_t>* scratch, exec_request_t* request, const uint8_t* effect,
                   const uint8_t* weapon_effect)
        : action_t(act, actor, scratch, request, effect, weapon_effect), traits(traits) {}
    bool before_compute(fighters_t& fighters) override;
    const alert_like_traits_t* traits;
};

class dealert_t : public dealert_like_t {
  public:
    dealert_t(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch, exec_request_t* request,
              const uint8_t* effect, const uint8_t* weapon_effect)
        : dealert_like_t(&alert_traits_t::instance, act, actor, scratch, request, effect, weapon_effect) {}
};

class deanacoustic_t : public dealert_like_t {
  public:
    deanacoustic_t(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch, exec_request_t* request,
                   const uint8_t* effect, const uint8_t* weapon_effect)
        : dealert_like_t(&anacoustic_traits_t::instance, act, actor, scratch, request, effect,
                         weapon_effect) {}
    bool before_compute(fighters_t& fighters) override;
};

// The darkness level shown for a stored one on the battle's current floor: times the field row's factor
// (its real at byte 36) when the floor has a field whose factor is not 1.
float shown_darkness(const battle_state_t* battle, float level);

// Every unit's condition caches dropped and its condition icons refreshed inside the action (the shared
// field conditions are rebuilt first).
void refresh_actor_conditions(battle_state_t& battle, act::action_t& action);

// A hostile actor's floor-wide harm reaches the candidate: never from a friendly actor, nor on a protected or
// hostile candidate; a bit-0x02 hostile reaches anyone, others only an adjacent candidate.
bool is_global_bad_target(const unit::unit_t& actor, const unit::unit_t& candidate);

// The non-player rules (0 use on the candidate, 2 not).
int32_t test_loss_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                      int32_t flag);
int32_t test_alert_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                       int32_t flag);
int32_t test_anacoustic_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                            int32_t flag);
int32_t test_dealert_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                         int32_t flag);
int32_t test_deanacoustic_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                              int32_t flag);

} // namespace quillon::battle::logic
