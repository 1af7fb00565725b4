#include "battle/logic/actions/transfer_log.h"

#include "battle/interface/interface_t.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "scene/driver.h"

namespace quillon::battle::logic {

namespace {

constexpr int32_t transfer_text = 222;

} // namespace

std::u16string item_transfer_line(const std::u16string& description, int32_t used_id, int32_t player_unit) {
    btText::message_t line = btText::expand(transfer_text);
    if (line.text.empty())
        return {};
    line.put_unit(player_unit);
    line.put_tag(2, std::u16string_view(description), btText::colour_item);
    line.put_tag(2, btText::name(used_id), btText::colour_item);
    return line.text;
}

void log_item_transfer(Interface::interface_t* presentation, const std::u16string& description,
                       int32_t used_id, int32_t player_unit) {
    if (!presentation)
        return;
    const std::u16string text = item_transfer_line(description, used_id, player_unit);
    if (text.empty())
        return;
    presentation->driver()->join()->push(
        presentation->log(action_serial(), basic_string_t<char16_t>(text.c_str(), int32_t(text.size()))));
}

} // namespace quillon::battle::logic
