// The owner of the battle screen's heads-up display. It makes no HUD object when it is built: each is made by
// its own operation on first use. Its one animation of its own is the exclamation that pops over a cell.
#pragma once

#include "battle/interface/hud/stable_log_t.h"
#include "battle/interface/hud/valet_panels.h"
#include "battle/stratum/grid.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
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
class pc_drawer_t;
class mp_drawer_t;
class tp_drawer_t;
class floor_drawer_t;
class caption_drawer_t;
class dp_drawer_t;
class shape_t;
class actorinf_t;
class radar_t;
class scope_t;
class loss_t;
class dark_t;
class miasma_t;
class alert_t;
class anacoustic_t;

// The part of a unit's stats the cockpit shows.
struct cockpit_stats_t {
    double hp = 0.0;
    int32_t mp = 0;
    int32_t tp = 0;
};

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

    // The battle radar's display mode (1 while no radar exists yet) and its switch, which makes the radar on
    // first use (mode 0 means 2).
    int32_t radar_mode() const;
    void set_radar_mode(int32_t mode);

    // ---- overlays ----
    // The sight: one per size class, kept while any of its holders lives.
    void show_scope(int32_t size_kind, std::weak_ptr<const void> holder, bool at_once);
    // The HUD's dimming: on dims the status panels (a jump within one step), off brings them back.
    void show_loss(bool on, bool jump);
    // The opacity the dimming leaves the panels (1 while nothing dims them).
    double loss_level() const;
    // A darkness level under a key (0 or less: the key's entry goes); the highest level darkens the stage.
    void set_darkness(int32_t key, float level);
    // The miasma picture's opacity by its configured level.
    void show_miasma(int32_t level, bool jump);
    // The alert and the silence pictures, each pulsing while on.
    void show_alert(bool on);
    void show_anacoustic(bool on);

    // ---- panels ----
    // The player's panels, the floor number and the two caption bands (replacing any made before). The
    // last argument is not read.
    void make_drawers(int32_t player, int32_t level, const cockpit_stats_t& current,
                      const cockpit_stats_t& maximum, int32_t floor, int32_t unused = 0);
    // Queues a caption shown while its owner lives (the wide band shows and vanishes without fading, and
    // takes the owner of a matching single-line caption of the narrow one).
    void caption(const wstring_t& first, const wstring_t& second, std::weak_ptr<const void> owner, bool wide);

    // Adds a valet's panel (or updates a living one).
    void add_valet_panel(int32_t unit, int32_t level, bool jump, double hp, double maximum);
    // Gives the panel of `unit` the key and order; with `unit` 0 it drops the key and writes the panel's
    // unit.
    void set_valet_order(int32_t key, valet_order_t order, int32_t& unit, bool jump);
    // Slides the panel of the key out.
    void remove_valet_panel(int32_t key, bool jump);
    std::shared_ptr<vl_drawer_t> find_valet_panel(int32_t unit) const;
    std::shared_ptr<vl_drawer_t> find_valet_panel_by_key(int32_t key) const;
    // One relocation for all requests of a step (a jump in any makes it jump).
    void request_relocate(bool jump);
    // Sorts the living panels into rows 1, 2, ... and shows or hides the DP panel.
    void relocate_valets(bool jump);
    // Stores the DP and shows it on a living DP panel.
    void set_dp(int32_t value, bool jump);
    // The opacity of the HUD's dimming (1 while nothing dims it).
    double loss_value() const { return loss_level(); }

    // ---- pop-ups over cells ----
    // A "btUnit" row's picture over a cell with a motion preset, firing the one-shot effect 82 for the
    // effect unit near its end (none for 0).
    void pop_any(int32_t row, stratum::grid_point cell, int32_t preset, int32_t effect_unit);
    // A picture over a cell (preset 0).
    void pop_image(stratum::grid_point cell, int32_t image_id);
    // A unit's figure over a cell (preset 3).
    void pop_puppet(stratum::grid_point cell, const actorinf_t& row);

    // Reports one log line (trimmed): into the history unless it is empty, and onto the scrolling log,
    // which is made when none is shown (held while the HUD is hidden). An empty text with no living owner
    // is dropped.
    void add_log(uint64_t serial, const wstring_t& text, std::weak_ptr<const void> owner = {});
    // Keeps the scrolling log out of sight while `holder` lives (a window over the battle): the log shown now
    // and any log made meanwhile stop ageing their lines and fade out, and come back when the holder goes.
    void hide_log_while(std::weak_ptr<const void> holder);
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
    // What keeps the scrolling log out of sight (expired: nothing).
    std::weak_ptr<const void> log_hider;
    std::shared_ptr<radar_t> radar;
    std::weak_ptr<scope_t> scope_overlay;
    std::weak_ptr<loss_t> loss_overlay;
    std::weak_ptr<dark_t> dark_overlay;
    std::weak_ptr<miasma_t> miasma_overlay;
    std::weak_ptr<alert_t> alert_overlay;
    std::weak_ptr<anacoustic_t> anacoustic_overlay;
    // Darkness levels by key (made on first use, gone when empty).
    std::unique_ptr<std::unordered_map<int32_t, float>> darkness;
    int32_t dp_value = 0;

    std::shared_ptr<pc_drawer_t> pc_drawer;
    std::shared_ptr<mp_drawer_t> mp_drawer;
    std::shared_ptr<tp_drawer_t> tp_drawer;
    std::shared_ptr<floor_drawer_t> floor_drawer;
    std::shared_ptr<caption_drawer_t> caption_narrow, caption_wide;
    std::map<int32_t, std::weak_ptr<vl_drawer_t>> valet_panels;
    std::map<int32_t, std::weak_ptr<vl_drawer_t>> valet_keys;
    std::weak_ptr<dp_drawer_t> dp_drawer;
    std::weak_ptr<valet_relocater_t> valet_slot;
};

// The exclamation's curves at t seconds: its opacity and its scale factor (the box's scale is 0.25 times it).
double exclamation_opacity(double t);
double exclamation_scale(double t);

} // namespace quillon::Interface
