// Online tests: the launcher's surroundings with a server inside the test as the information and update
// server, network consent and a stored account.
#pragma once

#include "tests/launcher/LauncherFixture.h"
#include "tests/support/platform/LoopbackHttpServer.h"

#include <string>

namespace testsupport {

class OnlineTest : public LauncherTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Stores an account text as the settings page does (a compressed blob), or none.
    void StoreAccount(const std::string& text);
    // Answers message boxes with `answer` (IDOK for boxes without a choice) and records "caption|text".
    void AnswerBoxes(int answer);

    LoopbackHttpServer server;
    static std::vector<std::string> boxes;
    static int boxAnswer;
};

} // namespace testsupport
