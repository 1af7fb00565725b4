// The whole program under Xvfb with a hostile main script: its finalizer that would loop for ever is refused
// with a line naming the script, and when the session ends (SIGTERM) while the script is stuck in work that
// no count sees (comparing two long texts, which the instruction budget would let run for hours), the script
// is stopped and the program ends in order within the signal's grace period: exit status 0 and a complete
// log.
#include "tests/support/app/SteppedRun.h"
#include "tests/support/platform/ChildProgram.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/qlib/ProgramHome.h"
#include "tests/support/script/GameHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace HostileScriptSessionEnd_window_test {

namespace fs = std::filesystem;

namespace {

// The demo's main script, with a first label that tries to leave a finalizer behind and then compares two
// texts of 4 MiB (the largest value) for ever.
const char* kHostileMain = R"(
define_labels("trial", {
    top = function()
        _DispDebugMsg("[hostile] start")
        local refused = not pcall(function()
            local p = newproxy(true)
            getmetatable(p).__gc = function() while true do end end
        end)
        collectgarbage()
        _DispDebugMsg("[hostile] finalizer refused " .. tostring(refused))
        local a = string.rep("a", 2^22 - 1) .. "b"
        local b = string.rep("a", 2^22 - 1) .. "c"
        _DispDebugMsg("[hostile] comparing")
        while true do
            local _ = a < b
        end
    end,
})
)";

// The demo's scripts as the build ships them, the main script replaced.
std::string HostilePak(const fs::path& source) {
    testsupport::PakWriter pak;
    for (const auto& entry : fs::directory_iterator(source / "demo" / "script")) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        pak.add_file("script/" + name, name == "trial.lua" ? kHostileMain : text);
    }
    return pak.build();
}

TEST(HostileScriptSessionEnd, SigtermWhileTheMainScriptIsStuckEndsTheProgramInOrder) {
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path program = bin / "velmorra_2";
    ASSERT_TRUE(fs::exists(program)) << program;
    scripttest::GameHome home;
    ASSERT_TRUE(steppedrun::PrepareGameHome(home, VELMORRA_GAME_DIR));
    home.write("game/demo.pak", HostilePak(std::getenv("VELMORRA_TEST_SOURCE")));
    testsupport::UseProgramHome(home.path());

    testsupport::ChildProgram child(program);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(
        child.WaitUntil([] { return steppedrun::LogText().find("[hostile] comparing") != std::string::npos; },
                        std::chrono::seconds(60)))
        << "the program ended before its script got stuck, or took too long\n"
        << steppedrun::LogText();

    ASSERT_EQ(kill(child.pid(), SIGTERM), 0);
    const auto signalled = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_TRUE(child.WaitForEnd(std::chrono::seconds(60), &status))
        << "the program did not end after the signal";
    const auto took = std::chrono::steady_clock::now() - signalled;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << "\n"
                                   << steppedrun::LogText();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The grace period is 5 s; ending in order takes far less once the script is stopped.
    EXPECT_LT(took, std::chrono::seconds(5));

    const std::string log = steppedrun::LogText();
    EXPECT_NE(log.find("newproxy is not available to scripts."), std::string::npos) << log;
    EXPECT_NE(log.find("[hostile] finalizer refused true"), std::string::npos) << log;
    EXPECT_NE(log.find("the session is ending; the script is stopped."), std::string::npos) << log;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << "the log's last line is whole";
}

} // namespace

} // namespace HostileScriptSessionEnd_window_test
