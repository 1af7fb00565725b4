// The handle's one-shot commands on the presentation's actors and on one unit's actor: making and erasing
// actors, voices, markers, footers, auras, conditions, fades, hugs, visibility requests and the death fade.
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/actor/fader.h"
#include "battle/interface/actor/footer.h"
#include "battle/interface/actor/hug_t.h"
#include "battle/interface/actor/markers.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"

#include <cmath>

namespace quillon::Interface {

namespace {

template <class F> driver::node_ptr actor_callbacks_on_actor(implement_t* implement, int32_t unit, F&& f) {
    return std::make_shared<actor_callback_t>(implement, unit,
                                              std::function<void(actor_t&)>(std::forward<F>(f)));
}

} // namespace

// ---- the presentation as a whole ----

driver::node_ptr interface_t::add_actor(std::shared_ptr<const actor_init_t> init) const {
    implement_t* i = implement;
    return std::make_shared<callback_t>(i, [i, init = std::move(init)] { i->create_actor(init.get()); });
}

driver::node_ptr interface_t::erase_actor(int32_t unit) const {
    implement_t* i = implement;
    return std::make_shared<callback_t>(i, [i, unit] { i->remove_actor(unit); });
}

driver::node_ptr interface_t::marker(std::shared_ptr<const std::set<int32_t>> units) const {
    implement_t* i = implement;
    return std::make_shared<callback_t>(i, [i, units = std::move(units)] {
        for (const auto& [unit, actor] : i->actors) {
            if (!actor)
                continue;
            actor->marker_state.watched = units && units->count(actor->marker_state.unit) != 0;
            actor->marker_state.update(*i);
        }
    });
}

driver::node_ptr interface_t::reset_markers(std::shared_ptr<const std::set<int32_t>> units) const {
    implement_t* i = implement;
    return std::make_shared<callback_t>(i, [i, units = std::move(units)] {
        if (!units)
            return;
        for (const auto& [unit, actor] : i->actors)
            if (actor && units->count(unit))
                actor->marker_state.reset(*i);
    });
}

driver::node_ptr interface_t::update_marker(bool flag) const {
    implement_t* i = implement;
    return std::make_shared<callback_t>(i, [i, flag] { i->update_markers(flag); });
}

driver::node_ptr interface_t::marker_blind(bool flag) const {
    return std::make_shared<callback_t>(implement, [flag] { Interface::marker_blind = flag; });
}

driver::node_ptr interface_t::register_token(std::weak_ptr<void> token) const {
    implement_t* i = implement;
    return std::make_shared<callback_t>(i, [i, token = std::move(token)] { suppress_footer_hp(*i, token); });
}

driver::node_ptr interface_t::preload(std::vector<int32_t> races) const {
    implement_t* i = implement;
    return std::make_shared<callback_t>(i, [i, races = std::move(races)] { i->preload(races); });
}

driver::node_ptr interface_t::replace_puppet_part(int32_t unit, int32_t slot, int32_t row_id) const {
    implement_t* i = implement;
    return std::make_shared<callback_t>(i, [i, unit, slot, row_id] {
        const std::optional<actorinf_t> row = actor_row(row_id);
        std::shared_ptr<actor_t> a = row ? i->find_actor(unit) : nullptr;
        if (a && a->puppet)
            a->puppet->impl->attach_accessory(uint32_t(slot), actor_model_path(*row));
    });
}

// ---- one actor ----

driver::node_ptr interface_t::actor_condition(int32_t unit, std::vector<int32_t> marks,
                                              std::vector<aura_spec_t> auras) const {
    return actor_callbacks_on_actor(
        implement, unit,
        [marks = std::move(marks), auras = std::move(auras)](actor_t& a) { a.set_conditions(marks, auras); });
}

driver::node_ptr interface_t::footer(int32_t unit, basic_string_t<char16_t> text) const {
    return actor_callbacks_on_actor(implement, unit,
                                    [text = std::move(text)](actor_t& a) { a.set_footer_text(text); });
}

driver::node_ptr interface_t::footer_hp(int32_t unit, int32_t style, double hp, double max) const {
    return actor_callbacks_on_actor(implement, unit,
                                    [style, hp, max](actor_t& a) { a.set_footer_hp(style, hp, max); });
}

driver::node_ptr interface_t::footer_text(int32_t unit, basic_string_t<char16_t> text, int32_t style,
                                          double max, double hp) const {
    return actor_callbacks_on_actor(implement, unit, [text = std::move(text), style, max, hp](actor_t& a) {
        a.set_footer(text, style, max, hp);
    });
}

driver::node_ptr interface_t::time_alpha(int32_t unit, double target, double total, double fade_in,
                                         double fade_out) const {
    return actor_callbacks_on_actor(implement, unit,
                                    [=](actor_t& a) { a.time_alpha(target, total, fade_in, fade_out); });
}

driver::node_ptr interface_t::set_passive(int32_t unit, int32_t id, bool on, bool restart) const {
    return actor_callbacks_on_actor(implement, unit, [=](actor_t& a) { a.set_passive(id, on, restart); });
}

driver::node_ptr interface_t::change_aura(int32_t unit, aura_spec_t spec, bool on) const {
    implement_t* i = implement;
    return actor_callbacks_on_actor(i, unit, [i, spec, on](actor_t& a) { a.set_aura(i->core, spec, on); });
}

driver::node_ptr interface_t::ignite(int32_t unit, bool on, bool marker_switch) const {
    return actor_callbacks_on_actor(implement, unit,
                                    [on, marker_switch](actor_t& a) { a.ignite(on, marker_switch); });
}

driver::node_ptr interface_t::modify_actor(int32_t unit, const actor_modification_t& record) const {
    return actor_callbacks_on_actor(implement, unit, [record](actor_t& a) {
        a.change_appearance(record.race, record.scale, record.alpha, record.marker_kind);
    });
}

driver::node_ptr interface_t::scale(int32_t unit, float factor, double time) const {
    return actor_callbacks_on_actor(implement, unit, [factor, time](actor_t& a) {
        if (time > 0.0) {
            a.scale(factor, time);
        } else if (factor != a.base_scale || std::isnan(factor)) {
            a.base_scale = factor;
            a.refresh_scale();
        }
    });
}

driver::node_ptr interface_t::hide_marker(int32_t unit, std::weak_ptr<void> token) const {
    return actor_callbacks_on_actor(implement, unit,
                                    [token = std::move(token)](actor_t& a) { a.add_marker_token(token); });
}

driver::node_ptr interface_t::begin_hug(int32_t unit, int32_t holder, bool instant) const {
    implement_t* i = implement;
    return actor_callbacks_on_actor(i, unit, [i, holder, instant](actor_t& a) {
        if (std::shared_ptr<actor_t> h = i->find_actor(holder))
            a.begin_hug(h.get(), instant);
    });
}

driver::node_ptr interface_t::end_hug(int32_t unit) const {
    return actor_callbacks_on_actor(implement, unit, [](actor_t& a) {
        if (std::shared_ptr<actor_t::hug_t> h = a.hug.lock())
            h->end(false);
    });
}

driver::node_ptr interface_t::attach_partner(int32_t unit, int32_t holder) const {
    implement_t* i = implement;
    return actor_callbacks_on_actor(i, unit, [i, holder](actor_t& a) {
        if (std::shared_ptr<actor_t> h = i->find_actor(holder))
            a.attach_hug(h.get());
    });
}

driver::node_ptr interface_t::attach_token(int32_t unit, std::weak_ptr<void> token) const {
    return actor_callbacks_on_actor(implement, unit, [token = std::move(token)](actor_t& a) {
        if (token.expired())
            return;
        std::vector<std::weak_ptr<void>>& tokens = a.marker_state.radar_tokens;
        while (!tokens.empty() && tokens.back().expired())
            tokens.pop_back();
        tokens.push_back(token);
    });
}

// ---- visibility ----

void add_visibility_request(actor_t& a, visibility_request_t request) {
    if (request.owner.expired())
        return;
    if (!a.fader)
        a.fader = pre_shared::make_pre_shared<actor_t::fader_t>(a);
    const std::shared_ptr<actor_t::fader_t> fader = a.fader;
    fader->push(std::move(request));
}

driver::node_ptr interface_t::show_actor(int32_t unit, std::weak_ptr<const void> owner, timing_t timing,
                                         timing_t return_timing, int32_t priority) const {
    return actor_callbacks_on_actor(implement, unit, [=](actor_t& a) {
        add_visibility_request(a, {owner, priority, false, 1.0, timing, return_timing});
    });
}

driver::node_ptr interface_t::hide_actor(int32_t unit, std::weak_ptr<const void> owner, timing_t timing,
                                         timing_t return_timing, int32_t priority, double alpha) const {
    return actor_callbacks_on_actor(implement, unit, [=](actor_t& a) {
        add_visibility_request(a, {owner, priority, true, alpha, timing, return_timing});
    });
}

visibility_request_t act_visibility_request(std::weak_ptr<const void> owner, bool instant,
                                            bool return_instant, int32_t priority, bool hides, double alpha) {
    return {std::move(owner),
            priority,
            hides,
            hides ? alpha : 1.0,
            timing_t::flag(instant),
            timing_t::flag(return_instant)};
}

driver::node_ptr interface_t::show(int32_t unit, std::weak_ptr<const void> owner, bool instant,
                                   bool return_instant, int32_t priority) const {
    const visibility_request_t r =
        act_visibility_request(std::move(owner), instant, return_instant, priority, false, 1.0);
    return show_actor(unit, r.owner, r.timing, r.return_timing, r.priority);
}

driver::node_ptr interface_t::hide(int32_t unit, std::weak_ptr<const void> owner, bool instant,
                                   bool return_instant, int32_t priority, double alpha) const {
    const visibility_request_t r =
        act_visibility_request(std::move(owner), instant, return_instant, priority, true, alpha);
    return hide_actor(unit, r.owner, r.timing, r.return_timing, r.priority, r.target);
}

bool interface_t::has_active_modifier(int32_t unit) const {
    std::shared_ptr<actor_t> a = implement->find_actor(unit);
    return a && a->fader && a->fader->live_hide();
}

driver::node_ptr interface_t::dead(int32_t unit, bool instant) const {
    return std::make_shared<dead_t>(implement, unit, instant);
}

} // namespace quillon::Interface
