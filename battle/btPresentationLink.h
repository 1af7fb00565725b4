// What the battle system asks of its presentation handle: commands pushed into the handle's containers,
// scenario requests, the marker set and the resources to keep for the scripts. The handle's side fills it in;
// the defaults do nothing, so a battle runs (unseen) without one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillon::battle {

class system_t;

class presentation_link_t {
  public:
    virtual ~presentation_link_t() = default;

    // A one-shot callback command in the first (actors and set-up) or second (panels, logs) container.
    virtual void push_callback(int32_t container, std::function<void()> callback) {
        (void)container, (void)callback;
    }
    // Queues a scenario request: `label` runs when the battle is on top; `on_taken` when it starts,
    // `on_return` when the battle takes input again.
    virtual void request_adv(const std::string& label, std::function<void()> on_taken,
                             std::function<void()> on_return) {
        (void)label, (void)on_taken, (void)on_return;
    }
    // Rebuilds the marker set from unit ids (the set-up of a restored battle finished).
    virtual void rebuild_markers(const std::set<int32_t>& ids) { (void)ids; }
    // Adds the resources of the actors' puppet parts to `out` (kept for the scripts after the battle).
    virtual void collect_resources(std::vector<std::shared_ptr<void>>& out) { (void)out; }
    // Appends a battle object's display data to the display list of its stage actor (found by the object id).
    virtual void append_actor_view(int32_t object_id, std::shared_ptr<void> view) {
        (void)object_id, (void)view;
    }
    // Advances every registered animated presentation object by dt seconds.
    virtual void advance_animations(double dt) { (void)dt; }
};

// Makes the link of a new battle; an empty maker (the default) gives the do-nothing link.
using presentation_maker_t = std::function<std::shared_ptr<presentation_link_t>(system_t&)>;
void set_presentation_maker(presentation_maker_t maker);
std::shared_ptr<presentation_link_t> make_presentation_link(system_t& battle);

} // namespace quillon::battle
