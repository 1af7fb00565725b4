#include "battle/logic/defeat_services.h"

namespace quillon::battle::logic {

defeat_services_t& defeat_services() {
    static defeat_services_t services;
    return services;
}

void reset_defeat_services() {
    defeat_services() = defeat_services_t{};
}

int32_t config_amount(system_t& system, int32_t id) {
    const auto& hook = defeat_services().config_amount;
    return hook ? hook(system, id) : 0;
}

void present_sinking(system_t& system, unit::litem_t& item, double seconds) {
    if (const auto& hook = defeat_services().sinking)
        hook(system, item, seconds);
}

condition_resolution_t defeat_condition_resolution(system_t& system, unit::unit_t& unit,
                                                   const uint8_t* passive) {
    const auto& hook = defeat_services().resolve_condition;
    return hook ? hook(system, unit, passive) : condition_resolution_t{};
}

} // namespace quillon::battle::logic
