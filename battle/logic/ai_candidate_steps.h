// The steps of the non-player action attempt that narrow, widen and order its skill candidates by the unit's
// passives and row flags, and the use rate a candidate is tested with.
#pragma once

#include "battle/logic/ai_action.h"

#include <cstdint>
#include <vector>

namespace quillon::battle::logic {

class ai_t;

// Passive 141 (hostile bit 1 only): its skills are used at most once while the controller lives. Then the
// two suppression sets: the first removes its skills, the second removes a non-player unit's skills already
// used (any other unit's at once). Both switch the controller's record of used skills on.
void restrict_by_passives(unit::unit_t& unit, ai_t* ai, std::vector<skill_candidate_t>& candidates);
// Records a skill a non-player unit used while its controller keeps the record.
void note_used_skill(ai_t& ai, int32_t skill_id);

// The unit's passive-123 rows, all in collection order, each by its mode (float at 36, plus 0.1, truncated):
// 0 always, 1 on a stage of the kind in the low byte of word 16, 2 while a living unit of data row word 16 is
// in the battle, 3 while none is. An applying row removes the candidates of skill word 20 and, when word 24
// is set, adds a slot of that skill (levels at 28 and 30, rate at 32; flagged when a removed candidate was,
// or when none was removed); the added slots are appended at the end.
void add_passive_123_slots(unit::unit_t& unit, std::vector<skill_candidate_t>& candidates);

// A valet whose reference heads a unit chain with records leaves its attacks (skills with an effect row of
// kind 2) out.
void drop_attacks_beside_chain(const unit::unit_t& unit, const unit::unit_t* reference,
                               std::vector<skill_candidate_t>& candidates);

// A unit whose row has byte 69 bit 7: the first candidate of a skill family (effect kind 40) gives way, at
// the end of the list, to one candidate per family member (ids at bytes 32 to 44, 0 and 0x80000000 empty),
// each with the removed slot's levels and its use rate times the member's factor (bytes 52 to 64; a NaN
// factor keeps the rate).
void expand_skill_family(const unit::unit_t& unit, std::vector<skill_candidate_t>& candidates);

// Passive 93 puts the skills outside the normal-attack mark first (stable); a row with byte 74 bit 4 moves
// each skill of the normal-attack class by byte 80 bit 6 alone in front of the latest marked one.
void order_by_class(const unit::unit_t& unit, std::vector<skill_candidate_t>& candidates);

// The chance a candidate is used with: its rate in percent over 100, raised by passive 103 rows naming it,
// by the early-turn boost of a hostile bit-1 unit that skips its turns, doubled with byte 87 bit 4 while the
// unit is linked, and scaled by passive 93 (not for the normal-attack class).
double candidate_use_rate(unit::unit_t& unit, const ai_t& ai, const skill_candidate_t& candidate,
                          const uint8_t* row, uint32_t turn);

} // namespace quillon::battle::logic
