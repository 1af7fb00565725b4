// What the camp asks of the facility it runs: the viewers it makes, its first screen and which process below
// the camp keeps running. The facilities themselves (camp/facilities.h) build on it; the camp's system knows
// only this much of them.
#pragma once

#include <cstdint>
#include <memory>

namespace quillon::camp {

class system_t;
class base_viewer_t;
class balloon_viewer_t;
class status_viewer_t;

class facilitator_t {
  public:
    virtual ~facilitator_t();
    // The base gives no status and no counter viewer and a balloon viewer.
    virtual std::shared_ptr<status_viewer_t> make_status_viewer(system_t& system);
    virtual std::shared_ptr<base_viewer_t> make_counter_viewer(system_t& system);
    virtual std::shared_ptr<balloon_viewer_t> make_balloon_viewer(system_t& system);
    // Opens the facility's first screen.
    virtual void start(system_t& system) = 0;

    // Set: the "Battle" process is not advanced under the camp.
    uint8_t keep_battle_still = 0;
    // Set: the "Script" process is advanced under the camp, with the camp hidden during its update.
    uint8_t advance_script = 0;
};

} // namespace quillon::camp
