#include "tests/support/battle/FakeUnit.h"

#include "qlib/qdlFLD.h"

namespace battletest {

FakeUnit::FakeUnit(int32_t unit_id, int32_t row_id, uint32_t order, bool flag, double life)
    : life_value(life) {
    this->unit_id = unit_id;
    key = {order, flag};
    set_row_id(row_id);
}

void FakeUnit::set_row_id(int32_t id) {
    for (int i = 0; i < 4; ++i)
        row_bytes[size_t(i)] = uint8_t(uint32_t(id) >> (8 * i));
    row = row_bytes.data();
}

std::shared_ptr<FakeUnit> MakeUnit(int32_t unit_id, int32_t row_id, uint32_t order, bool flag, double life) {
    return std::make_shared<FakeUnit>(unit_id, row_id, order, flag, life);
}

} // namespace battletest
