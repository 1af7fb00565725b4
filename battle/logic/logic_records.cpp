#include "battle/logic/logic_records.h"

#include "battle/unit/unit_t.h"
#include "data/MasterTables.h"
#include "data/Valets.h"

namespace quillon::battle::logic {

namespace {

std::weak_ptr<unit::object_t> weak_of(unit::unit_t& unit) {
    return unit.shared_object();
}

} // namespace

weak_pair_record_t make_unit_pair(unit::unit_t& actor, unit::unit_t& other) {
    return make_unit_pair_with(actor, other, 0, 0);
}

weak_pair_record_t make_unit_pair_with(unit::unit_t& actor, unit::unit_t& other, int32_t value,
                                       int32_t kind) {
    weak_pair_record_t record;
    record.first = weak_of(actor);
    record.second = weak_of(other);
    record.a = value;
    record.b = kind;
    return record;
}

weak_pair_record_t make_self_pair(unit::unit_t& unit, int32_t value, int32_t kind) {
    return weak_pair_record(&unit, value, kind);
}

std::unique_ptr<motion_record_t> make_motion_record(int32_t unit, float angle, cell_pair_t a, cell_pair_t b,
                                                    cell_pair_t c, const std::shared_ptr<void>& shared,
                                                    float first, float second, double span, uint8_t flag) {
    auto record = std::make_unique<motion_record_t>();
    record->unit = unit;
    record->angle = angle;
    record->cells = {a, b, c};
    record->shared = shared;
    record->first = first;
    record->second = second;
    record->span = span;
    record->flag = flag;
    return record;
}

std::unique_ptr<motion_record_t> make_motion_record(int32_t unit, float angle, cell_pair_t a, cell_pair_t b,
                                                    const std::shared_ptr<void>& shared, float first,
                                                    float second, double span, uint8_t flag, int32_t word) {
    auto record = make_motion_record(unit, angle, a, b, b, shared, first, second, span, flag);
    record->word = word;
    return record;
}

act::drop_entry_t make_drop_entry(int32_t kind, const std::shared_ptr<void>& owner,
                                  std::shared_ptr<void>&& object, const std::pair<int32_t, int32_t>& words) {
    return act::drop_entry_t(kind, 0, 0, owner, std::move(object), words);
}

act::drop_entry_t make_drop_entry(int32_t kind, int32_t target, int32_t value,
                                  const std::shared_ptr<void>& owner, std::shared_ptr<void>&& object,
                                  const std::pair<int32_t, int32_t>& words) {
    return act::drop_entry_t(kind, target, value, owner, std::move(object), words);
}

equip_drop_entry_t make_equip_drop_entry(std::pair<std::shared_ptr<void>, std::shared_ptr<void>>&& moved,
                                         const std::pair<int32_t, int32_t>& copied,
                                         const std::shared_ptr<void>& owner, int32_t word) {
    equip_drop_entry_t entry;
    entry.moved = std::move(moved);
    entry.copied = copied;
    entry.owner = owner;
    entry.word = word;
    return entry;
}

int32_t adopt_summoned_valet(int32_t valet_id, const summoner_growth_t& growth) {
    const std::optional<info::unitinf_t> row = info::unit_row(valet_id);
    if (!row || !(row->unit_flags() & 0x04))
        return -1;
    // Looked at first without marking the roster changed.
    if (!data::peek_valet(valet_id))
        return 0;
    data::find_valet(valet_id)->assign_growth(growth.level, growth.best, growth.experience);
    return 1;
}

} // namespace quillon::battle::logic
