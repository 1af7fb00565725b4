#include "tests/support/battle/FakeUnit.h"

#include "platform/windows.h"
#include "qlib/qdlFLD.h"

#include <algorithm>

namespace battletest {

FakeUnit::FakeUnit(int32_t unit_id, int32_t row_id, uint32_t order, bool flag, double life)
    : life_value(life) {
    this->id = unit_id;
    key = {order, flag};
    set_row_id(row_id);
}

const quillon::data::condition_map_t& FakeUnit::conditions() const {
    condition_map_.clear();
    for (int32_t c : condition_ids) {
        quillon::data::condition_entry_t entry;
        entry.source = c;
        condition_map_.emplace(0, entry);
    }
    return condition_map_;
}

bool FakeUnit::has_condition(int32_t id) const {
    return std::binary_search(condition_ids.begin(), condition_ids.end(), id);
}

void FakeUnit::set_row_id(int32_t id) {
    for (int i = 0; i < 4; ++i)
        row_bytes[size_t(i)] = uint8_t(uint32_t(id) >> (8 * i));
    row = row_bytes.data();
}

bool FakeUnit::any_passive_if(int32_t kind, const std::function<bool(const uint8_t* row)>& visit) const {
    for (const auto& row : passive_rows)
        if (quillon::fld_detail::le_i32(row.data() + 12) == kind && visit(row.data()))
            return true;
    return false;
}

void FakeUnit::AddPassiveRow(int32_t kind, float add, float second, int32_t condition, bool negated) {
    std::array<uint8_t, 48> row{};
    put_le_i32(row.data() + 8, condition);
    put_le_i32(row.data() + 12, kind);
    put_le_f32(row.data() + 32, add);
    put_le_f32(row.data() + 36, second);
    put_le_u32(row.data() + 44, negated ? 4u : 0u);
    passive_rows.push_back(row);
    passives.insert(kind);
}

std::shared_ptr<FakeUnit> MakeUnit(int32_t unit_id, int32_t row_id, uint32_t order, bool flag, double life) {
    return std::make_shared<FakeUnit>(unit_id, row_id, order, flag, life);
}

} // namespace battletest
