#include "battle/unit/object_t.h"

#include "battle/btText.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"

#include <algorithm>

namespace quillon::battle::unit {

object_t::~object_t() {
    held.reset();
}

int32_t object_t::row_id() const {
    return row ? fld_detail::le_i32(row) : 0;
}

basic_string_t<char16_t> object_t::name() const {
    return btText::entry_t::wide(btText::text(1, row_id()));
}

const std::vector<int32_t>& unit_t::conditions() const {
    static const std::vector<int32_t> none;
    return none;
}

bool unit_t::has_condition(int32_t id) const {
    const std::vector<int32_t>& ids = conditions();
    return std::binary_search(ids.begin(), ids.end(), id);
}

} // namespace quillon::battle::unit
