// Fighter values and gauges: the numbers effect actions read of the units they touch through one table of
// value codes, the one setter of the four gauges (life, MP, TP, DP), and the passive source through which an
// attack reads an item's passives or else its user's.
#pragma once

#include "data/Passives.h"

#include <cstdint>

namespace quillon::battle {
namespace act {
class unit_t;
}
namespace unit {
class unit_t;
}

namespace logic {

class fighter_t;

// Value codes: 1..4 the effective statistics, 5 the unit's computed maximum life, 6 the snapshot's maximum
// life, 7 the player's MP maximum, 8 its TP limit, 9 its DP maximum, 10 the life, 11 the player's MP, 12 its
// TP, 13 its DP, 28 the level; 14..26 codes 1..13 of the other fighter; 27 and unknown codes the default.
// The player's values come from the battle's player whatever `self` is (0 without one).
double fighter_value(const fighter_t& self, const fighter_t* other, int32_t code, double def);

// Gauge codes of a target.
enum gauge_code_t : int32_t { gauge_life = 23, gauge_mp = 24, gauge_tp = 25, gauge_dp = 26 };
// Writes a gauge: life (true; a value past the snapshot's maximum refreshes it), the player's MP and DP, the
// player's TP for the player or a valet (false). Other codes and units change nothing (false).
bool set_gauge(fighter_t& fighter, int32_t code, double value);
// The maximum of a gauge (code 27 with a gauge selector), else the value of the code for the other fighter.
double gauge_maximum(const fighter_t& self, const fighter_t& other, int32_t code, int32_t selector,
                     double def);

// Records a gauge change of the fighter in its act record: life (the old and new value, the change, the
// snapshot's maximum and the unit's pinch; below 1 marks the record defeated, `spared` a kept unit) for any
// record; MP, TP and DP only in a subject's record (the first old value is kept from the first change, the
// newest value and the player's maximum replaced, the change summed).
void record_gauge_change(act::unit_t& record, const fighter_t& fighter, int32_t code, double new_value,
                         double change, bool spared, double old_value);

// An item's passive map when there is one, else the unit's passives.
class passive_source_t {
  public:
    passive_source_t(const data::passive_map_t* map, const unit::unit_t* unit) : map_(map), unit_(unit) {}
    bool has(int32_t kind) const;
    data::passive_totals_t totals(int32_t kind) const;
    bool any(int32_t kind, const data::passive_predicate_t& accept) const;

  private:
    const data::passive_map_t* map_;
    const unit::unit_t* unit_;
};

} // namespace logic
} // namespace quillon::battle
