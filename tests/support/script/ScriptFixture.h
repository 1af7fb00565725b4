// A script core over an in-memory archive of test scripts in a temporary program folder, with the log
// captured and the process notifications recorded.
#pragma once

#include "script/LuaScript.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace scripttest {

class ScriptFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Mounts an archive holding "script\<name>" for every entry, then starts the core (Script::Init) with the
    // package opener installed at the time.
    void Start(const std::map<std::string, std::string>& scripts);
    // Replaces the process factory by a recorder of the notifications.
    void RecordNotifications();
    // Runs Lua text in the core's state; true when it ran without error.
    bool Run(const std::string& text);
    // The chunk's results through tostring, joined with ","; or "error: " and the message without the
    // position Lua puts in front.
    std::string Eval(const std::string& chunk);
    // A global of the state as a number (nil reads as -1) or through tostring.
    double Number(const char* global);
    std::string String(const char* global);
    // The script stack as "name:label" from the bottom up.
    std::vector<std::string> Stack();

  public:
    static std::vector<std::string> notifications;
    static int isTopAnswer;

  protected:
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    std::u16string program;
};

// The path the core gives the script of a name.
std::u16string ScriptPath(const char* name);

} // namespace scripttest
