#include "battle/logic/valet_turns.h"

#include <utility>

namespace quillon::battle::logic {

namespace {

valet_turns_refresher_t& refresher() {
    static valet_turns_refresher_t r;
    return r;
}

} // namespace

void set_valet_turns_refresher(valet_turns_refresher_t r) {
    refresher() = std::move(r);
}

act::order_list_t refresh_valet_turns(system_t& battle, int32_t cell, int32_t a, int32_t b, int32_t c) {
    return refresher() ? refresher()(battle, cell, a, b, c) : act::order_list_t{};
}

} // namespace quillon::battle::logic
