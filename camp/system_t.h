// The camp scene: the scene core that runs while the player is inside a camp facility, in the process
// "Camp", above the process that opened it (which it keeps advancing); the process-wide current camp, the
// player-switch listeners, the shown description parts and the advancer of the process below.
#pragma once

#include "app/ProcessBody.h"
#include "scene/core.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::camp {

class io_t;
class facilitator_t;
class base_viewer_t;
class balloon_viewer_t;
class status_viewer_t;
class on_switch_player_t;
class caption_stack_t;
class node_t;

class system_t : public core::core_t {
  public:
    using setup_t = std::pair<std::shared_ptr<facilitator_t>, std::shared_ptr<io_t>>;

    system_t(const std::shared_ptr<system_t>& self, setup_t&& setup);
    ~system_t() override;

    // Every live listener gets the new player unit; expired ones are dropped.
    void broadcast_switch_player(int32_t unit);
    // Appends the part to a non-empty list, with a blank balloon line after it when `with_gap` is set.
    void add_view_part(std::vector<std::shared_ptr<void>>& parts,
                       std::pair<std::shared_ptr<void>, bool> part);
    // Lists parts as shown (kept alive until their node drops them).
    void show_parts(const std::vector<std::shared_ptr<void>>& parts);
    // Drops the parts from the shown list.
    void hide_parts(const std::vector<std::shared_ptr<void>>& parts);
    // Keeps the node alive for the camp's lifetime count (the camp ends when none is left).
    void hold_busy(const std::shared_ptr<void>& node);
    // Runs the call at the start of the next step (for work a widget callback must not do in place).
    void defer(std::function<void()> call);
    // Runs the deferred calls now (in the order they were made).
    void run_deferred();

    std::shared_ptr<io_t> io;
    std::shared_ptr<facilitator_t> facility;
    uint8_t effects_used = 0;
    io_t* io_ptr = nullptr;
    facilitator_t* facility_ptr = nullptr;
    std::shared_ptr<status_viewer_t> status_viewer;
    std::shared_ptr<base_viewer_t> counter_viewer;
    std::shared_ptr<balloon_viewer_t> balloon_viewer;
    std::vector<std::weak_ptr<on_switch_player_t>> switch_listeners;
    std::vector<std::shared_ptr<void>> shown_parts;
    std::vector<std::function<void()>> deferred;
    // The camp's text handler, installed for the game-state view while this camp runs.
    std::shared_ptr<caption_stack_t> captions;
    // The camp's screens alive now; those that outlive the camp are told it is gone.
    std::vector<node_t*> live_nodes;

  private:
    void release_all_nodes_pending();
};

// The current camp system (none while no camp runs).
std::shared_ptr<system_t> current_system();
// The player unit: the first game variable, 0 without one.
int32_t current_player_unit();

// Advances a process below the camp every camp step.
class process_advancer_t : public suicider::node_t, public advancer::node_t {
  public:
    process_advancer_t(CProcess* process, uint8_t hide_camp);
    void advance(const inputter::state_t& state) override;

    CProcess* process;
    uint8_t hide_camp;
};

// The registration of restore_camp_order with the system menu (undone when it ends).
class sysmenu_care_t {
  public:
    sysmenu_care_t();
    ~sysmenu_care_t();
    sysmenu_care_t(const sysmenu_care_t&) = delete;
    sysmenu_care_t& operator=(const sysmenu_care_t&) = delete;

    uint8_t registered = 0;
};

// After a system menu closed: "Camp" back on top (under a "SystemMenu" that is still open).
void restore_camp_order(int opened, void* data);

// Processes being updated under the camp right now.
int32_t& nested_update_depth();

// The program's one "Camp" holder.
using camp_process_t = process::immediate::process_t<system_t>;
camp_process_t& camp_process();
// Runs a camp over the facility and game-state view in the process "Camp"; false when a camp runs already.
bool run_camp(std::shared_ptr<facilitator_t> facility, std::shared_ptr<io_t> io);
// Lets the camp process go (the game reset).
void release_camp_process();

} // namespace quillon::camp
