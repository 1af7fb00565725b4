#include "battle/control/btCallbacks.h"

#include "battle/act/commands.h"
#include "battle/act/state_orders.h"
#include "battle/control/btMain.h"
#include "battle/interface/interface_t.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "data/ItemText.h"
#include "data/MasterRows.h"

#include <utility>

namespace quillon::battle {

namespace {

constexpr uint8_t unlisted_flag = 0x08;

} // namespace

std::shared_ptr<unit::litem_t> shared_item(unit::litem_t& item) {
    return std::static_pointer_cast<unit::litem_t>(item.shared_object());
}

bool is_unlisted(const unit::lower_t& object) {
    return object.row && (info::unitinf_t(object.row).flags71() & unlisted_flag) != 0;
}

lower_visitor_t trap_of_kind(int32_t row_id) {
    return [row_id](unit::lower_t& object) {
        return dynamic_cast<unit::ltrap_t*>(&object) && object.row_id() == row_id;
    };
}

lower_visitor_t item_stackable_with(const data::item_t& item) {
    return [item](unit::lower_t& object) {
        const auto* floor_item = dynamic_cast<unit::litem_t*>(&object);
        return floor_item && floor_item->item.stackable_with(item);
    };
}

lower_visitor_t item_matches(const data::item_t& item) {
    return [item](unit::lower_t& object) {
        const auto* floor_item = dynamic_cast<unit::litem_t*>(&object);
        return floor_item && floor_item->item == item;
    };
}

lower_visitor_t collect_floor_contents(std::vector<data::item_t>& items, std::set<const uint8_t*>& rows) {
    return [&items, &rows](unit::lower_t& object) {
        if (is_unlisted(object))
            return false;
        if (const auto* floor_item = dynamic_cast<unit::litem_t*>(&object)) {
            items.push_back(floor_item->item);
        } else if (const auto* trap = dynamic_cast<unit::ltrap_t*>(&object)) {
            // A trap's `ext` is its hidden flag.
            if (!trap->ext)
                rows.insert(object.row);
        } else {
            const int32_t kind = object.row_kind();
            if (kind == 3 || kind == 5)
                rows.insert(object.row);
        }
        return false;
    };
}

lower_visitor_t collect_pickups(std::vector<pickup_t>& pickups, bool& blocked) {
    return [&pickups, &blocked](unit::lower_t& object) {
        if (auto* floor_item = dynamic_cast<unit::litem_t*>(&object)) {
            pickups.push_back({shared_item(*floor_item), floor_item->item});
            return false;
        }
        if (is_unlisted(object))
            return false;
        blocked = true;
        return true;
    };
}

std::function<bool(int32_t)> item_id_in_set(std::set<int32_t> ids) {
    return [ids = std::move(ids)](int32_t id) { return ids.contains(id); };
}

std::function<void(unit::litem_t&, const data::item_t&)>
floor_item_footer(std::shared_ptr<driver::has_push_t> container, const Interface::interface_t& iface) {
    // A weak link: the callback may be kept by the presentation it draws through.
    std::weak_ptr<Interface::implement_t> weak = iface.owner;
    return [container = std::move(container), weak](unit::litem_t& floor_item, const data::item_t& item) {
        const std::shared_ptr<Interface::implement_t> implement = weak.lock();
        if (!container || !implement || !implement->handle)
            return;
        const Interface::interface_t& iface = *implement->handle;
        const std::u16string text = data::item_description(item, 0, 3, 8, 3, 8, false, false, false);
        container->push(act::cmd::footer(iface, floor_item.id, basic_string_t<char16_t>(text.c_str())));
    };
}

std::function<bool(const data::item_t&)> enemy_item_writer(std::u16string& dump, std::u16string& separator) {
    return [&dump, &separator](const data::item_t& item) {
        dump += separator;
        dump += data::item_description(item, 0, 5, 10, 3, 8, false, false, true);
        separator.assign(1, u',');
        return false;
    };
}

std::function<void()> win_wait_done(std::weak_ptr<system_t> battle) {
    return [battle = std::move(battle)] {
        if (std::shared_ptr<system_t> system = battle.lock())
            if (std::shared_ptr<controller_link_t> controller = system->player_controller.lock())
                controller->remove_self();
    };
}

std::function<void(bool)> event_answer(std::weak_ptr<main_t> dialog, floor_event_t accepted) {
    return [dialog = std::move(dialog), accepted = std::move(accepted)](bool yes) {
        if (!yes || !accepted)
            return;
        driver::node_ptr after;
        if (std::shared_ptr<main_t> controller = dialog.lock(); controller && controller->iface)
            if (std::shared_ptr<driver::container_t> container = controller->iface->driver())
                after = container->join();
        accepted(after);
    };
}

namespace {

void append_log_line(act::order_list_t& orders, const std::u16string& text) {
    if (text.empty())
        return;
    auto order = std::make_shared<act::log_t>();
    order->serial = logic::action_serial();
    order->text = basic_string_t<char16_t>(text.c_str());
    orders.push_back(std::move(order));
}

} // namespace

log_builder_t log_two_names(std::u16string first, std::u16string second) {
    return [first = std::move(first), second = std::move(second)](act::order_list_t& orders) {
        btText::message_t m = btText::expand(101);
        m.put_tag(2, std::u16string_view(first), nullptr);
        m.put_tag(2, std::u16string_view(second), nullptr);
        append_log_line(orders, m.text);
    };
}

log_builder_t log_each_name(std::multimap<int32_t, std::u16string> names) {
    return [names = std::move(names)](act::order_list_t& orders) {
        for (const auto& [id, name] : names) {
            (void)id;
            btText::message_t m = btText::expand(97);
            m.put_tag(2, std::u16string_view(name), nullptr);
            append_log_line(orders, m.text);
        }
    };
}

} // namespace quillon::battle
