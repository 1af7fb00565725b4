// What the camp screens ask of a game-state view beside its numbered slots: displays on the battle field that
// last while their handle is held (the player's cell, a skill's reach, the units' meddling marks). A view
// that offers them derives from screen_views_t; any other view answers with the defaults (no display).
#pragma once

#include "data/GameStateInterface.h"

#include <memory>
#include <utility>

namespace quillon::camp {

class screen_views_t {
  public:
    // A display part and whether a blank balloon line follows it.
    using view_part_t = std::pair<std::shared_ptr<void>, bool>;

    virtual ~screen_views_t() = default;
    // A mark on the player's cell.
    virtual view_part_t show_player_cell() { return {}; }
    // The skill's reach from the player.
    virtual view_part_t show_action_range(skill_row_t skill) {
        (void)skill;
        return {};
    }
    // The reach with the aimed cell (and the throwing arc); `item_skill` is the used item's own skill row.
    virtual view_part_t show_action_range_aimed(skill_row_t skill, skill_row_t item_skill) {
        (void)skill, (void)item_skill;
        return {};
    }
    // Marks on the cells of the units on the floor.
    virtual std::shared_ptr<void> mark_units_meddling() { return {}; }
};

// The views of a game-state view: its own when it offers them, else the defaults.
inline screen_views_t& screen_views(io_t* io) {
    static screen_views_t none;
    if (auto* views = dynamic_cast<screen_views_t*>(io))
        return *views;
    return none;
}

} // namespace quillon::camp
