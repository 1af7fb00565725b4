// The per-unit controllers of the battle logic: the base record every controller shares, the player's
// controller and the non-player decision maker's record. The unit classes make them on first use.
#pragma once

#include <cstdint>
#include <map>

namespace quillon::battle {
namespace unit {
class unit_t;
}

namespace logic {

class log_t {
  public:
    explicit log_t(unit::unit_t& unit) : unit(&unit) {}
    virtual ~log_t() = default;
    log_t(const log_t&) = delete;
    log_t& operator=(const log_t&) = delete;

    unit::unit_t* unit;
    int32_t counter = 0; // read by the stage actors
};

// The player's controller.
class pc_t : public log_t {
  public:
    explicit pc_t(unit::unit_t& unit) : log_t(unit) {}

    bool flag_a = false;
    int32_t value_a = 0;
    int32_t value_b = 0;
    bool flag_b = false;
    int32_t last_action = 0; // the effective record id of the last command (0x10000080 without a record)
    std::map<int32_t, int32_t> entries;
    int32_t mark = -1;
    bool flag_c = false;
    int32_t words[3] = {0, 0, 0};
};

// The non-player decision maker's record.
class ai_t : public log_t {
  public:
    explicit ai_t(unit::unit_t& unit) : log_t(unit) {}
};

} // namespace logic
} // namespace quillon::battle
