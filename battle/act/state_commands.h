// The presentation commands of the act state orders and suborders (gauges, logs, pop-ups, markers, actor
// visibility, entry and exit, deaths and flights), each made through one function here and seen by the
// trace hook. Commands the handle does not offer yet answer with a command that does nothing.
#pragma once

#include "battle/act/commands.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillon::sound {
struct voice_t;
}

namespace quillon::battle::act {

// The marker record: the units whose radar markers are watched.
using marker_record_t = std::shared_ptr<const std::set<int32_t>>;
// Voice requests shared between an order and its command.
using voice_list_t = std::shared_ptr<std::vector<sound::voice_t>>;

// One aura of an actor: its kind, scale and size.
struct aura_value_t {
    int32_t kind = 0;
    float scale = 1.0f;
    float size = 1.0f;
};

// A new look of an actor: its race, scale, opacity, a flag kept with it and its marker kind (0: the kind
// it was made with).
struct appearance_t {
    int32_t race = 0;
    float scale = 1.0f;
    float alpha = 1.0f;
    bool flag = false;
    int32_t marker_kind = 0;
};

// The order record of a valet's cockpit panel.
struct valet_order_t {
    int32_t key = 0;
    bool flag = false;
};

namespace cmd {

// ---- waits and scenario requests ----
// Finishes once the scenario script has no request left.
driver::node_ptr wait_adv(const interface_t& iface);
// Queues the scenario label when it runs; `first` runs when the scenario host takes it.
driver::node_ptr request_adv(const interface_t& iface, const char* label, std::function<void()> first);

// ---- the battle as a whole ----
// Lets go of every object when it runs.
driver::node_ptr discard_objects(const interface_t& iface, std::vector<std::shared_ptr<void>> objects);
driver::node_ptr scope(const interface_t& iface, int32_t kind, std::weak_ptr<void> holder, bool visible);
driver::node_ptr show_alert(const interface_t& iface, bool on);
driver::node_ptr show_anacoustic(const interface_t& iface, bool on);
driver::node_ptr show_loss(const interface_t& iface, bool on, bool jump);
driver::node_ptr update_markers(const interface_t& iface, uint32_t value);
driver::node_ptr touch_radar(const interface_t& iface, std::vector<int32_t> cells);
// Stops field time while the holder handed to `receiver` lives.
driver::node_ptr the_world(const interface_t& iface,
                           std::function<void(std::shared_ptr<const void>)> receiver);

// ---- the cockpit ----
driver::node_ptr set_pc_hp(const interface_t& iface, double hp, double max, bool jump);
driver::node_ptr set_pc_mp(const interface_t& iface, int32_t mp, int32_t max);
driver::node_ptr set_pc_level(const interface_t& iface, int32_t level);
driver::node_ptr set_valet_hp(const interface_t& iface, int32_t unit, double hp, double max);
driver::node_ptr set_valet_level(const interface_t& iface, int32_t unit, int32_t level);
driver::node_ptr set_tp(const interface_t& iface, int32_t tp, int32_t max, int32_t unit, bool flag);
driver::node_ptr set_dp(const interface_t& iface, int32_t dp, bool flag);
driver::node_ptr add_valet_cockpit(const interface_t& iface, int32_t key, int32_t unit, int32_t level,
                                   double hp, double max, valet_order_t order);
// A log line; with `mute`, nothing when its byte is not zero as the command runs.
driver::node_ptr log_ex(const interface_t& iface, std::shared_ptr<const uint8_t> mute, uint64_t serial,
                        const basic_string_t<char16_t>& text, std::weak_ptr<const void> owner);
driver::node_ptr log(const interface_t& iface, uint64_t serial, const basic_string_t<char16_t>& text);
// A pop-up of a unit row's picture over a cell with a motion preset (effect unit 0: no effect).
driver::node_ptr pop_any(const interface_t& iface, int32_t row, grid_point cell, int32_t preset,
                         int32_t effect_unit);

// ---- actors ----
driver::node_ptr hide(const interface_t& iface, int32_t unit, std::weak_ptr<const void> holder, bool option_a,
                      bool option_b, int32_t value, double duration);
// The unit's fader entry shows the actor while the holder lives.
driver::node_ptr fader_hold(const interface_t& iface, int32_t unit, std::weak_ptr<const void> holder,
                            bool option_a, bool option_b, int32_t value);
driver::node_ptr hide_actor(const interface_t& iface, int32_t unit, std::weak_ptr<const void> holder,
                            bool first, bool second, int32_t style, double seconds);
driver::node_ptr show_actor(const interface_t& iface, int32_t unit, std::weak_ptr<const void> holder,
                            bool first, bool second, int32_t style);
driver::node_ptr marker(const interface_t& iface, marker_record_t record);
driver::node_ptr marker_blind(const interface_t& iface, bool blind);
driver::node_ptr update_marker(const interface_t& iface, int32_t mode, marker_record_t record);
driver::node_ptr reset_marker(const interface_t& iface, marker_record_t record);
driver::node_ptr hide_marker(const interface_t& iface, int32_t unit, std::weak_ptr<void> handle);
driver::node_ptr begin_hug(const interface_t& iface, int32_t unit, int32_t partner, bool flag);
driver::node_ptr end_hug(const interface_t& iface, int32_t unit);
driver::node_ptr speak_lines(const interface_t& iface, int32_t unit, voice_list_t lines);
driver::node_ptr speak_voices(const interface_t& iface, std::vector<sound::voice_t> voices);
driver::node_ptr set_passive(const interface_t& iface, int32_t unit, int32_t passive, bool a, bool b);
driver::node_ptr actor_condition(const interface_t& iface, int32_t unit, std::vector<int32_t> conditions,
                                 std::vector<aura_value_t> changes);
driver::node_ptr change_aura(const interface_t& iface, int32_t unit, aura_value_t aura, bool on);
driver::node_ptr change_face(const interface_t& iface, int32_t unit, int32_t face);
driver::node_ptr ignite(const interface_t& iface, int32_t unit, bool on);
driver::node_ptr modify_actor(const interface_t& iface, int32_t unit, const appearance_t& look);
// The footer's HP gauge.
driver::node_ptr footer_hp(const interface_t& iface, int32_t unit, double hp, double max, int32_t flag);
// The HP number over the area (the sign picks the picture), and the level-up sign.
driver::node_ptr pop_number(const interface_t& iface, const grid_rect& area, int32_t unit, double value,
                            bool flag);
driver::node_ptr pop_damage(const interface_t& iface, const grid_rect& area, const grid_rect& second,
                            int32_t unit, double value, bool flag);
driver::node_ptr pop_levelup(const interface_t& iface, const grid_rect& area, int32_t unit, bool sound);
driver::node_ptr set_actor_height(const interface_t& iface, int32_t unit, float height);
driver::node_ptr place_actor_on(const interface_t& iface, int32_t unit, grid_point cell, float height);
driver::node_ptr erase_actor(const interface_t& iface, int32_t unit);
// Fades the dead unit's actor out (at once with `instant`) and erases it.
driver::node_ptr dead(const interface_t& iface, int32_t unit, bool instant);
// A hide request in front of the unit's visibility requests (answered at once).
bool has_active_modifier(const interface_t& iface, int32_t unit);
// Rounds of dust puffs around the actor.
driver::node_ptr dust(const interface_t& iface, int32_t unit, int32_t rounds);
// The two-actor merge movement.
driver::node_ptr dynamic(const interface_t& iface, int32_t unit, int32_t argument, int32_t facing1,
                         int32_t facing2, int32_t partner, int32_t partner_argument, double duration,
                         float height);
driver::node_ptr attach_to_actor(const interface_t& iface, int32_t unit, std::shared_ptr<const void> object);
driver::node_ptr blur(const interface_t& iface, int32_t unit, std::weak_ptr<const void> watched);
driver::node_ptr hiscale(const interface_t& iface, int32_t unit, std::weak_ptr<const void> watched,
                         float height, float scale);
driver::node_ptr fly(const interface_t& iface, int32_t unit, grid_point cell, double seconds);
// Holds the unit's commands up while the watched object lives.
driver::node_ptr unit_wait(const interface_t& iface, int32_t unit, std::weak_ptr<const void> watched);
// Finishes once the watched object has gone (counted for every unit).
driver::node_ptr wait_odd(const interface_t& iface, std::weak_ptr<const void> watched);
// Actors of the radar kind ping again.
driver::node_ptr reset_radar_pings(const interface_t& iface, int32_t kind);
// The miss sign over the area, `extra` higher.
driver::node_ptr popup_miss(const interface_t& iface, const grid_rect& area, int32_t unit, float extra);
// The battle scene's command that makes the unit's actor, chained after `node` beside the chain (the
// battle unit is the link's own object); answers `node`.
driver::node_ptr enter_unit_actor(const interface_t& iface, const driver::node_ptr& node, int32_t unit,
                                  const std::shared_ptr<void>& battle_unit);

} // namespace cmd

} // namespace quillon::battle::act
