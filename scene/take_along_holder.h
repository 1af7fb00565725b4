// Take-along holders: stacks of {watched token, payload} entries that keep a state in force while their
// tokens live, each owned by a driver of the scene core that prunes it every step and lets it go once it is
// empty.
#pragma once

#include "scene/core.h"

#include <memory>
#include <vector>

namespace quillon::core::TAKE_ALONG_HOLDER {

template <class T> class take_along_holder_t;

// The base: makes its driver on the core (which then owns the holder) and remembers it weakly.
template <> class take_along_holder_t<void> : public holder_i {
  public:
    // `self` is the holder's own pointer (the driver keeps it); without a core the holder has no driver.
    take_along_holder_t(const std::shared_ptr<holder_i>& self, core_t* core) {
        if (core && core->advancers && core->owned)
            driver = core->take_along(self);
    }
    // The driver still runs this holder (it leaves the core once the holder is empty).
    bool active() const {
        const std::shared_ptr<implement_t> d = driver.lock();
        return d && d->owner && d->check();
    }

    std::weak_ptr<implement_t> driver;
};

// Entries form a stack, the newest at the back. The scene core's slots `empty` and `update` are the holders'
// "is empty" and "prune": an entry whose token expired is dropped only once every newer entry has expired
// too, so its payload stays in force until then.
template <class T> class take_along_holder_t : public take_along_holder_t<void> {
  public:
    struct entry_t {
        std::weak_ptr<const void> token;
        T payload;
    };

    using take_along_holder_t<void>::take_along_holder_t;

    bool empty() override { return entries.empty(); }
    void update() override { prune(); }
    void prune() {
        while (!entries.empty() && entries.back().token.expired())
            entries.pop_back();
    }

    std::vector<entry_t> entries;
};

} // namespace quillon::core::TAKE_ALONG_HOLDER
