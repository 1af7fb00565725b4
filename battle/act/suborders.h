// Simple suborders of an action, each one presentation command chained after the side lane's node of the
// time it names: a stage shake, a one-shot singly effect between two units (and the unit flash), an effect
// aimed at the centre of a unit's area, a named sound and a unit's footer text.
#pragma once

#include "battle/act/commands.h"
#include "battle/act/order_t.h"
#include "qlib/basic_string.h"

#include <cstdint>

namespace quillon::battle::act {

// A unit and its area as a suborder keeps them.
struct unit_area_t {
    UNIT_ID unit = 0;
    stratum::grid_rect area{};
};

class shake_so : public suborder_t {
  public:
    shake_so(double amplitude, double duration, bool late = false, double lead = 0.0)
        : amplitude(amplitude), duration(duration), late(late), lead(lead) {}
    // Starts `lead` durations before anchor 3 (anchor 4 when late).
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    double amplitude;
    double duration;
    bool late;
    double lead;
};

class singly_so : public suborder_t {
  public:
    singly_so(int32_t singly_id, unit_area_t source, unit_area_t target, double delay = 0.0,
              bool final = false)
        : singly_id(singly_id), source(source), target(target), delay(delay), final(final) {}
    // `delay` seconds after anchor 3 (anchor 7 when final).
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    int32_t singly_id;
    unit_area_t source;
    unit_area_t target;
    double delay;
    bool final;
};

// The unit flash: singly effect 25 on one unit.
class flash_unit_so : public singly_so {
  public:
    explicit flash_unit_so(unit_area_t unit) : singly_so(25, unit, unit, 0.0, false) {}
};

class effect_so : public suborder_t {
  public:
    effect_so(int32_t effect_id, uint32_t group, int32_t row_id, int32_t direction, stratum::grid_rect area,
              UNIT_ID unit, double delay = 0.0, bool final = false)
        : effect_id(effect_id), group(group), row_id(row_id), direction(direction), area(area), unit(unit),
          copy_direction(direction), copy_area(area), copy_unit(unit), delay(delay), final(final) {}
    // `delay` seconds after anchor 3 (anchor 7 when final), aimed at the centre of the origin area.
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    int32_t effect_id;
    uint32_t group;
    int32_t row_id;
    int32_t direction;
    stratum::grid_rect area;
    UNIT_ID unit;
    int32_t copy_direction;
    stratum::grid_rect copy_area;
    UNIT_ID copy_unit;
    double delay;
    bool final;
};

class sound_so : public suborder_t {
  public:
    sound_so(basic_string_t<char> name, float volume = 1.0f, bool late = false)
        : name(std::move(name)), volume(volume), late(late) {}
    // At anchor 3 (anchor 4 when late).
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    basic_string_t<char> name;
    float volume;
    bool late;
};

class footer_so : public suborder_t {
  public:
    footer_so(UNIT_ID unit, basic_string_t<char16_t> text) : unit(unit), text(std::move(text)) {}
    // At anchor 7.
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    UNIT_ID unit;
    basic_string_t<char16_t> text;
};

} // namespace quillon::battle::act
