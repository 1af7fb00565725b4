#include "camp/system_t.h"

#include "app/ShellServices.h"
#include "camp/caption_stack.h"
#include "camp/facilitator.h"
#include "camp/node_t.h"
#include "camp/viewers.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "effects/Effect.h"

#include <algorithm>

namespace quillon::camp {

namespace {

std::weak_ptr<system_t> g_current;

// Runs the system's deferred calls first in every step.
class deferred_runner_t : public suicider::node_t, public advancer::node_t {
  public:
    explicit deferred_runner_t(system_t* system) : advancer::node_t(INT32_MIN), system(system) {}
    void advance(const inputter::state_t&) override { system->run_deferred(); }
    system_t* system;
};

bool on_stack(const CProcess* process) {
    const auto& stack = GetProcessStack();
    return std::find(stack.rbegin(), stack.rend(), process) != stack.rend();
}

} // namespace

// ---- the system ----

system_t::system_t(const std::shared_ptr<system_t>& self, setup_t&& setup)
    : core::core_t(self, nullptr, nullptr) {
    g_current = self;
    facility = std::move(setup.first);
    io = std::move(setup.second);
    io_ptr = io.get();
    facility_ptr = facility.get();
    if (facility) {
        status_viewer = facility->make_status_viewer(*this);
        counter_viewer = facility->make_counter_viewer(*this);
        balloon_viewer = facility->make_balloon_viewer(*this);
    }
    // The scene or battle stays visible behind the camp.
    draw_below = true;
    if (auto* camp_io = dynamic_cast<camp_io_t*>(io_ptr))
        camp_io->set_scene(this);
    captions = std::make_shared<caption_stack_t>();
    camp_io_t::set_text_handler(captions);

    if (facility && !GetProcessStack().empty()) {
        CProcess* below = nullptr;
        uint8_t hide = 0;
        if (facility->advance_script) {
            below = CProcess::Find("Script");
            hide = 1;
        } else if (!facility->keep_battle_still) {
            below = CProcess::Find("Battle");
        }
        if (below) {
            auto advancer = std::make_shared<process_advancer_t>(below, hide);
            advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(advancer));
            owned->adopt(advancer);
        }
    }

    auto runner = std::make_shared<deferred_runner_t>(this);
    advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(runner));
    owned->adopt(runner);

    auto care = std::make_shared<sysmenu_care_t>();
    kept.push_back(care);

    if (status_viewer)
        status_viewer->refresh();
    if (facility)
        facility->start(*this);
    core_t::activate();
}

system_t::~system_t() {
    running = false;
    if (effects_used)
        CEffect::ClearAll();
    switch_listeners.clear();
    balloon_viewer.reset();
    counter_viewer.reset();
    status_viewer.reset();
    facility.reset();
    facility_ptr = nullptr;
    io.reset();
    io_ptr = nullptr;
    // The screens go while this system's members still exist (they drop their parts from it).
    owned->release_all();
    release_all_nodes_pending();
    shown_parts.clear();
    deferred.clear();
    // A screen somebody else still holds must not reach into this camp when it goes.
    for (node_t* node : live_nodes) {
        node->system = nullptr;
        node->io_ptr = nullptr;
        node->facility_ptr = nullptr;
    }
    live_nodes.clear();
}

void system_t::release_all_nodes_pending() {
    for (int pass = 0; pass < 4 && !(pending_release.empty() && owned->empty()); ++pass) {
        std::vector<std::shared_ptr<void>> taken = std::move(pending_release);
        pending_release.clear();
        taken.clear();
        owned->release_all();
    }
}

void system_t::broadcast_switch_player(int32_t unit) {
    for (size_t i = 0; i < switch_listeners.size();) {
        std::shared_ptr<on_switch_player_t> listener = switch_listeners[i].lock();
        if (!listener) {
            switch_listeners.erase(switch_listeners.begin() + std::ptrdiff_t(i));
            continue;
        }
        listener->on_switch_player(unit);
        ++i;
    }
}

void system_t::add_view_part(std::vector<std::shared_ptr<void>>& parts,
                             std::pair<std::shared_ptr<void>, bool> part) {
    if (!part.first)
        return;
    parts.push_back(std::move(part.first));
    if (part.second && balloon_viewer)
        parts.push_back(balloon_viewer->blank_part());
}

void system_t::show_parts(const std::vector<std::shared_ptr<void>>& parts) {
    for (const std::shared_ptr<void>& part : parts)
        if (part)
            shown_parts.push_back(part);
}

void system_t::hide_parts(const std::vector<std::shared_ptr<void>>& parts) {
    if (parts.empty() || shown_parts.empty())
        return;
    std::erase_if(shown_parts, [&](const std::shared_ptr<void>& shown) {
        return std::find(parts.begin(), parts.end(), shown) != parts.end();
    });
}

void system_t::hold_busy(const std::shared_ptr<void>& node) {
    busy_tokens->tokens.push_back(node);
}

void system_t::defer(std::function<void()> call) {
    if (call)
        deferred.push_back(std::move(call));
}

void system_t::run_deferred() {
    std::vector<std::function<void()>> calls = std::move(deferred);
    deferred.clear();
    for (std::function<void()>& call : calls)
        call();
}

std::shared_ptr<system_t> current_system() {
    return g_current.lock();
}

int32_t current_player_unit() {
    const std::vector<int32_t>& values = data::ivalues();
    return values.empty() ? 0 : values[0];
}

// ---- the process below ----

process_advancer_t::process_advancer_t(CProcess* process, uint8_t hide_camp)
    : advancer::node_t(0), process(process), hide_camp(hide_camp) {}

void process_advancer_t::advance(const inputter::state_t& state) {
    if (!on_stack(process)) {
        suicide();
        return;
    }
    CProcess* camp = CProcess::Find("Camp");
    if (!hide_camp || !camp) {
        process->Update(state.running_dt);
        return;
    }
    // The process below runs as if it were on top, with the camp's updates off meanwhile; the camp's
    // reference keeps its body alive through whatever the update does.
    camp->AddRef();
    ++nested_update_depth();
    const BYTE saved = camp->updateEnabled_;
    camp->updateEnabled_ = 0;
    CProcess* top = GetTopProcess();
    MoveProcessToTop(process);
    process->Update(state.running_dt);
    camp->updateEnabled_ = saved;
    MoveProcessToTop(top);
    --nested_update_depth();
    camp->Release();
}

int32_t& nested_update_depth() {
    static int32_t depth = 0;
    return depth;
}

// ---- the system menu ----

sysmenu_care_t::sysmenu_care_t() {
    RegisterSystemMenuListener(&restore_camp_order, nullptr);
    registered = 1;
}

sysmenu_care_t::~sysmenu_care_t() {
    if (registered)
        UnregisterSystemMenuListener(&restore_camp_order, nullptr);
}

void restore_camp_order(int opened, void*) {
    if (opened)
        return;
    CProcess* menu = CProcess::Find("SystemMenu");
    if (!menu)
        return;
    CProcess* camp = CProcess::Find("Camp");
    if (!camp)
        return;
    MoveProcessToTop(camp);
    if (GetTopProcess() == camp && camp_process().body())
        menu_node_t::repaint_top();
    if (CProcess* still_open = CProcess::Find("SystemMenu"))
        MoveProcessToTop(still_open);
}

// ---- the process ----

camp_process_t& camp_process() {
    static camp_process_t holder("Camp");
    return holder;
}

bool run_camp(std::shared_ptr<facilitator_t> facility, std::shared_ptr<io_t> io) {
    camp_process_t& holder = camp_process();
    if (holder.body())
        return false;
    process::request_t<system_t> request{[&] {
        return pre_shared::make_pre_shared<system_t>(system_t::setup_t{std::move(facility), std::move(io)});
    }};
    return holder.start(request) == 1;
}

void release_camp_process() {
    camp_process().on_finished();
}

} // namespace quillon::camp
