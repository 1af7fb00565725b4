#include "battle/interface/commands.h"

#include "battle/interface/interface_t.h"
#include "battle/interface/step.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "scene/has_adv.h"
#include "scene/render_nodes.h"

namespace quillon::Interface {

void moment_command_t::on_start() {
    perform();
    finish();
}

void callback_t::perform() {
    if (action)
        action();
}

void sustained_command_t::on_start() {
    core::core_t* core = implement ? implement->core : nullptr;
    if (!core)
        return;
    const std::shared_ptr<sustained_command_t> self =
        std::static_pointer_cast<sustained_command_t>(shared_from_this());
    if (core->advancers)
        core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(self));
    if (auto* drawn = dynamic_cast<draw::node_t*>(this); drawn && core->drawers)
        core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(self, drawn));
    if (auto* rendered = dynamic_cast<render::node_t*>(this);
        rendered && implement->stage && implement->stage->impl)
        implement->stage->impl->renders.weak_list_push_pruned(
            std::shared_ptr<render::node_t>(self, rendered));
}

void sustained_command_t::on_finish() {
    core::core_t* core = implement ? implement->core : nullptr;
    if (!core)
        return;
    if (core->advancers)
        core->advancers->remove(static_cast<advancer::node_t*>(this));
    if (auto* drawn = dynamic_cast<draw::node_t*>(this); drawn && core->drawers)
        core->drawers->remove(drawn);
    if (auto* rendered = dynamic_cast<render::node_t*>(this);
        rendered && implement->stage && implement->stage->impl)
        implement->stage->impl->renders.remove(rendered);
}

void wait_time_t::advance(const inputter::state_t& step) {
    if (!(use_live_flag ? live(step) : forward(step)))
        return;
    remaining -= step_time(step);
    if (!(remaining > 0.0))
        finish();
}

void wait_watch_t::advance(const inputter::state_t& step) {
    if (live(step) && watched.expired())
        finish();
}

void waits_watch_t<void const>::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    while (!watched.empty() && watched.back().expired())
        watched.pop_back();
    if (watched.empty())
        finish();
}

void wait_adv_t::advance(const inputter::state_t& step) {
    if (!forward(step))
        return;
    core::has_adv_t* adv = implement ? implement->adv : nullptr;
    if (!adv || adv->request_queue().empty())
        finish();
}

} // namespace quillon::Interface
