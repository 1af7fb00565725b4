// The registry of the modules' hooks: every hook declares itself once beside its storage, answers whether
// something is installed and puts its default back.
#include "qlib/HookRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace HookRegistry_test {

namespace {

std::function<int()> g_probe;
int* g_counter = nullptr;

QUILLON_HOOK("qlib_test", "set_probe", g_probe, g_probe = nullptr);
QUILLON_LIFETIME_HOOK("qlib_test", "set_counter_for_testing", "each probe", g_counter, g_counter = nullptr);

const quillon::hooks::hook_t* find(const char* name) {
    for (const quillon::hooks::hook_t& hook : quillon::hooks::registered_hooks())
        if (std::strcmp(hook.name, name) == 0)
            return &hook;
    return nullptr;
}

TEST(HookRegistry, AHookDeclaredBesideItsStorageIsListedWithItsModule) {
    const quillon::hooks::hook_t* probe = find("set_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_STREQ(probe->module, "qlib_test");
    EXPECT_EQ(probe->installed_by, nullptr);
    const quillon::hooks::hook_t* counter = find("set_counter_for_testing");
    ASSERT_NE(counter, nullptr);
    EXPECT_STREQ(counter->installed_by, "each probe");
}

TEST(HookRegistry, ItAnswersWhetherSomethingIsInstalledAndPutsTheDefaultBack) {
    const quillon::hooks::hook_t* probe = find("set_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_FALSE(probe->installed());
    g_probe = [] { return 1; };
    EXPECT_TRUE(probe->installed());
    int value = 0;
    g_counter = &value;
    quillon::hooks::reset_all_hooks_for_testing();
    EXPECT_FALSE(g_probe);
    EXPECT_EQ(g_counter, nullptr);
    EXPECT_FALSE(probe->installed());
}

TEST(HookRegistry, OnlyANameEndingInForTestingMarksATestHook) {
    struct case_t {
        const char* name;
        bool test;
    };
    const case_t cases[] = {
        {"set_probe_for_testing", true}, {"set_probe", false}, {"for_testing", false}, {"_for_testing", true},
        {"set_for_testing_x", false},    {"", false},          {nullptr, false},
    };
    for (const case_t& k : cases)
        EXPECT_EQ(quillon::hooks::is_test_hook(k.name), k.test) << (k.name ? k.name : "(null)");
}

} // namespace

} // namespace HookRegistry_test
