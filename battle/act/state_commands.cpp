#include "battle/act/state_commands.h"

#include "app/SoundCache.h"
#include "battle/act/trace_args.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/interface_t.h"

#include <utility>

namespace quillon::battle::act::cmd {

namespace {

// A command the handle does not offer yet: it does nothing when it runs.
driver::node_ptr nothing(const interface_t& iface) {
    return iface.callback(std::function<void()>());
}

trace_args_t args() {
    return trace_args_t();
}

bool listening() {
    return trace_hook() != nullptr;
}

} // namespace

#define STATE_COMMANDS_TRACE_ARGS(...) (listening() ? args() __VA_ARGS__ : args())

driver::node_ptr wait_adv(const interface_t& iface) {
    return traced("wait_adv", args(), iface.wait_adv());
}

driver::node_ptr request_adv(const interface_t& iface, const char* label, std::function<void()> first) {
    return traced("request_adv", STATE_COMMANDS_TRACE_ARGS((label)),
                  iface.request_adv_command(label, std::move(first), std::function<void()>()));
}

driver::node_ptr discard_objects(const interface_t& iface, std::vector<std::shared_ptr<void>> objects) {
    const size_t n = objects.size();
    return traced("discard_objects", STATE_COMMANDS_TRACE_ARGS(.count(n)),
                  iface.discard_objects(std::move(objects)));
}

driver::node_ptr scope(const interface_t& iface, int32_t kind, std::weak_ptr<void> holder, bool visible) {
    // The sight starts at once when it is to start visible.
    const bool live = !holder.expired();
    return traced("scope", STATE_COMMANDS_TRACE_ARGS((kind).held(live)(visible)),
                  iface.scope(kind, std::move(holder), visible));
}

driver::node_ptr show_alert(const interface_t& iface, bool on) {
    return traced("show_alert", STATE_COMMANDS_TRACE_ARGS((on)), iface.show_alert(on));
}

driver::node_ptr show_anacoustic(const interface_t& iface, bool on) {
    return traced("show_anacoustic", STATE_COMMANDS_TRACE_ARGS((on)), iface.show_anacoustic(on));
}

driver::node_ptr show_loss(const interface_t& iface, bool on, bool jump) {
    return traced("show_loss", STATE_COMMANDS_TRACE_ARGS((on)(jump)), iface.show_loss(on, jump));
}

driver::node_ptr update_markers(const interface_t& iface, uint32_t value) {
    return traced("update_markers", STATE_COMMANDS_TRACE_ARGS((value)), iface.update_markers(value));
}

driver::node_ptr touch_radar(const interface_t& iface, std::vector<int32_t> cells) {
    const size_t n = cells.size();
    return traced("touch_radar", STATE_COMMANDS_TRACE_ARGS(.count(n)), iface.touch_radar(std::move(cells)));
}

driver::node_ptr the_world(const interface_t& iface,
                           std::function<void(std::shared_ptr<const void>)> receiver) {
    return traced("the_world", args(), iface.the_world(std::move(receiver)));
}

driver::node_ptr set_pc_hp(const interface_t& iface, double hp, double max, bool jump) {
    return traced("set_pc_hp", STATE_COMMANDS_TRACE_ARGS((hp)(max)(jump)), iface.set_pc_hp(hp, max, jump));
}

driver::node_ptr set_pc_mp(const interface_t& iface, int32_t mp, int32_t max) {
    return traced("set_pc_mp", STATE_COMMANDS_TRACE_ARGS((mp)(max)), iface.set_pc_mp(mp, max));
}

driver::node_ptr set_pc_level(const interface_t& iface, int32_t level) {
    return traced("set_pc_level", STATE_COMMANDS_TRACE_ARGS((level)), iface.set_pc_level(level));
}

driver::node_ptr set_valet_hp(const interface_t& iface, int32_t unit, double hp, double max) {
    return traced("set_valet_hp", STATE_COMMANDS_TRACE_ARGS((unit)(hp)(max)),
                  iface.set_valet_hp_by_unit(unit, hp, max));
}

driver::node_ptr set_valet_level(const interface_t& iface, int32_t unit, int32_t level) {
    return traced("set_valet_level", STATE_COMMANDS_TRACE_ARGS((unit)(level)),
                  iface.set_valet_level_by_unit(unit, level));
}

driver::node_ptr set_tp(const interface_t& iface, int32_t tp, int32_t max, int32_t unit, bool flag) {
    return traced("set_tp", STATE_COMMANDS_TRACE_ARGS((tp)(max)(unit)(flag)),
                  iface.set_tp(tp, max, unit, flag));
}

driver::node_ptr set_dp(const interface_t& iface, int32_t dp, bool flag) {
    return traced("set_dp", STATE_COMMANDS_TRACE_ARGS((dp)(flag)), iface.set_dp(dp, flag));
}

driver::node_ptr add_valet_cockpit(const interface_t& iface, int32_t key, int32_t unit, int32_t level,
                                   double hp, double max, valet_order_t order) {
    return traced("add_valet_cockpit",
                  STATE_COMMANDS_TRACE_ARGS((key)(unit)(level)(hp)(max)(order.key)(order.flag)),
                  iface.add_valet_cockpit(key, unit, level, hp, max, order.key, order.flag));
}

driver::node_ptr log_ex(const interface_t& iface, std::shared_ptr<const uint8_t> mute, uint64_t serial,
                        const basic_string_t<char16_t>& text, std::weak_ptr<const void> owner) {
    return traced("log", STATE_COMMANDS_TRACE_ARGS((serial)(text.c_str())),
                  iface.log_ex(std::move(mute), serial, text, std::move(owner)));
}

driver::node_ptr log(const interface_t& iface, uint64_t serial, const basic_string_t<char16_t>& text) {
    return traced("log", STATE_COMMANDS_TRACE_ARGS((serial)(text.c_str())), iface.log(serial, text));
}

driver::node_ptr pop_any(const interface_t& iface, int32_t row, grid_point cell, int32_t preset,
                         int32_t effect_unit) {
    return traced("pop_any", STATE_COMMANDS_TRACE_ARGS((row)(cell)(preset)(effect_unit)),
                  iface.pop_any(row, cell, preset, effect_unit));
}

// The act orders' visibility requests on the actor's fader: the two flags are the instant switches of the
// request and of its return, the style or value its priority and a hide's double its target opacity.
driver::node_ptr hide(const interface_t& iface, int32_t unit, std::weak_ptr<const void> holder, bool option_a,
                      bool option_b, int32_t value, double duration) {
    const bool live = !holder.expired();
    return traced("hide", STATE_COMMANDS_TRACE_ARGS((unit).held(live)(option_a)(option_b)(value)(duration)),
                  iface.hide(unit, std::move(holder), option_a, option_b, value, duration));
}

driver::node_ptr fader_hold(const interface_t& iface, int32_t unit, std::weak_ptr<const void> holder,
                            bool option_a, bool option_b, int32_t value) {
    const bool live = !holder.expired();
    return traced("fader_hold", STATE_COMMANDS_TRACE_ARGS((unit).held(live)(option_a)(option_b)(value)),
                  iface.show(unit, std::move(holder), option_a, option_b, value));
}

driver::node_ptr hide_actor(const interface_t& iface, int32_t unit, std::weak_ptr<const void> holder,
                            bool first, bool second, int32_t style, double seconds) {
    const bool live = !holder.expired();
    return traced("hide_actor", STATE_COMMANDS_TRACE_ARGS((unit).held(live)(first)(second)(style)(seconds)),
                  iface.hide(unit, std::move(holder), first, second, style, seconds));
}

driver::node_ptr show_actor(const interface_t& iface, int32_t unit, std::weak_ptr<const void> holder,
                            bool first, bool second, int32_t style) {
    const bool live = !holder.expired();
    return traced("show_actor", STATE_COMMANDS_TRACE_ARGS((unit).held(live)(first)(second)(style)),
                  iface.show(unit, std::move(holder), first, second, style));
}

driver::node_ptr marker(const interface_t& iface, marker_record_t record) {
    const size_t n = record ? record->size() : 0;
    if (!record)
        record = std::make_shared<const std::set<int32_t>>();
    return traced("marker", STATE_COMMANDS_TRACE_ARGS(.count(n)), iface.marker(std::move(record)));
}

driver::node_ptr marker_blind(const interface_t& iface, bool blind) {
    return traced("marker_blind", STATE_COMMANDS_TRACE_ARGS((blind)), iface.marker_blind(blind));
}

driver::node_ptr update_marker(const interface_t& iface, int32_t mode, marker_record_t record) {
    const size_t n = record ? record->size() : 0;
    return traced("update_marker", STATE_COMMANDS_TRACE_ARGS((mode).count(n)),
                  iface.update_marker(mode != 0));
}

driver::node_ptr reset_marker(const interface_t& iface, marker_record_t record) {
    const size_t n = record ? record->size() : 0;
    if (!record)
        record = std::make_shared<const std::set<int32_t>>();
    return traced("reset_marker", STATE_COMMANDS_TRACE_ARGS(.count(n)),
                  iface.reset_markers(std::move(record)));
}

driver::node_ptr hide_marker(const interface_t& iface, int32_t unit, std::weak_ptr<void> handle) {
    return traced("hide_marker", STATE_COMMANDS_TRACE_ARGS((unit)),
                  iface.hide_marker(unit, std::move(handle)));
}

driver::node_ptr begin_hug(const interface_t& iface, int32_t unit, int32_t partner, bool flag) {
    return traced("begin_hug", STATE_COMMANDS_TRACE_ARGS((unit)(partner)(flag)),
                  iface.begin_hug(unit, partner, flag));
}

driver::node_ptr end_hug(const interface_t& iface, int32_t unit) {
    return traced("end_hug", STATE_COMMANDS_TRACE_ARGS((unit)), iface.end_hug(unit));
}

driver::node_ptr speak_lines(const interface_t& iface, int32_t unit, voice_list_t lines) {
    const size_t n = lines ? lines->size() : 0;
    return traced("speak_lines", STATE_COMMANDS_TRACE_ARGS((unit).count(n)),
                  lines ? iface.speak_voices(*lines) : nothing(iface));
}

driver::node_ptr speak_voices(const interface_t& iface, std::vector<sound::voice_t> voices) {
    trace_args_t a;
    if (listening())
        for (const sound::voice_t& v : voices)
            a(int32_t(v.id))(int32_t(v.sub))(v.kind);
    return traced("speak_voices", a, iface.speak_voices(std::move(voices)));
}

driver::node_ptr set_passive(const interface_t& iface, int32_t unit, int32_t passive, bool a, bool b) {
    return traced("set_passive", STATE_COMMANDS_TRACE_ARGS((unit)(passive)(a)(b)),
                  iface.set_passive(unit, passive, a, b));
}

driver::node_ptr actor_condition(const interface_t& iface, int32_t unit, std::vector<int32_t> conditions,
                                 std::vector<aura_value_t> changes) {
    std::vector<Interface::aura_spec_t> auras;
    for (const aura_value_t& c : changes)
        auras.push_back({c.kind, c.scale, c.size});
    const trace_args_t a = STATE_COMMANDS_TRACE_ARGS((unit).count(conditions.size()).count(changes.size()));
    return traced("actor_condition", a, iface.actor_condition(unit, std::move(conditions), std::move(auras)));
}

driver::node_ptr change_aura(const interface_t& iface, int32_t unit, aura_value_t aura, bool on) {
    return traced("change_aura", STATE_COMMANDS_TRACE_ARGS((unit)(aura.kind)(on)),
                  iface.change_aura(unit, {aura.kind, aura.scale, aura.size}, on));
}

driver::node_ptr change_face(const interface_t& iface, int32_t unit, int32_t face) {
    return traced("change_face", STATE_COMMANDS_TRACE_ARGS((unit)(face)), iface.change_face(unit, face));
}

driver::node_ptr ignite(const interface_t& iface, int32_t unit, bool on) {
    return traced("ignite", STATE_COMMANDS_TRACE_ARGS((unit)(on)), iface.ignite(unit, on, false));
}

driver::node_ptr modify_actor(const interface_t& iface, int32_t unit, const appearance_t& look) {
    Interface::actor_modification_t record;
    record.race = look.race;
    record.scale = look.scale;
    record.alpha = look.alpha;
    record.marker_kind = look.marker_kind;
    return traced("modify_actor",
                  STATE_COMMANDS_TRACE_ARGS(
                      (unit)(look.race)(double(look.scale))(double(look.alpha))(look.flag)(look.marker_kind)),
                  iface.modify_actor(unit, record));
}

driver::node_ptr footer_hp(const interface_t& iface, int32_t unit, double hp, double max, int32_t flag) {
    return traced("footer_hp", STATE_COMMANDS_TRACE_ARGS((unit)(hp)(max)(flag)),
                  iface.footer_hp(unit, flag, hp, max));
}

driver::node_ptr pop_number(const interface_t& iface, const grid_rect& area, int32_t unit, double value,
                            bool flag) {
    return traced("pop_number", STATE_COMMANDS_TRACE_ARGS((area)(unit)(value)(flag)),
                  iface.popup_damage(area, unit, value, flag));
}

driver::node_ptr pop_damage(const interface_t& iface, const grid_rect& area, const grid_rect& second,
                            int32_t unit, double value, bool flag) {
    // The number shows over the second area.
    return traced("pop_damage", STATE_COMMANDS_TRACE_ARGS((area)(second)(unit)(value)(flag)),
                  iface.popup_damage(second, unit, value, flag));
}

driver::node_ptr pop_levelup(const interface_t& iface, const grid_rect& area, int32_t unit, bool sound) {
    return traced("pop_levelup", STATE_COMMANDS_TRACE_ARGS((area)(unit)(sound)),
                  iface.popup_level_up(area, unit, sound));
}

driver::node_ptr set_actor_height(const interface_t& iface, int32_t unit, float height) {
    return traced("set_actor_height", STATE_COMMANDS_TRACE_ARGS((unit)(double(height))),
                  iface.set_actor_height(unit, height));
}

driver::node_ptr place_actor_on(const interface_t& iface, int32_t unit, grid_point cell, float height) {
    return traced("place_actor_on", STATE_COMMANDS_TRACE_ARGS((unit)(cell)(double(height))),
                  iface.place_actor_on(unit, cell, height));
}

driver::node_ptr erase_actor(const interface_t& iface, int32_t unit) {
    return traced("erase_actor", STATE_COMMANDS_TRACE_ARGS((unit)), iface.erase_actor(unit));
}

driver::node_ptr dead(const interface_t& iface, int32_t unit, bool instant) {
    return traced("dead", STATE_COMMANDS_TRACE_ARGS((unit)(instant)), iface.dead(unit, instant));
}

bool has_active_modifier(const interface_t& iface, int32_t unit) {
    return iface.has_active_modifier(unit);
}

driver::node_ptr dust(const interface_t& iface, int32_t unit, int32_t rounds) {
    return traced("dust", STATE_COMMANDS_TRACE_ARGS((unit)(rounds)), iface.vanish_puff(unit, rounds));
}

driver::node_ptr dynamic(const interface_t& iface, int32_t unit, int32_t argument, int32_t facing1,
                         int32_t facing2, int32_t partner, int32_t partner_argument, double duration,
                         float height) {
    // The merge movement of the actor toward its partner, placed by the first unit's argument.
    return traced("dynamic",
                  STATE_COMMANDS_TRACE_ARGS((
                      unit)(argument)(facing1)(facing2)(partner)(partner_argument)(duration)(double(height))),
                  iface.dynamic(unit, partner, uint32_t(argument), duration, height));
}

driver::node_ptr attach_to_actor(const interface_t& iface, int32_t unit, std::shared_ptr<const void> object) {
    const bool present = bool(object);
    return traced("attach_to_actor", STATE_COMMANDS_TRACE_ARGS((unit).held(present)),
                  iface.attach_to_actor(unit, std::move(object)));
}

driver::node_ptr blur(const interface_t& iface, int32_t unit, std::weak_ptr<const void> watched) {
    const bool live = !watched.expired();
    return traced("blur", STATE_COMMANDS_TRACE_ARGS((unit).held(live)), iface.blur(unit, std::move(watched)));
}

driver::node_ptr hiscale(const interface_t& iface, int32_t unit, std::weak_ptr<const void> watched,
                         float height, float scale) {
    const bool live = !watched.expired();
    return traced("hiscale", STATE_COMMANDS_TRACE_ARGS((unit).held(live)(double(height))(double(scale))),
                  iface.hiscale(unit, std::move(watched), height, scale));
}

driver::node_ptr fly(const interface_t& iface, int32_t unit, grid_point cell, double seconds) {
    return traced("fly", STATE_COMMANDS_TRACE_ARGS((unit)(cell)(seconds)), iface.fly(unit, cell, seconds));
}

driver::node_ptr unit_wait(const interface_t& iface, int32_t unit, std::weak_ptr<const void> watched) {
    const bool live = !watched.expired();
    return traced("unit_wait", STATE_COMMANDS_TRACE_ARGS((unit).held(live)),
                  iface.unit_wait(unit, std::move(watched)));
}

driver::node_ptr wait_odd(const interface_t& iface, std::weak_ptr<const void> watched) {
    const bool live = !watched.expired();
    return traced("wait_odd", STATE_COMMANDS_TRACE_ARGS(.held(live)), iface.wait_odd(watched));
}

driver::node_ptr reset_radar_pings(const interface_t& iface, int32_t kind) {
    return traced("reset_radar_pings", STATE_COMMANDS_TRACE_ARGS((kind)), iface.reset_radar_pings(kind));
}

driver::node_ptr popup_miss(const interface_t& iface, const grid_rect& area, int32_t unit, float extra) {
    return traced("popup_miss", STATE_COMMANDS_TRACE_ARGS((area)(unit)(double(extra))),
                  iface.popup_miss(area, unit, extra));
}

driver::node_ptr enter_unit_actor(const interface_t& iface, const driver::node_ptr& node, int32_t unit,
                                  const std::shared_ptr<void>& battle_unit) {
    return traced("enter_unit_actor", STATE_COMMANDS_TRACE_ARGS((unit)),
                  Interface::battle_link().enter_unit_actor(iface, node, battle_unit));
}

#undef STATE_COMMANDS_TRACE_ARGS

} // namespace quillon::battle::act::cmd
