// The action factory: the effect action of one effect row, by the row's kind (2 to 91), made with the use's
// context; a kind without a class gives none and the engine skips the row.
#pragma once

#include "battle/logic/effect_action.h"

#include <memory>

namespace quillon::battle::logic {

// The action of an effect row, or an empty pointer for a kind without a class (1, the header row, among
// them).
std::unique_ptr<action_t> make_action(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                      exec_request_t* request, const uint8_t* effect, const uint8_t* header);
// The kind-91 action.
std::unique_ptr<action_t> make_nothing(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                       exec_request_t* request, const uint8_t* effect, const uint8_t* header);

} // namespace quillon::battle::logic
