// The battle log's line for an item the camp sends to storage while a battle runs: the player's unit, the
// item's description in the item colour and the thing used to send it.
#pragma once

#include <cstdint>
#include <string>

namespace quillon::Interface {
class interface_t;
}

namespace quillon::battle::logic {

// The line (battle message 222): empty when the battle texts hold none.
std::u16string item_transfer_line(const std::u16string& description, int32_t used_id, int32_t player_unit);
// Adds the line to the presentation's battle log; nothing without a presentation or a line.
void log_item_transfer(Interface::interface_t* presentation, const std::u16string& description,
                       int32_t used_id, int32_t player_unit);

} // namespace quillon::battle::logic
