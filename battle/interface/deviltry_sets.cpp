#include "battle/interface/deviltry_sets.h"

#include "data/MasterQueries.h"

namespace quillon::battle {

deviltry_sets_t::deviltry_sets_t() = default;
deviltry_sets_t::~deviltry_sets_t() = default;

const info::deviltry_set_t& deviltry_sets_t::up_to_99() {
    if (!all)
        all = std::make_unique<info::deviltry_set_t>(info::deviltry_set_t::build(99));
    return *all;
}

void deviltry_sets_t::drop() {
    all.reset();
    unsettled.reset();
    unsettled_count = -1;
}

deviltry_sets_t& deviltry_sets() {
    static deviltry_sets_t sets;
    return sets;
}

} // namespace quillon::battle
