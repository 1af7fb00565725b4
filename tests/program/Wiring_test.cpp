// The program's wiring: once the services are installed as main() installs them, no hook of the battle, the
// camp or the game data stands at its default, except the hooks only tests set, the hooks an object installs
// for its own lifetime and the hooks still waiting for the rules they stand for (each named with the issue
// that brings it).
#include "program/Services.h"
#include "qlib/HookRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Wiring_test {

namespace {

using quillon::hooks::hook_t;

// The modules whose hooks the program must install.
const std::set<std::string> checked_modules = {"battle", "camp", "data"};

// Hooks whose implementation is not written yet, and the issue that installs it.
const std::map<std::string, std::string> awaited = {};

bool checked(const hook_t& hook) {
    return checked_modules.count(hook.module) && !quillon::hooks::is_test_hook(hook.name) &&
           !hook.installed_by;
}

std::string names(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& name : list)
        out += "\n  " + name;
    return out;
}

class ProgramWiring : public ::testing::Test {
  protected:
    void TearDown() override { quillon::hooks::reset_all_hooks_for_testing(); }
};

TEST_F(ProgramWiring, EveryHookOfTheBattleTheCampAndTheGameDataIsInstalled) {
    program::InstallServices();
    std::vector<std::string> at_default, installed_now;
    for (const hook_t& hook : quillon::hooks::registered_hooks()) {
        if (!checked(hook))
            continue;
        const bool installed = hook.installed();
        if (awaited.count(hook.name)) {
            if (installed)
                installed_now.push_back(hook.name);
        } else if (!installed) {
            at_default.push_back(hook.name);
        }
    }
    EXPECT_TRUE(at_default.empty()) << "hooks the program leaves at their default:" << names(at_default);
    EXPECT_TRUE(installed_now.empty())
        << "installed now, off the list of awaited hooks:" << names(installed_now);
}

TEST_F(ProgramWiring, TheAwaitedHooksAreHooksOfTheCheckedModules) {
    std::set<std::string> registered;
    for (const hook_t& hook : quillon::hooks::registered_hooks())
        if (checked(hook))
            registered.insert(hook.name);
    for (const auto& [name, issue] : awaited)
        EXPECT_TRUE(registered.count(name))
            << name << " (" << issue << ") names no hook the program must install";
}

TEST_F(ProgramWiring, TheProgramSetsNoHookOnlyTestsSet) {
    quillon::hooks::reset_all_hooks_for_testing();
    program::InstallServices();
    std::vector<std::string> set;
    for (const hook_t& hook : quillon::hooks::registered_hooks())
        if (quillon::hooks::is_test_hook(hook.name) && hook.installed())
            set.push_back(hook.name);
    EXPECT_TRUE(set.empty()) << "test hooks the program installs:" << names(set);
}

TEST_F(ProgramWiring, PuttingTheDefaultsBackUndoesTheWiring) {
    quillon::hooks::reset_all_hooks_for_testing();
    std::vector<bool> before;
    for (const hook_t& hook : quillon::hooks::registered_hooks())
        before.push_back(hook.installed());
    program::InstallServices();
    quillon::hooks::reset_all_hooks_for_testing();
    const std::vector<hook_t>& hooks = quillon::hooks::registered_hooks();
    for (size_t k = 0; k < hooks.size(); ++k)
        EXPECT_EQ(hooks[k].installed(), bool(before[k])) << hooks[k].name;
}

} // namespace

} // namespace Wiring_test
