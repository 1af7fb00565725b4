#include "scene/keep_alive.h"

namespace quillon::general {

void detail::holder_t::release_and_leave() {
    for (auto& resource : *this)
        resource.reset();
    clear();
    suicide(); // may destroy this holder
}

unsell_t::unsell_t(const std::shared_ptr<unsell_t>& self, core::core_t& core, const double& seconds,
                   const std::shared_ptr<void>& resource)
    : holder_t(core, self, resource), seconds(seconds) {}

void unsell_t::advance(const inputter::state_t& state) {
    if (!state.running)
        return;
    seconds -= state.running_dt;
    if (seconds > 0.0)
        return;
    release_and_leave();
}

watcher_1_t::watcher_1_t(const std::shared_ptr<watcher_1_t>& self, core::core_t& core,
                         const std::weak_ptr<void>& watched, const std::shared_ptr<void>& resource)
    : holder_t(core, self, resource), watched(watched) {}

watcher_1_t::~watcher_1_t() {
    watched.reset();
}

void watcher_1_t::advance(const inputter::state_t& state) {
    if (!state.running)
        return;
    if (!watched.expired())
        return;
    release_and_leave();
}

} // namespace quillon::general
