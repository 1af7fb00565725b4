// Small helpers of the effect and execution code: the acting unit's snapshot record, skill-row flags, the
// canonical skill id, gauge-change values, the fractional accumulator, random spans, vector helpers and the
// result records of the range and resolution code.
#pragma once

#include "battle/stratum/grid.h"
#include "data/Passives.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::btText {
class message_t;
}

namespace quillon::battle {
class battle_state_t;
namespace unit {
class object_t;
class unit_t;
struct modifier_t;
} // namespace unit
} // namespace quillon::battle

namespace quillon::battle::act {
namespace detail {
class pre_unit_t;
}
class pre_unit_t;
class user_t;
class action_t;
class subject_t;
} // namespace quillon::battle::act

namespace quillon::battle::logic {

// The act sequencer's unit records filled from a battle unit: identity and state flags (the flags the
// sequencer sets later start false); the area record also takes the unit's area as its start and current
// area; the user record also takes the unit's facing.
void fill_pre_unit(act::detail::pre_unit_t& out, const unit::unit_t& unit);
void fill_pre_unit(act::pre_unit_t& out, const unit::unit_t& unit);
void fill_user(act::user_t& out, const unit::unit_t& unit);

// The act record's subject of a unit; when there is none, one is appended from the unit as it stands: its id,
// its current row, its side flags (a valet is not taken for the player), its area as the start and current
// area, its facing, hit state 0.
act::subject_t& subject_in(act::action_t& action, const unit::unit_t& unit);

// The acting unit as it was when its action started (the act sequencer's unit record is filled from it).
struct unit_snapshot_t {
    int32_t id = 0;
    int32_t row_id = 0;
    const uint8_t* row = nullptr;
    uint32_t type = 0;
    bool cannot_act = false; // condition 0x24000005
    bool hidden = false;
    bool flag_a = false;
    bool hidden_copy = false;
    bool inactive = false;
    bool flag_b = false;
    bool inactive_or_hidden = false;
    bool flag_c = false;
};
unit_snapshot_t snapshot_of(const unit::unit_t& unit);

// The acting user's extra record: its battle, facing, the decision maker's defeat number (an NPC's record
// is made when it has none), the caller's flag, the used skill's passive-86 set and, when asked, the unit's
// condition ids and kind-95 modifiers.
struct user_snapshot_t {
    unit_snapshot_t unit;
    battle_state_t* state = nullptr;
    int32_t dir = 0;
    int32_t defeat_number = 0;
    bool flag = false;
    data::passive_totals_t passive_86;
    bool with_passive_lists = false;
    std::vector<int32_t> condition_ids;
    std::vector<unit::modifier_t> modifiers;
    int32_t word_a = 0;
    int32_t word_b = 0;
};
user_snapshot_t user_snapshot_of(unit::unit_t& unit, bool flag, bool with_passive_lists,
                                 const uint8_t* skill_row);

// A use record's skill id with 0x220000F6, 0x220000F7 and 0x220000FD folded into 0x220000F0.
int32_t canonical_skill_id(int32_t skill_id);
inline bool has_skill_id(int32_t skill_id) {
    return skill_id != 0;
}
// Bits 4-5 of byte 84 (the relation kind), and the special flag (byte 84 bit 0x80 or byte 80 bit 0x40).
int32_t skill_relation_kind(const uint8_t* skill_row);
bool skill_row_special(const uint8_t* skill_row);
// A record's signed second byte b: b when b >= 0, else max(n, -b).
int32_t count_rule(int8_t b, int32_t n);

// The value records of gauge change orders.
struct gauge_change_t {
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    uint64_t zero = 0;
    int32_t n = 0;
};
gauge_change_t make_gauge_change(double a, double b, double c, double d, int32_t n);
gauge_change_t make_gauge_value(double a, double b, double c, double d);

// The fractional accumulator: a value of opposite sign starts it from 0; whole units (btConfig 115, 10000
// by default; 0 or less reads as the default) are taken out with their sign.
void fraction_add(int64_t& accumulator, int64_t v);
int64_t fraction_take(int64_t& accumulator);

// A uniform integer between a and b (either order) from the program-wide generator; a when they are equal.
int32_t random_between(int32_t a, int32_t b);

// The unit's own name tag in a battle text.
void put_unit_self(btText::message_t& text, const unit::unit_t& unit);

float vector_length(float x, float y);
// (atan2(y, x), length).
std::pair<float, float> polar_of(float x, float y);

// Two weak references to an object, a zero word and two values.
struct weak_pair_record_t {
    std::weak_ptr<unit::object_t> first;
    std::weak_ptr<unit::object_t> second;
    int32_t zero = 0;
    int32_t a = 0;
    int32_t b = 0;
};
weak_pair_record_t weak_pair_record(unit::object_t* object, int32_t a, int32_t b);

// Whether a unit of the battle has a passive of kind 131 (with `restricted`, only valets count).
bool any_unit_has_passive_131(battle_state_t& state, bool restricted);

// The range code's result record (moved, never copied).
struct range_result_t {
    int32_t values[4] = {0, 0, 0, 0};
    std::vector<stratum::grid_point> cells;
    std::list<int32_t> ids;
    range_result_t() = default;
    range_result_t(range_result_t&&) = default;
    range_result_t& operator=(range_result_t&&) = default;
    range_result_t(const range_result_t&) = delete;
    range_result_t& operator=(const range_result_t&) = delete;
};

// Where the non-player phase gathers marker changes of floor objects near the player.
struct marker_batch_t {
    explicit marker_batch_t(int32_t* pc_word) : word(pc_word) {}
    std::vector<int32_t> changed;
    std::map<int32_t, int32_t> markers;
    int32_t zero = 0;
    int32_t* word = nullptr;
    bool flag = false;
    std::vector<int32_t> shown;
};

} // namespace quillon::battle::logic
