// Timed keep-alives: holders that keep objects alive for some seconds of running scene time (unsell_t) or
// until a watched object has gone (watcher_1_t), registered with a scene core, leaving it once released.
#pragma once

#include "scene/core.h"

#include <memory>
#include <vector>

namespace quillon::general {

namespace detail {

class base_holder_t : public advancer::node_t, public suicider::node_t {
  protected:
    // Registers the holder with the core's advance list and owner list.
    template <class T>
    base_holder_t(core::core_t& core, const std::shared_ptr<T>& self) : advancer::node_t(0) {
        core.advancers->weak_list_push_pruned(self);
        core.owned->adopt(self);
    }
};

class holder_t : public base_holder_t, public std::vector<std::shared_ptr<void>> {
  protected:
    template <class T>
    holder_t(core::core_t& core, const std::shared_ptr<T>& self, const std::shared_ptr<void>& resource)
        : base_holder_t(core, self) {
        reserve(1);
        push_back(resource);
    }
    // Lets every resource go (first to last) and leaves the core.
    void release_and_leave();
};

} // namespace detail

// Releases its resource after `seconds` of running scene time.
class unsell_t : public detail::holder_t {
  public:
    unsell_t(const std::shared_ptr<unsell_t>& self, core::core_t& core, const double& seconds,
             const std::shared_ptr<void>& resource);
    void advance(const inputter::state_t& state) override;

    double seconds;
};

// Releases its resource once the watched object has gone (at once for an empty pointer).
class watcher_1_t : public detail::holder_t {
  public:
    watcher_1_t(const std::shared_ptr<watcher_1_t>& self, core::core_t& core,
                const std::weak_ptr<void>& watched, const std::shared_ptr<void>& resource);
    ~watcher_1_t() override;
    void advance(const inputter::state_t& state) override;

    std::weak_ptr<void> watched;
};

} // namespace quillon::general
