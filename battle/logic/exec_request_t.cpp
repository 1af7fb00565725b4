#include "battle/logic/exec_request_t.h"

#include "battle/unit/object_t.h"
#include "data/Items.h"
#include "qlib/qdlFLD.h"

namespace quillon::battle::logic {

namespace {

int32_t held_item_id(const std::shared_ptr<unit::object_t>& holder) {
    data::item_t* item = holder ? holder->held_item() : nullptr;
    return item ? item->id : 0;
}

} // namespace

exec_request_t::exec_request_t(const uint8_t* record, int32_t context_value,
                               const std::weak_ptr<void>& source, bool npc_announce)
    : record(record), npc_announce(npc_announce), context_value(context_value) {
    // An empty source is left untouched, so no control block is reached.
    if (!source.owner_before(std::weak_ptr<void>()) && !std::weak_ptr<void>().owner_before(source))
        return;
    this->source = source;
}

exec_request_t exec_request_t::for_listed_item(int32_t item_index, const uint8_t* record,
                                               int32_t context_value) {
    exec_request_t r;
    r.record = record;
    r.item_id = record_id(record);
    r.item_index = item_index;
    r.context_value = context_value;
    return r;
}

exec_request_t exec_request_t::for_held_skill(const std::shared_ptr<unit::object_t>& holder,
                                              const uint8_t* record, int32_t context_value) {
    exec_request_t r;
    r.record = record;
    r.item_id = held_item_id(holder);
    r.item_holder = holder;
    r.context_value = context_value;
    return r;
}

exec_request_t exec_request_t::for_item(const std::shared_ptr<unit::object_t>& holder, const uint8_t* record,
                                        const uint8_t* item_record, std::shared_ptr<void>&& extra) {
    exec_request_t r;
    r.record = record;
    r.item_record = item_record;
    r.item_id = held_item_id(holder);
    r.item_holder = holder;
    if (data::item_t* held = holder ? holder->held_item() : nullptr)
        r.item = std::make_shared<data::item_t>(*held);
    r.extra_b = std::move(extra);
    return r;
}

exec_request_t::~exec_request_t() {
    callback = nullptr;
    extra_b.reset();
    extra_a.reset();
    source.reset();
    item.reset();
    item_holder.reset();
    targets.clear();
    targets.shrink_to_fit();
}

int32_t exec_request_t::record_id(const uint8_t* record) {
    return record ? fld_detail::le_i32(record) : 0;
}

} // namespace quillon::battle::logic
