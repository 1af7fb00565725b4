// The argument record of one run of the execution engine: which use record drives the action, which item is
// used and where it comes from, and how the use is announced. Built on the caller's stack, used for one run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle {
namespace act {
class order_t;
}
namespace unit {
class object_t;
class unit_t;
} // namespace unit

namespace logic {

class exec_request_t {
  public:
    // An item index that means "the item comes from item_holder".
    static constexpr int32_t from_holder = INT32_MIN;

    // A skill or normal attack (of the player, or of a decision maker with npc_announce). `source` raises no
    // weak count when it holds no control block.
    exec_request_t(const uint8_t* record, int32_t context_value, const std::weak_ptr<void>& source,
                   bool npc_announce);
    // Consuming or throwing entry `item_index` of the player's item list.
    static exec_request_t for_listed_item(int32_t item_index, const uint8_t* record, int32_t context_value);
    // Using the skill of an item held by `holder`.
    static exec_request_t for_held_skill(const std::shared_ptr<unit::object_t>& holder, const uint8_t* record,
                                         int32_t context_value);
    // Using the item held by `holder` on a target, with a private copy of it.
    static exec_request_t for_item(const std::shared_ptr<unit::object_t>& holder, const uint8_t* record,
                                   const uint8_t* item_record, std::shared_ptr<void>&& extra);

    exec_request_t(exec_request_t&&) = default;
    exec_request_t(const exec_request_t&) = delete;
    exec_request_t& operator=(const exec_request_t&) = delete;
    exec_request_t& operator=(exec_request_t&&) = delete;
    // Destroys callback, then releases extra_b, extra_a, source, item and item_holder, then frees targets.
    ~exec_request_t();

    // The record that drives the action: item_record when set, else record.
    const uint8_t* effective_record() const { return item_record ? item_record : record; }
    // The first int of a use record (its id), 0 for none.
    static int32_t record_id(const uint8_t* record);

    const uint8_t* record = nullptr;
    const uint8_t* item_record = nullptr;
    const uint8_t* third_record = nullptr;
    std::vector<int32_t> targets;
    int32_t item_id = 0; // 0: no item
    std::weak_ptr<unit::object_t> item_holder;
    int32_t item_index = from_holder;
    std::shared_ptr<data::item_t> item;
    int32_t engine_a = 0;
    int32_t engine_b = 0;
    bool npc_announce = false; // announced with text 116
    int32_t user_name_id = 0;  // not 0: the name that stands for the user in the announcement
    bool first_switch = true;
    bool second_switch = false;
    int32_t engine_value = 0;
    std::weak_ptr<void> source;
    std::shared_ptr<void> extra_a;
    std::shared_ptr<void> extra_b;
    int32_t context_value = 0;
    int32_t engine_c = 0;
    int32_t engine_d = 0;
    std::function<void()> callback;
    int32_t announce_text = 0; // 0 the record's default, -1 none, else a battle text id
    // The unit the use is aimed at, when the caller names one: the engine prefers the choice that covers it.
    std::weak_ptr<unit::unit_t> aimed_unit;
    int32_t act_word = 0;       // copied into the act action
    bool source_hits = false;   // a use started by a source still hits its victims
    bool counter_skill = false; // a hit may start a counter skill
    uint8_t command_run = 0;    // 1 once a command run carries the request
    // The floor trap whose row set the use off (null for any other use), its object id (0 none), and whether
    // the trap's floor-wide effects take hold (1 unless the trap's caller says otherwise).
    const uint8_t* trap_row = nullptr;
    int32_t trap_object = 0;
    uint8_t trap_effects = 1;
    // What the caller shows after the action's own orders (log lines naming the items a use worked on), and
    // the use records it changed for this run, kept while the request lives.
    using presentation_hook_t = std::function<void(std::vector<std::shared_ptr<act::order_t>>& orders)>;
    std::vector<presentation_hook_t> presentation_hooks;
    std::vector<std::vector<uint8_t>> row_copies;

  private:
    exec_request_t() = default;
};

} // namespace logic
} // namespace quillon::battle
