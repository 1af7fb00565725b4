#include "data/target_t.h"

#include "data/MasterRows.h"
#include "data/MasterTables.h"

namespace quillon::data {

bool target_t::info_flag(const uint8_t* row) {
    if (!row)
        return false;
    const info::skillinf_t skill(row);
    switch (skill.kind()) {
    case 2:
    case 9:
    case 11:
    case 18:
    case 34:
        return true;
    case 4: {
        const auto condition = info::condition_row(skill.parameter(0));
        return condition && (condition->flags51() & 0x01) != 0;
    }
    case 8:
        return skill.parameter(0) < 0 || skill.parameter(1) < 0 || skill.parameter(2) < 0;
    default:
        return false;
    }
}

} // namespace quillon::data
