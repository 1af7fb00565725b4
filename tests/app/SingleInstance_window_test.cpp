// A second start of the program while one runs: it ends before it touches anything of the first (log,
// settings, safety dialog), also when the data folder cannot be written; and a start clears left-over
// temporary files.
#include "app/Startup.h"
#include "platform/win32/registry.h"
#include "qlib/RegistrySettings.h"
#include "qlib/StaticInit.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"
#include "tests/support/platform/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace SingleInstance_window_test {

namespace {

namespace fs = std::filesystem;

struct CountingStartup : IStartupServices {
    int safetyDialogs = 0;
    int ShowSafetyDialog() override {
        ++safetyDialogs;
        return IDOK;
    }
};

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path());
        testsupport::ForgetEarlierProgramRuns();
        quillon::StaticInitialise();
    }
    void TearDown() override {
        if (first > 0) {
            kill(first, SIGKILL);
            waitpid(first, nullptr, 0);
        }
    }
    // Starts the first copy and waits until its window is made (it has written "SafetyQuit").
    void StartFirstCopy() {
        first = testsupport::ForkForProgramRun();
        ASSERT_GE(first, 0);
        if (first == 0) {
            WinMain(nullptr, nullptr, nullptr, 1);
            _exit(0);
        }
        ASSERT_TRUE(testsupport::WaitFor([] { return testsupport::MainSetting(u"SafetyQuit") == 1; }));
    }
    // Runs a second copy: its exit status is the number of safety dialogs it showed, -1 when it did not end
    // by itself within a minute (it would run a game of its own).
    int RunSecondCopy() {
        const pid_t second = testsupport::ForkForProgramRun();
        if (second == 0) {
            CountingStartup startup;
            SetStartupServices(&startup);
            WinMain(nullptr, nullptr, nullptr, 1);
            _exit(startup.safetyDialogs);
        }
        int status = 0;
        for (int i = 0; i < 1200; ++i) {
            if (waitpid(second, &status, WNOHANG) == second)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(second, SIGKILL);
        waitpid(second, nullptr, 0);
        return -1;
    }
    fs::path UserFolder() const { return testsupport::ProgramDataFolder(home.path()); }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    testsupport::TempDir home;
    pid_t first = -1;
};

TEST_F(SingleInstanceTest, ASecondStartLeavesTheRunningCopysLogAlone) {
    StartFirstCopy();
    const fs::path log = UserFolder() / "velmorra_2.log";
    ASSERT_TRUE(fs::exists(log));
    struct stat before {};
    ASSERT_EQ(stat(log.c_str(), &before), 0);
    const std::string text = Slurp(log);
    ASSERT_GT(text.size(), 100u);
    const std::string settings =
        Slurp(home.path() / "config" / "Orvendale" / "velmorra_2_trial" / "settings.ini");

    EXPECT_EQ(RunSecondCopy(), 0) << "the second copy ends at once, without the safety dialog";
    struct stat after {};
    ASSERT_EQ(stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the log was not made anew";
    EXPECT_EQ(Slurp(log).compare(0, text.size(), text), 0) << "the log keeps what the first copy wrote";
}

// A file stands where the data folder should be: nothing can be written there (not even by root), so the lock
// lives in the runtime folder alone, and still keeps the second copy out.
TEST_F(SingleInstanceTest, AnUnwritableDataFolderStillKeepsASecondCopyOut) {
    std::ofstream(home.path() / "data") << "not a folder";
    StartFirstCopy();
    EXPECT_EQ(RunSecondCopy(), 0);
    EXPECT_TRUE(fs::exists(home.path() / "run" / "Orvendale" / "velmorra_2_trial" / "velmorra_2.lock"));
}

TEST_F(SingleInstanceTest, AStartRemovesTemporaryFilesThatInterruptedSavesLeft) {
    fs::create_directories(UserFolder() / "save");
    fs::create_directories(home.path() / "config" / "Orvendale" / "velmorra_2_trial");
    for (const fs::path& p : {UserFolder() / "ZQV1A2.TMP", UserFolder() / "save" / "ZQV10003.TMP",
                              home.path() / "config" / "Orvendale" / "velmorra_2_trial" / "ZQVab12Cd.TMP"})
        std::ofstream(p) << "interrupted";
    std::ofstream(UserFolder() / "save" / "save000.dat") << "a save";
    StartFirstCopy();
    int left = 0;
    for (const fs::path& folder : {UserFolder(), home.path() / "config" / "Orvendale" / "velmorra_2_trial"})
        for (const auto& e : fs::recursive_directory_iterator(folder))
            left += e.path().filename().string().rfind("ZQV", 0) == 0;
    EXPECT_EQ(left, 0);
    EXPECT_TRUE(fs::exists(UserFolder() / "save" / "save000.dat"));
    const std::string log = testsupport::ReadLogFile(UserFolder() / "velmorra_2.log");
    EXPECT_NE(log.find("Removed 3 temporary file(s) left by interrupted saves."), std::string::npos) << log;
}

} // namespace

} // namespace SingleInstance_window_test
