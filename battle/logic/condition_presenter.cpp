#include "battle/logic/Presenters.h"

#include <utility>

namespace quillon::battle::logic {

namespace {

condition_change_presenter_t& installed_presenter() {
    static condition_change_presenter_t presenter;
    return presenter;
}

} // namespace

void set_condition_change_presenter(condition_change_presenter_t presenter) {
    installed_presenter() = std::move(presenter);
}

void present_condition_change(act::action_t& action, unit::unit_t& unit, const std::vector<int32_t>& before,
                              const std::vector<int32_t>& after, const std::vector<int32_t>& added,
                              int32_t kind) {
    if (const condition_change_presenter_t& presenter = installed_presenter())
        presenter(action, unit, before, after, added, kind);
}

} // namespace quillon::battle::logic
