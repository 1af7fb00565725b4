// What the battle asks of its presentation beyond the handle's own commands: the animation registry's
// catch-up, the actor-list update of a battle object's display data and the marker rebuild. The presentation
// side fills these in; the defaults do nothing, so a battle runs without them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace quillon::battle {

class system_t;

class presentation_link_t {
  public:
    virtual ~presentation_link_t() = default;

    // Rebuilds the marker set from unit ids (the set-up of a restored battle finished).
    virtual void rebuild_markers(const std::set<int32_t>& ids) { (void)ids; }
    // Appends a battle object's display data to the display list of its stage actor (found by the object id).
    virtual void append_actor_view(int32_t object_id, std::shared_ptr<void> view) {
        (void)object_id, (void)view;
    }
    // Advances every registered animated presentation object by dt seconds.
    virtual void advance_animations(double dt) { (void)dt; }
};

// Makes the link of a new battle; an empty maker (the default) gives the do-nothing link. Tests install a
// recording one.
using presentation_maker_t = std::function<std::shared_ptr<presentation_link_t>(system_t&)>;
void set_presentation_maker(presentation_maker_t maker);
std::shared_ptr<presentation_link_t> make_presentation_link(system_t& battle);

} // namespace quillon::battle
