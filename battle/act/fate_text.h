// The battle-log line of a unit an action beat: its special defeat, the party that beat it, or how it fell.
#pragma once

#include <string>

namespace quillon::battle::act {

class action_t;
struct result_entry_t;

// Text 141 for a unit whose row marks a special defeat (row byte 70 bit 1); else by the entry's text kind
// (`fate_cause`): 2 names the party that beat it (the entry's culprit, else the acting unit) in its side's
// colour (text 244), 3 or more is text 106, below 2 text 107. The beaten unit's name is orange.
std::u16string fate_text(const result_entry_t& entry, const action_t& action);

} // namespace quillon::battle::act
