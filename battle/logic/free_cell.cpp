#include "battle/logic/free_cell.h"

namespace quillon::battle::logic {

int32_t wrap_into(int32_t v, int32_t lo, int32_t hi) {
    const int64_t r = int64_t(hi) - lo;
    if (r == 0)
        return lo;
    const int64_t d = int64_t(v) - lo;
    if (d >= 0)
        return int32_t(lo + d % r);
    return int32_t(lo + (r + d % r) % r);
}

} // namespace quillon::battle::logic
