// The runtime hooks of the game's modules: a hook is a call up (a lower module or part asking a higher
// one), stored where the lower one keeps it. Each hook declares itself once beside its storage, so that the
// program's wiring test can name every hook the game leaves at its default, and tests can put every default
// back between cases.
#pragma once

#include <vector>

namespace quillon::hooks {

struct hook_t {
    // The name the wiring test reports: the setter's name, or "record.member" for a member of a record of
    // hooks. A name ending in "_for_testing" is a hook only tests set.
    const char* name = nullptr;
    // The module that owns the storage ("battle", "camp", "data", ...).
    const char* module = nullptr;
    // Whether something other than the default is installed.
    bool (*installed)() = nullptr;
    // Puts the default back.
    void (*reset)() = nullptr;
    // For a hook that an object installs for its own lifetime (a running battle), what installs it; the
    // program's wiring leaves such a hook at its default until that object exists. Null for a hook the
    // program's wiring installs.
    const char* installed_by = nullptr;
};

// Registers a hook; answers true, so that a constant at namespace scope can hold the registration.
bool register_hook(const hook_t& hook);
// Every registered hook, in the order of registration.
const std::vector<hook_t>& registered_hooks();
// Whether the name marks a hook only tests set.
bool is_test_hook(const char* name);
// Puts every registered hook back to its default (between test cases).
void reset_all_hooks_for_testing();

} // namespace quillon::hooks

#define QUILLON_HOOK_JOIN2(a, b) a##b
#define QUILLON_HOOK_JOIN(a, b) QUILLON_HOOK_JOIN2(a, b)
// Registers the hook `name` (a string) of `module` at static initialisation: `is_installed` is an expression
// that is true while something other than the default is installed, and the rest a statement that puts the
// default back. Write it in the source file that holds the hook's storage.
#define QUILLON_HOOK(module, name, is_installed, ...)                                                        \
    [[maybe_unused]] const bool QUILLON_HOOK_JOIN(hook_registered_, __COUNTER__) =                           \
        ::quillon::hooks::register_hook(                                                                     \
            {name, module, []() -> bool { return static_cast<bool>(is_installed); }, []() { __VA_ARGS__; }})
// The same for a hook that `installer` (a text: "each battle") installs for its own lifetime.
#define QUILLON_LIFETIME_HOOK(module, name, installer, is_installed, ...)                                    \
    [[maybe_unused]] const bool QUILLON_HOOK_JOIN(hook_registered_, __COUNTER__) =                           \
        ::quillon::hooks::register_hook({name, module,                                                       \
                                         []() -> bool { return static_cast<bool>(is_installed); },           \
                                         []() { __VA_ARGS__; }, installer})
