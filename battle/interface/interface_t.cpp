#include "battle/interface/interface_t.h"

#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/stage_light.h"
#include "scene/core.h"
#include "scene/driver.h"
#include "scene/has_3d.h"
#include "scene/has_adv.h"
#include "scene/suicider.h"

namespace quillon::Interface {

namespace {

// Calls a function once the main container drives nothing; it goes without calling once its ticket is
// dropped.
class drive_watch_t : public advancer::node_t, public suicider::node_t {
  public:
    drive_watch_t(implement_t* implement, std::function<void()> f, const std::shared_ptr<void>& ticket)
        : advancer::node_t(implement_t::priority_drive_watch), implement(implement), f(std::move(f)),
          ticket(ticket) {}
    void advance(const inputter::state_t&) override {
        if (ticket.expired()) {
            suicide();
            return;
        }
        if (!implement->driver->detail->empty())
            return;
        std::function<void()> call = std::move(f);
        f = nullptr;
        suicide(); // `this` may be gone from here on
        if (call)
            call();
    }

    implement_t* implement;
    std::function<void()> f;
    std::weak_ptr<void> ticket;
};

} // namespace

// ---- the implementation ----

implement_t::implement_t(const std::shared_ptr<implement_t>& self, core::has_3d_t& stage,
                         core::has_adv_t* adv, scene_record_t* record, interface_t* handle)
    : advancer::node_t(priority_self), core(stage.impl ? stage.impl->core : nullptr), stage(&stage), adv(adv),
      scene_record(record), handle(handle) {
    set_weak_this(self);
    if (core && core->advancers) {
        driver = std::make_shared<driver::container_t>(priority_main, *core->advancers);
        driver2 = std::make_shared<driver::container_t>(priority_side, *core->advancers);
        driver->index_joins(actor_join_keys);
        driver2->index_joins(actor_join_keys);
    }
    main_raw = driver.get();
    side_raw = driver2.get();
    cockpit = std::make_shared<cockpit_t>(this);
    cockpit_raw = cockpit.get();
    residua = std::make_shared<residua_t>();
    residua_raw = residua.get();
    if (stage.impl)
        default_lags = stage.impl->target_lags;
    if (core && core->advancers)
        core->advancers->weak_list_push_pruned(self);
}

implement_t::~implement_t() {
    puppet_cache.reset();
    time_stop_holder.reset();
    regard_holds.clear();
    regard.reset();
    scope_target.reset();
    actor_cache = {};
    actors.clear();
    departed.clear();
    marker_units.clear();
    residua.reset();
    cockpit.reset();
    driver2.reset();
    driver.reset();
}

void implement_t::advance(const inputter::state_t&) {
    update_regard();
}

std::shared_ptr<light_t> implement_t::light(const std::shared_ptr<void>& owner, const D3DLIGHT9& light,
                                            double fade_in, double fade_out) {
    auto record = std::make_shared<light_t>(stage, owner, light, fade_in, fade_out);
    if (!record->has_slot())
        return nullptr;
    return record;
}

// ---- the handle ----

void interface_t::make(interface_t& handle, core::has_3d_t& stage, core::has_adv_t* adv,
                       scene_record_t* record) {
    std::shared_ptr<implement_t> made = pre_shared::make_pre_shared<implement_t>(stage, adv, record, &handle);
    handle.owner = made;
    handle.implement = made.get();
    handle.core = made->core;
    handle.stage = &stage;
    handle.scene_record = record;
    handle.main_driver = made->main_raw;
    handle.side_driver = made->side_raw;
}

std::shared_ptr<driver::container_t> interface_t::driver() const {
    return implement->driver;
}

std::shared_ptr<driver::container_t> interface_t::driver2() const {
    return implement->driver2;
}

std::shared_ptr<void> interface_t::wait_drive(std::function<void()> f) const {
    auto ticket = std::make_shared<int32_t>(0);
    if (!implement->core || !implement->driver)
        return ticket;
    auto watcher = std::make_shared<drive_watch_t>(implement, std::move(f), ticket);
    implement->core->advancers->weak_list_push_pruned(watcher);
    implement->core->owned->adopt(watcher);
    return ticket;
}

driver::node_ptr interface_t::wait_time(double seconds) const {
    return std::make_shared<wait_time_t>(implement, seconds);
}

driver::node_ptr interface_t::wait_watch(const std::weak_ptr<const void>& watched) const {
    return std::make_shared<wait_watch_t>(implement, watched);
}

driver::node_ptr interface_t::wait_odd(const std::weak_ptr<const void>& watched) const {
    return std::make_shared<odd_t>(implement, watched);
}

driver::node_ptr interface_t::waits_watch(std::vector<std::weak_ptr<const void>> watched) const {
    return std::make_shared<waits_watch_t<void const>>(implement, std::move(watched));
}

driver::node_ptr interface_t::watch(const driver::node_ptr& node) const {
    return std::make_shared<wait_watch_t>(implement, std::weak_ptr<const void>(node));
}

driver::node_ptr interface_t::wait_adv() const {
    return std::make_shared<wait_adv_t>(implement);
}

void interface_t::request_adv(const std::string& label, std::function<void()> on_taken,
                              std::function<void()> on_return) const {
    if (!implement || !implement->adv)
        return;
    implement->adv->request_queue().push_back(
        core::adv_request_t{std::nullopt, label, std::move(on_taken), std::move(on_return)});
}

driver::node_ptr interface_t::side_mark(const driver::node_ptr& node) const {
    auto token = std::make_shared<int32_t>(0);
    node->push(callback(std::shared_ptr<void>(token)));
    std::weak_ptr<const void> watched = token;
    token.reset();
    return implement->driver2->push(wait_watch(watched));
}

driver::node_ptr interface_t::callback(std::function<void()> action) const {
    return std::make_shared<callback_t>(implement, std::move(action));
}

driver::node_ptr interface_t::callback(std::shared_ptr<void> holder) const {
    return std::make_shared<callback_t>(implement, [held = std::move(holder)]() mutable { held.reset(); });
}

driver::node_ptr interface_t::light(const std::shared_ptr<void>& owner, const D3DLIGHT9& light,
                                    double fade_in, double fade_out) const {
    implement_t* i = implement;
    return callback([i, owner, light, fade_in, fade_out] {
        std::shared_ptr<light_t> record = i->light(owner, light, fade_in, fade_out);
        if (!record || !i->core)
            return;
        i->core->advancers->weak_list_push_pruned(record);
        i->core->owned->adopt(record);
    });
}

} // namespace quillon::Interface
