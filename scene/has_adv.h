// The adventure link of a battle core: queued requests to run scenario labels, started while the battle is
// on top; the battle stays busy while requests wait, a request's return callback runs when the battle takes
// input again, and the input that closed the scenario is swallowed.
#pragma once

#include "app/CallQueue.h"
#include "qlib/noncopyable.h"
#include "scene/core.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillon::core {

// One queued request {script, label, on_taken, on_return}: an empty script runs in the default script.
using adv_request_t = QueuedCall;

class has_adv_t : noncopyable {
  public:
    // Takes the default scenario script from the script stack and runs a full garbage collection.
    explicit has_adv_t(core_t* owner);
    // Calls a pending return callback, releases the busy token, collects garbage; queued requests are
    // dropped without calling their callbacks.
    ~has_adv_t();

    // The step's hook; true when a label was started (the step ends at once).
    bool on_step(CProcess* body, const inputter::state_t& state, busy_tokens_t& busy);
    void on_draw(CProcess* body, busy_tokens_t& busy);
    // Takes requests from the front and starts their labels; true when one started.
    bool process_requests();

    std::deque<adv_request_t>& request_queue() { return queue.pending; }
    std::function<void()>& pending() { return queue.currentFinish; }
    BYTE& label_started() { return queue.busy; }
    std::optional<std::u16string>& default_script() { return queue.defaultScript; }

    CallQueue queue;
    std::shared_ptr<int32_t> token;
    core_t* owner_core;

  private:
    void make_token(busy_tokens_t& busy);
};

} // namespace quillon::core
