// A presentation link that records what the battle asks of it beyond the handle: marker rebuilds, the
// display data handed to actors and the animation catch-up steps.
#pragma once

#include "battle/state/btPresentationLink.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace battletest {

class RecordingPresentation : public quillon::battle::presentation_link_t {
  public:
    void rebuild_markers(const std::set<int32_t>& ids) override { marker_rebuilds.push_back(ids); }
    void advance_animations(double dt) override { animation_steps.push_back(dt); }
    void append_actor_view(int32_t object_id, std::shared_ptr<void> view) override {
        actor_views.push_back({object_id, std::move(view)});
    }

    std::vector<std::set<int32_t>> marker_rebuilds;
    std::vector<double> animation_steps;
    std::vector<std::pair<int32_t, std::shared_ptr<void>>> actor_views; // (object id, view) handed over
};

// While it lives, every new battle gets `link` as its presentation link.
class PresentationInstaller {
  public:
    explicit PresentationInstaller(std::shared_ptr<RecordingPresentation> link);
    ~PresentationInstaller();
    PresentationInstaller(const PresentationInstaller&) = delete;
    PresentationInstaller& operator=(const PresentationInstaller&) = delete;
};

} // namespace battletest
