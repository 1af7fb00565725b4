// The deviltry sets the battle reads again and again, kept once built: the set up to value 99, whose highest
// cost is the DP maximum the player unit, the DP gauge and the HUD's DP panel read, and the set built for a
// count of unsettled valets. The battle's program-wide values drop them with their caches at the game reset.
#pragma once

#include <cstdint>
#include <memory>

namespace quillon::info {
struct deviltry_set_t;
}

namespace quillon::battle {

struct deviltry_sets_t {
    deviltry_sets_t();
    ~deviltry_sets_t();
    deviltry_sets_t(const deviltry_sets_t&) = delete;
    deviltry_sets_t& operator=(const deviltry_sets_t&) = delete;

    // The set up to value 99, built from the master tables when none is held.
    const info::deviltry_set_t& up_to_99();
    // Drops both sets.
    void drop();

    std::unique_ptr<info::deviltry_set_t> all;
    std::unique_ptr<info::deviltry_set_t> unsettled;
    // The count of unsettled valets `unsettled` was built for (-1: none built).
    int32_t unsettled_count = -1;
};

deviltry_sets_t& deviltry_sets();

} // namespace quillon::battle
