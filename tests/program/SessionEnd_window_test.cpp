// The whole program under Xvfb ends in order when the session ends: SIGTERM, SIGINT or SIGHUP while its
// window is open writes the settings, clears the crash guard, leaves a complete log and exits with status 0,
// without a confirmation.
#include "platform/win32/registry.h"
#include "qlib/RegistrySettings.h"
#include "tests/support/platform/ChildProgram.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace SessionEnd_window_test {

namespace fs = std::filesystem;

namespace {

class SessionEndTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        program = bin / "velmorra_2";
        game = bin.parent_path() / "game";
        ASSERT_TRUE(fs::exists(program)) << program;
        ASSERT_TRUE(fs::exists(game)) << game;
        testsupport::UseProgramHome(home.path(), game);
    }

    fs::path Folder() const { return testsupport::ProgramDataFolder(home.path()); }

    // The log as UTF-8 (UTF-16LE with a byte-order mark on disk); raw receives the bytes.
    std::string LogText(std::string* raw = nullptr) const {
        return testsupport::ReadLogInFolder(Folder(), raw);
    }

    testsupport::TempDir home;
    fs::path program, game;
};

TEST_P(SessionEndTest, TheSignalEndsTheRunningProgramInOrder) {
    const int signo = GetParam();
    testsupport::ChildProgram child(program);
    ASSERT_TRUE(child.started());
    // Wait until the window is open and the device made (the log reaches the input section).
    ASSERT_TRUE(child.WaitUntil([&] { return LogText().find("Keyboard: ") != std::string::npos; },
                                std::chrono::seconds(60)))
        << "the program ended before its window opened, or took too long\n"
        << LogText();
    EXPECT_EQ(testsupport::MainSetting(u"SafetyQuit"), 1u);

    ASSERT_EQ(kill(child.pid(), signo), 0);
    int status = 0;
    ASSERT_TRUE(child.WaitForEnd(std::chrono::seconds(60), &status))
        << "the program did not end after the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The settings were written on the way out: the crash guard is off and the window's place is kept.
    EXPECT_EQ(testsupport::MainSetting(u"SafetyQuit"), 0u);
    LONG rect[4] = {};
    EXPECT_TRUE(RegReadValue(u"main", u"WindowRect", rect, sizeof rect));
    EXPECT_GT(rect[2] - rect[0], 0);
    // The log is complete: whole UTF-16 lines up to the last one.
    std::string raw;
    const std::string log = LogText(&raw);
    EXPECT_EQ(raw.size() % 2, 0u);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM  ? "Term"
                                                : info.param == SIGINT ? "Interrupt"
                                                                       : "HangUp");
                         });

} // namespace

} // namespace SessionEnd_window_test
