// Radar markers of battle actors: whether each actor shows on the radar, hide tokens that keep a marker
// hidden, the watcher that reveals a watched unit once its tokens are gone, and the revealed set saved with
// the battle under "marker".
#pragma once

#include "battle/interface/actor/actor_t.h"
#include "scene/nodes.h"
#include "data/SectionHolder.h"
#include "qlib/qdlDeserialize.h"
#include "scene/suicider.h"

#include <cstdint>
#include <memory>
#include <set>

namespace quillon::Interface {

// While set, watched markers are not revealed by their update (the watcher clears it for its own call).
extern bool marker_blind;

// The radar flag bit that shows a marker kind (-1 for kinds the radar never shows by option).
int32_t marker_kind_bit(int32_t kind);

// Reveals a watched marker the first step after its last hide token is gone.
class marker_t::watcher_t : public suicider::node_t, public advancer::node_t {
  public:
    watcher_t(const std::shared_ptr<watcher_t>& self, implement_t* implement,
              const std::shared_ptr<actor_t>& owner, marker_t* marker);
    void advance(const inputter::state_t& step) override;

    std::weak_ptr<actor_t> actor;
    marker_t* marker;
    implement_t* implement;
};

// The revealed set as a tagged document (an array of the ids in ascending order), and back; a damaged
// document gives the empty set with a log line.
void encode_markers(const std::set<int32_t>& units, data::tagged_bytes_t& out);
void decode_markers(const data::tagged_value_t& root, std::set<int32_t>& units);

// The save and load of the revealed set held in a section holder (the presentation's own, or a test's).
void save_marker_section(data::section_t<std::set<int32_t>>& holder, data::tagged_writer_t& writer);
std::set<int32_t> load_marker_section(data::section_t<std::set<int32_t>>& holder,
                                      const data::tagged_value_t& sections);

} // namespace quillon::Interface
