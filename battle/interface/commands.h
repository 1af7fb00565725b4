// The presentation's commands: nodes of the scene's command driver that a container starts when their turn
// comes. One-shot commands do their work when they start and finish at once; lasting commands join the
// scene's lists while they run and finish from their advance. Also the waits that pace the presentation.
#pragma once

#include "scene/driver.h"
#include "scene/nodes.h"

#include <functional>
#include <memory>
#include <vector>

namespace quillon::Interface {

class implement_t;

class command_t : public driver::node_t {
  public:
    explicit command_t(implement_t* implement) : implement(implement) {}
    implement_t* implement; // never owning: the containers that drive commands belong to it
};

// Does its work when it starts and finishes in the same step.
class moment_command_t : public command_t {
  public:
    using command_t::command_t;
    void on_start() override;
    virtual void perform() {}
};

// Calls a function (nothing when it is empty).
class callback_t : public moment_command_t {
  public:
    callback_t(implement_t* implement, std::function<void()> action)
        : moment_command_t(implement), action(std::move(action)) {}
    void perform() override;
    std::function<void()> action;
};

// Lives over several steps: while it runs it is in the core's advance list and, when it is a draw or a render
// node as well, in the core's draw list or the stage's render list.
class sustained_command_t : public command_t, public advancer::node_t {
  public:
    explicit sustained_command_t(implement_t* implement) : command_t(implement), advancer::node_t(0) {}
    void on_start() override;
    void on_finish() override;
};

// Finishes when `remaining` seconds of live (or, without the live flag, forward) scene time have passed; a
// time that is not above 0 (NaN included) finishes in the first such step.
class wait_time_t : public sustained_command_t {
  public:
    wait_time_t(implement_t* implement, double seconds, bool use_live_flag = true)
        : sustained_command_t(implement), remaining(seconds), use_live_flag(use_live_flag) {}
    void advance(const inputter::state_t& step) override;
    double remaining;
    bool use_live_flag;
};

// Finishes in a live step once the watched object is gone.
class wait_watch_t : public sustained_command_t {
  public:
    wait_watch_t(implement_t* implement, std::weak_ptr<const void> watched)
        : sustained_command_t(implement), watched(std::move(watched)) {}
    void advance(const inputter::state_t& step) override;
    std::weak_ptr<const void> watched;
};

// A wait_watch_t that every unit's command waiter counts as one of its unit's commands, so no unit runs past
// it.
class odd_t : public wait_watch_t {
  public:
    using wait_watch_t::wait_watch_t;
};

// Finishes in a live step once every watched object is gone (dropped from the back while they expire).
template <class T> class waits_watch_t;
template <> class waits_watch_t<void const> : public sustained_command_t {
  public:
    waits_watch_t(implement_t* implement, std::vector<std::weak_ptr<const void>> watched)
        : sustained_command_t(implement), watched(std::move(watched)) {}
    void advance(const inputter::state_t& step) override;
    std::vector<std::weak_ptr<const void>> watched;
};

// Finishes in a forward step once the scenario script's request queue is empty.
class wait_adv_t : public sustained_command_t {
  public:
    using sustained_command_t::sustained_command_t;
    void advance(const inputter::state_t& step) override;
};

} // namespace quillon::Interface
