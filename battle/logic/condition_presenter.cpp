#include "battle/logic/Presenters.h"
#include "battle/logic/unit_presenters.h"
#include "qlib/HookRegistry.h"

#include <set>
#include <utility>

namespace quillon::battle::logic {

namespace {

condition_change_presenter_t& testing_presenter() {
    static condition_change_presenter_t presenter;
    return presenter;
}

unit_presenter_binder_t& testing_binder() {
    static unit_presenter_binder_t binder;
    return binder;
}

} // namespace

void set_unit_presenter_binder_for_testing(unit_presenter_binder_t binder) {
    testing_binder() = std::move(binder);
}
QUILLON_HOOK("battle", "set_unit_presenter_binder_for_testing", testing_binder(), testing_binder() = nullptr);

void bind_unit_presenters(order_list_t& orders, unit::unit_t& unit, const std::vector<int32_t>& before,
                          const std::vector<int32_t>& after, unit_presenters_t* presenters) {
    if (const unit_presenter_binder_t& binder = testing_binder()) {
        binder(orders, unit, before, after, presenters);
        return;
    }
    present_unit_change_orders(orders, unit, before, after, presenters ? *presenters : unit_presenters_t{});
}

void set_condition_change_presenter_for_testing(condition_change_presenter_t presenter) {
    testing_presenter() = std::move(presenter);
}
QUILLON_HOOK("battle", "set_condition_change_presenter_for_testing", testing_presenter(),
             testing_presenter() = nullptr);

void present_condition_change(act::action_t& action, unit::unit_t& unit, const std::vector<int32_t>& before,
                              const std::vector<int32_t>& after, const std::vector<int32_t>& added,
                              int32_t kind) {
    if (const condition_change_presenter_t& presenter = testing_presenter()) {
        presenter(action, unit, before, after, added, kind);
        return;
    }
    present_unit_change_in_action(action, unit, before, after, std::set<int32_t>(added.begin(), added.end()),
                                  kind, 0);
}

} // namespace quillon::battle::logic
