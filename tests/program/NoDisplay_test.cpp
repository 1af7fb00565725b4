// The game started where no display answers ends at once with a non-zero status and a line saying so,
// instead of running on unseen on one of SDL's drivers that draw nowhere.
#include "tests/support/platform/ChildProgram.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace NoDisplay_test {

namespace fs = std::filesystem;

namespace {

struct Start {
    const char* name;
    const char* answers;     // the dialogs' automatic answers; null for none
    const char* videoDriver; // SDL_VIDEODRIVER; null to leave the choice to SDL
};

class NoDisplayTest : public ::testing::TestWithParam<Start> {
  protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VELMORRA_DIALOG_ANSWERS"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        program = bin / "velmorra_2";
        const fs::path game = bin.parent_path() / "game";
        ASSERT_TRUE(fs::exists(program)) << program;
        testsupport::UseProgramHome(home.path(), game);
    }

    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    testsupport::TempDir home;
    fs::path program;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_P(NoDisplayTest, TheProgramSaysSoAndEndsWithAFailure) {
    const Start& start = GetParam();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (start.answers)
        setenv("VELMORRA_DIALOG_ANSWERS", start.answers, 1);
    else
        unsetenv("VELMORRA_DIALOG_ANSWERS");
    if (start.videoDriver)
        setenv("SDL_VIDEODRIVER", start.videoDriver, 1);
    else
        unsetenv("SDL_VIDEODRIVER");

    const fs::path output = home.path() / "output.txt";
    testsupport::ChildProgram child(program, {}, output);
    ASSERT_TRUE(child.started());
    int status = 0;
    // The end comes within moments; the limit only stops a program that runs on.
    ASSERT_TRUE(child.WaitForEnd(std::chrono::seconds(120), &status)) << "the program ran on without a display";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("velmorra_2: no display to show the game on"), std::string::npos) << text;
    // The game itself never started: no log was made.
    EXPECT_FALSE(fs::exists(testsupport::ProgramDataFolder(home.path()) / "velmorra_2.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, NoDisplayTest,
    ::testing::Values(Start{"DialogsAnswered", "language=1,consent=7,launcher=1", nullptr},
                      Start{"NoAnswers", nullptr, nullptr},
                      Start{"X11Named", "language=1,consent=7,launcher=1", "x11"}),
    [](const ::testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

} // namespace

} // namespace NoDisplay_test
