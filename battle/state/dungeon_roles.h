// Which stream or field of the dungeon record ("dungeon" section) each battle rule draws from or keeps its
// value in. The record names no roles itself; every role the battle reads is listed here with its slot.
#pragma once

#include "qlib/Xorshift.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace quillon::battle::logic {

// The record's plain generator, seed 26 (the record's own layout gives it this seat): the battle system's
// chance checks (the attack miss check among them), and the burning of items, which names no stream of its
// own (it draws from a copy and moves the stored one a step on).
constexpr int32_t chance_seed = 26;

// The player's life bonus, added to its maximum life: `value8`, the record's only double.
double life_bonus();
// The player's TP bonus, added to the TP ceiling of the configuration: `after_value8[1]`, the int the record
// keeps beside the life bonus (the other int there is never saved, so it cannot hold a lasting bonus).
int32_t tp_bonus();
// The next-floor step's values. The per-floor summon flag and count (cleared by the step, set and counted by
// the summon effects) are `byte_b` and `after_byte_b[1]`, the bool and the int the record saves one after
// the other; the serial where the current floor's type-1 form began is `after_byte_b[0]`, the int saved
// just before them. The record gives them no other role.
void clear_floor_summons();
// The summon flag: set when owned valets were called at random, cleared by a ring summon. The count: ring
// summons on this floor.
bool valet_summoned();
void set_valet_summoned(bool on);
int32_t ring_summon_count();
void count_ring_summon();
void remember_form_serial(int32_t serial);
int32_t form_serial();
// The voice byte of the player's entry voices: `byte_c`, a byte the record keeps and no other rule reads.
uint8_t entry_voice_byte();

// The counter of the passives of kind 14 that a new battle starts at 0: `after_seed24`, the int the record
// saves after seed 24, which no other rule reads.
void set_passive_14_counter(int32_t value);
int32_t passive_14_counter();

// The difficulty's reveal flags copied at a floor's start (the floor-start reveals read them back): the
// record's four flag bytes, saved together as one 32-bit word and read by no other rule.
void set_reveal_flags(uint32_t flags);
uint32_t reveal_flags();

// The valets' places before the turn's first formation, unit data id -> (cell index, 0xFFFFFFFF off the grid;
// direction): `marks`, the record's one map; the formation flag of the turn is `after_marks`, the byte saved
// after it. The player's turn start clears both (clear_formation).
using formation_places_t = std::map<int32_t, std::pair<uint32_t, int32_t>>;
const formation_places_t& formation_places();
void remember_formation_places(formation_places_t places);
bool formation_flag();
void set_formation_flag();
void clear_formation();

// The record's per-turn list with its count and flag has no saved slot: the record holds it as fields of
// its own beside the saved ones (data::dungeon_t::per_turn), since nothing in it outlasts a turn. The
// player's turn start empties a flagged or non-empty list, marking the section changed; an empty, unflagged
// list is left alone.
void clear_per_turn_list();
// The valet that comes back in place of a lost one: `block`, the record's one owned record, which a lost
// valet's fall writes (its cell, facing, stored growth, unit data id and reference value, in that order).
// The controller takes it at its next frame and draws the newcomer from the list the unit data id names,
// leaving out the lost valet's own id (its reference value).
struct pending_arrival_t {
    int32_t x = 0, y = 0;
    int32_t facing = 0;
    int32_t level = 1, best = 1, experience = 0;
    int32_t list_id = 0;
    int32_t valet_id = 0;
};
// Takes the pending arrival out of the record (none: nothing pending, the record untouched).
std::optional<pending_arrival_t> take_pending_arrival();

// The arrival lines of the input phase's first opening. The value remembered for battles of kind 3 (the
// floor serial they last spoke on): `after_seed25`, the int the record saves after seed 25, which no other
// rule reads. The arrival-speech flag of the other battles: `flag_a`, one of the record's two bytes that
// start at 1, so the first battle of a dungeon speaks them once; no other rule reads it.
int32_t remembered_arrival_value();
void remember_arrival_value(int32_t value);
// Clears the flag and answers whether it was set.
bool take_arrival_speech_flag();

// One Bernoulli draw with probability p from the record's chance stream; p not above 0 fails without a draw.
// A draw marks the section changed, so a reloaded game repeats the outcome.
bool dungeon_chance(double p);

// The effect actions' streams. The record names none of them, so each role takes a seed no other rule reads:
// seeds 1 to 3 and 6 to 8 are the first singles of the record's order, and the two pairs hold the streams a
// side chooses between (the first of a pair for side class 0, the second otherwise), so that each pair is a
// `bernoulli32_pair` pair.
constexpr int32_t critical_seed = 1;    // critical hits
constexpr int32_t special_hit_seed = 2; // special hits
constexpr int32_t evasion_seed = 3;     // evasion by chance
constexpr int32_t condition_seed = 4;   // pair 4/5: conditions given to each side, and the hit tests of
                                        // curses, appraisals and unequipping
constexpr int32_t reflection_seed = 6;  // reflection by chance
constexpr int32_t drain_seed = 7;       // TP and life drain
constexpr int32_t call_seed = 8;        // calls for help
constexpr int32_t hit_break_seed = 9;   // pair 9/10: conditions a hit breaks, per side
constexpr int32_t duration_seed = 11;   // condition durations and draws among conditions
constexpr int32_t facing_seed = 12;     // the facing a confusion turns a unit to
constexpr int32_t curse_seed = 13;      // curses
constexpr int32_t strike_seed = 14;     // the strike roll that turns a unit to a random direction
constexpr int32_t flick_seed = 15;      // weapons flicked out of the player's hand
constexpr int32_t breakage_seed = 16;   // fragile pieces that break
constexpr int32_t capture_seed = 17;    // captures
// The reactions a hit starts (counterattacks, and the draw and shuffle of counter skills).
constexpr int32_t reaction_seed = 19;
constexpr int32_t item_change_seed = 20; // the item a change turns a used item into
// Pair 21/22: a confused unit's step (the first decides whether it staggers, the second whether it stands
// and where it goes).
constexpr int32_t stagger_seed = 21;
constexpr int32_t theft_seed = 23; // which item a thief takes, and its loot draw
constexpr int32_t warp_seed = 24;  // the destination a warp picks among its candidates
constexpr int32_t valet_seed = 25; // the valet generator: which valet joins from a parameter set
// The placement generator: where summons and bombs land among their candidate cells.
constexpr int32_t placement_seed = 18;
// The combine generator: whether a non-player unit tries to combine with its partner.
constexpr int32_t combine_seed = 28;
// The item-order generator: the order in which the player's items are dropped or forgotten (and the far
// drops' cells for the player). A role of its own, so it takes the last seed no other rule reads.
constexpr int32_t item_order_seed = 29;
// Which of the burnable items burn and how many: the record's plain generator (see chance_seed).
constexpr int32_t cremation_seed = chance_seed;
// Seed 27 feeds the reinforcements (phase_end.h).

// The pending valet call the next non-player step carries out: `block`, the record's owned eight ints (the
// cell's x and y, a facing, the level, best level and experience the valet comes with, the unit it stands in
// for and the parameter set it is drawn from), left by a lost valet that comes back in another shape. Taking
// it empties the slot and marks the section changed; none without a call.
std::optional<std::array<int32_t, 8>> take_pending_valet_call();

// A stream of the record opened for drawing (the section is marked changed); `second` picks the second of a
// pair.
Xorshift::xorshift_t<32>& effect_stream(int32_t seed, bool second = false);
// Advances a stream by one value unless the effect row's byte 84 has bit 7 (a chain hit keeps the streams).
void step_stream_once(Xorshift::xorshift_t<32>& stream, const uint8_t* effect_row);

} // namespace quillon::battle::logic
