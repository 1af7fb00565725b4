// A presentation link that records what the battle asks of it: callbacks pushed per container (run on
// demand), scenario requests, marker rebuilds, resources handed out and animation steps.
#pragma once

#include "battle/btPresentationLink.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace battletest {

class RecordingPresentation : public quillon::battle::presentation_link_t {
  public:
    struct Pushed {
        int32_t container;
        std::function<void()> callback;
    };
    struct Request {
        std::string label;
        std::function<void()> on_taken;
        std::function<void()> on_return;
    };

    void push_callback(int32_t container, std::function<void()> callback) override {
        pushed.push_back({container, std::move(callback)});
    }
    void request_adv(const std::string& label, std::function<void()> on_taken,
                     std::function<void()> on_return) override {
        requests.push_back({label, std::move(on_taken), std::move(on_return)});
    }
    void rebuild_markers(const std::set<int32_t>& ids) override { marker_rebuilds.push_back(ids); }
    void collect_resources(std::vector<std::shared_ptr<void>>& out) override {
        out.insert(out.end(), resources.begin(), resources.end());
    }
    void advance_animations(double dt) override { animation_steps.push_back(dt); }
    void append_actor_view(int32_t object_id, std::shared_ptr<void> view) override {
        actor_views.push_back({object_id, std::move(view)});
    }

    // Runs and forgets every pushed callback, oldest first.
    void RunPushed();

    std::vector<Pushed> pushed;
    std::vector<Request> requests;
    std::vector<std::set<int32_t>> marker_rebuilds;
    std::vector<std::shared_ptr<void>> resources; // handed out by collect_resources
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
