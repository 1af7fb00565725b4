#include "battle/logic/actions/message_action.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/unit/unit_t.h"
#include "data/ItemText.h"
#include "data/Items.h"
#include "data/MasterRows.h"
#include "qlib/SystemTimer.h"

namespace quillon::battle::logic {

namespace {

constexpr double kPendingLifetime = 30.0;
constexpr uint32_t kItemTag = 2;

uint32_t top_byte(int32_t id) {
    return uint32_t(id) >> 24;
}

bool subject_matches(int32_t subject, const unit::unit_t& u) {
    switch (top_byte(subject)) {
    case 0x00:
        return subject == u.origin_row_id();
    case 0x20:
        return subject == u.id;
    default:
        return false;
    }
}

bool object_matches(int32_t object, const exec_request_t* request, const uint8_t* effect) {
    const uint32_t top = top_byte(object);
    if (top >= 0x02 && top <= 0x08)
        return request && object == request->item_id;
    if (top == 0x10)
        return effect && object == fld_detail::le_i32(effect);
    return false;
}

template <int N> std::unique_ptr<act::suborder_t> line_on(uint64_t serial, basic_string_t<char16_t> text) {
    return std::make_unique<act::show_log_t<N>>(serial, std::move(text));
}

// A log line on channel 0 to 8; any other channel logs on 5.
std::unique_ptr<act::suborder_t> message_action_log_line(int32_t channel, uint64_t serial,
                                                         basic_string_t<char16_t> text) {
    switch (channel) {
    case 0:
        return line_on<0>(serial, std::move(text));
    case 1:
        return line_on<1>(serial, std::move(text));
    case 2:
        return line_on<2>(serial, std::move(text));
    case 3:
        return line_on<3>(serial, std::move(text));
    case 4:
        return line_on<4>(serial, std::move(text));
    case 6:
        return line_on<6>(serial, std::move(text));
    case 7:
        return line_on<7>(serial, std::move(text));
    case 8:
        return line_on<8>(serial, std::move(text));
    default:
        return line_on<5>(serial, std::move(text));
    }
}

} // namespace

std::deque<pending_tag_t>& pending_tags() {
    static std::deque<pending_tag_t> list;
    return list;
}

void record_pending_item_tag(int32_t subject, int32_t object, const data::item_t& item) {
    if (!item.info)
        return;
    const std::u16string text = data::item_description(item, 0, 5, 10, 3, 8, true, true, false);
    pending_tag_t entry;
    entry.stamp = SystemTimer::now();
    entry.subject = subject;
    entry.object = object;
    entry.tag = kItemTag;
    entry.colour = btText::colour_item;
    entry.value = basic_string_t<char16_t>(text.c_str(), int32_t(text.size()));
    pending_tags().push_back(std::move(entry));
}

bool message_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    const int32_t id = effect ? fld_detail::le_i32(effect + 32) : 0;
    if (id == 0)
        return true;
    btText::message_t text = btText::expand(id);
    const double limit = SystemTimer::now() - kPendingLifetime;
    const unit::unit_t* u = actor ? actor->unit_ptr : nullptr;
    std::deque<pending_tag_t>& list = pending_tags();
    for (auto it = list.begin(); it != list.end();) {
        if (u && subject_matches(it->subject, *u) && object_matches(it->object, request, effect)) {
            text.put_tag(it->tag, it->value, it->colour);
            it = list.erase(it);
        } else if (it->stamp <= limit) {
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    if (u)
        text.put_unit_coloured(u->current_row_id(),
                               u->ally_flags() ? btText::colour_friend : btText::colour_foe);
    if (act)
        act->suborders.push_back(
            message_action_log_line(fld_detail::le_i32(effect + 40), act->action_serial,
                                    basic_string_t<char16_t>(text.text.c_str(), int32_t(text.text.size()))));
    return true;
}

} // namespace quillon::battle::logic
