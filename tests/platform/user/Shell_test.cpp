// Opening files and addresses goes to the desktop handler with an argument vector, never a shell.
#include "platform/windows.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/platform/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Shell_test {

namespace {

TEST(ShellExecuteTest, OpenHandsTheHostPathToTheHandlerAsOneArgument) {
    testsupport::TempDir dir;
    // "touch" stands in for the desktop handler: it creates the file it is given.
    SetShellOpenProgram("touch");
    std::filesystem::path target = dir.path() / "name with spaces; $(echo no).txt";
    std::u16string game = GamePathFromHostPath(target.string());
    EXPECT_GT((intptr_t)ShellExecuteW(nullptr, u"open", game.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32);
    EXPECT_TRUE(testsupport::WaitFor([&] { return std::filesystem::exists(target); }));
    EXPECT_EQ((intptr_t)ShellExecuteW(nullptr, u"print", game.c_str(), nullptr, nullptr, 0), 31);
    EXPECT_EQ((intptr_t)ShellExecuteW(nullptr, u"open", u"", nullptr, nullptr, 0), 2);
    SetShellOpenProgram("no-such-program-here");
    EXPECT_EQ((intptr_t)ShellExecuteW(nullptr, u"open", game.c_str(), nullptr, nullptr, 0), 2);
    SetShellOpenProgram(nullptr);
}

} // namespace

} // namespace Shell_test
