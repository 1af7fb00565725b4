#include "battle/logic/dungeon_roles.h"

#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"

namespace quillon::battle::logic {

bool dungeon_chance(double p) {
    if (!(p > 0.0))
        return false;
    data::dungeon_t& record = data::dungeon().edit();
    return Xorshift::bernoulli32(record.seed[chance_seed], p);
}

} // namespace quillon::battle::logic
