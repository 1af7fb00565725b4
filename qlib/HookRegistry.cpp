#include "qlib/HookRegistry.h"

#include <cstring>

namespace quillon::hooks {

namespace {

std::vector<hook_t>& registry() {
    // Made on first use: registrations run during static initialisation, in no fixed order.
    static std::vector<hook_t> hooks;
    return hooks;
}

} // namespace

bool register_hook(const hook_t& hook) {
    registry().push_back(hook);
    return true;
}

const std::vector<hook_t>& registered_hooks() {
    return registry();
}

bool is_test_hook(const char* name) {
    static constexpr char suffix[] = "_for_testing";
    const size_t n = name ? std::strlen(name) : 0;
    const size_t k = sizeof suffix - 1;
    return n >= k && std::strcmp(name + n - k, suffix) == 0;
}

void reset_all_hooks_for_testing() {
    for (const hook_t& hook : registry())
        if (hook.reset)
            hook.reset();
}

} // namespace quillon::hooks
