// Small behaviours the battle controller hands to other parts as function objects: predicates and visitors
// over the floor objects, the item-set test, the item writer of the state dump, the log builders of an
// identification, the completion callback of the win event's wait and the answer of a floor-event question.
#pragma once

#include "battle/act/context_t.h"
#include "data/Items.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillon::driver {
class has_push_t;
class node_t;
} // namespace quillon::driver
namespace quillon::Interface {
class interface_t;
}

namespace quillon::battle {

class system_t;
class main_t;
namespace unit {
class lower_t;
class litem_t;
} // namespace unit

// A visitor or predicate over the floor objects; a visitor answers true to stop the walk.
using lower_visitor_t = std::function<bool(unit::lower_t&)>;

// A floor item the player may pick up: the object and the item it held when it was collected.
struct pickup_t {
    std::shared_ptr<unit::litem_t> object;
    data::item_t item;
};

// The floor item's own shared pointer (empty once the object is going).
std::shared_ptr<unit::litem_t> shared_item(unit::litem_t& item);
// Whether the floor object's row carries the flag that keeps it out of the floor searches (byte 71, bit 3).
bool is_unlisted(const unit::lower_t& object);

// A trap whose current row has that id.
lower_visitor_t trap_of_kind(int32_t row_id);
// A floor item whose item stacks with `item`.
lower_visitor_t item_stackable_with(const data::item_t& item);
// A floor item whose item equals `item`.
lower_visitor_t item_matches(const data::item_t& item);
// Never stops. Unlisted objects are skipped; an item adds its item to `items`; a trap that is not hidden adds
// its row to `rows`; any other object adds its row for the row kinds 3 and 5.
lower_visitor_t collect_floor_contents(std::vector<data::item_t>& items, std::set<const uint8_t*>& rows);
// An item appends its pick-up record and the walk goes on; another object that is listed sets `blocked` and
// stops the walk; unlisted objects are passed over.
lower_visitor_t collect_pickups(std::vector<pickup_t>& pickups, bool& blocked);
// Whether an item id is in the set.
std::function<bool(int32_t)> item_id_in_set(std::set<int32_t> ids);

// The item's description becomes the footer text of the floor item's actor, pushed onto the container.
std::function<void(unit::litem_t&, const data::item_t&)>
floor_item_footer(std::shared_ptr<driver::has_push_t> container, const Interface::interface_t& iface);

// Writes the separator and the item's description into the dump text, then makes the separator ","; never
// stops.
std::function<bool(const data::item_t&)> enemy_item_writer(std::u16string& dump, std::u16string& separator);

// The second callback of the win event behind its wait: while the battle and its controller still exist, the
// controller leaves the battle.
// Log builders: one battle-log line naming two items (message 101, the names in turn), and one line per
// named item (message 97) in key order; a line that comes out empty adds no order.
using log_builder_t = std::function<void(act::order_list_t&)>;
log_builder_t log_two_names(std::u16string first, std::u16string second);
log_builder_t log_each_name(std::multimap<int32_t, std::u16string> names);

std::function<void()> win_wait_done(std::weak_ptr<system_t> battle);

// What an accepted floor event does, chained after `after` (empty: at once, nothing to wait for).
using floor_event_t = std::function<void(const std::shared_ptr<driver::node_t>& after)>;
// The answer of a floor-event question asked by `dialog`: a no does nothing; a yes lets the commands the
// presentation is running finish first (a join of its command container) and runs `accepted` after them.
// Without the controller or its presentation a yes runs `accepted` at once.
std::function<void(bool)> event_answer(std::weak_ptr<main_t> dialog, floor_event_t accepted);

} // namespace quillon::battle
