#include "battle/logic/Presenters.h"
#include "qlib/HookRegistry.h"

#include <utility>

namespace quillon::battle::logic {

namespace {

condition_change_presenter_t& installed_presenter() {
    static condition_change_presenter_t presenter;
    return presenter;
}

unit_presenter_binder_t& installed_binder() {
    static unit_presenter_binder_t binder;
    return binder;
}

} // namespace

void set_unit_presenter_binder(unit_presenter_binder_t binder) {
    installed_binder() = std::move(binder);
}
QUILLON_HOOK("battle", "set_unit_presenter_binder", installed_binder(), installed_binder() = nullptr);

void bind_unit_presenters(order_list_t& orders, unit::unit_t& unit, const std::vector<int32_t>& before,
                          const std::vector<int32_t>& after, unit_presenters_t* presenters) {
    if (const unit_presenter_binder_t& binder = installed_binder())
        binder(orders, unit, before, after, presenters);
}

void set_condition_change_presenter(condition_change_presenter_t presenter) {
    installed_presenter() = std::move(presenter);
}
QUILLON_HOOK("battle", "set_condition_change_presenter", installed_presenter(),
             installed_presenter() = nullptr);

void present_condition_change(act::action_t& action, unit::unit_t& unit, const std::vector<int32_t>& before,
                              const std::vector<int32_t>& after, const std::vector<int32_t>& added,
                              int32_t kind) {
    if (const condition_change_presenter_t& presenter = installed_presenter())
        presenter(action, unit, before, after, added, kind);
}

} // namespace quillon::battle::logic
