// The owner of the battle screen's heads-up display. It makes no HUD object when it is built: each is made by
// its own operation on first use. Its one animation of its own is the exclamation that pops over a cell.
#pragma once

#include "battle/interface/hud/stable_log_t.h"
#include "battle/stratum/grid.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace quillon {
namespace core {
class core_t;
}
} // namespace quillon

namespace quillon::Interface {

class implement_t;
class dynamic_log_t;

class cockpit_t : public std::enable_shared_from_this<cockpit_t> {
  public:
    // Turns the widget menus' frame backdrop on (nothing turns it off).
    explicit cockpit_t(implement_t* implement);
    ~cockpit_t();
    cockpit_t(const cockpit_t&) = delete;
    cockpit_t& operator=(const cockpit_t&) = delete;

    // An exclamation mark over a cell for one second of live scene time, with the sound "sc701".
    void pop_exclamation(stratum::grid_point cell);
    // A unit's actor left the stage (the panels that show the unit let go of it).
    void unit_left(int32_t unit);

    // The stage light that darkens the field: actors draw selected objects with it off and its base ambient.
    struct darkness_light_t {
        bool active = false;
        int32_t slot = -1;
        uint32_t ambient = 0;
    };
    darkness_light_t darkness_light() const;

    // The battle radar's display mode (1 while no radar exists yet) and its switch.
    int32_t radar_mode() const { return radar_display_mode ? radar_display_mode : 1; }
    void set_radar_mode(int32_t mode) { radar_display_mode = mode; }

    // Reports one log line (trimmed): into the history unless it is empty, and onto the scrolling log,
    // which is made when none is shown (held while the HUD is hidden). An empty text with no living owner
    // is dropped.
    void add_log(uint64_t serial, const wstring_t& text, std::weak_ptr<const void> owner = {});
    // Narrows the scrolling log while the returned token is held.
    std::shared_ptr<const void> narrow_log();
    // The history sorted by serial (equal serials in reporting order).
    const std::vector<log_entry_t>& log_history();
    // The history window, or nothing when the history is empty.
    std::weak_ptr<stable_log_t> open_log_history(int32_t mode, std::function<void()> on_close);

    implement_t* implement;
    core::core_t* core;
    std::vector<std::shared_ptr<void>> hold_tokens;
    bool shown = true;
    std::unordered_set<wstring_t> log_texts;
    // The history as reported (log_history() sorts it).
    std::vector<log_entry_t> log_entries;
    bool log_history_unsorted = false;
    std::weak_ptr<dynamic_log_t> current_log;
    int32_t radar_display_mode = 0; // 0: no radar yet
    int32_t dp_value = 0;
};

// The exclamation's curves at t seconds: its opacity and its scale factor (the box's scale is 0.25 times it).
double exclamation_opacity(double t);
double exclamation_scale(double t);

} // namespace quillon::Interface
