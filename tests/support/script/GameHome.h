// The home of a game run inside the test's process.
#pragma once

#include "tests/support/platform/TempDir.h"

namespace scripttest {

// A temporary folder for a run of the program; when it goes it first forgets the speakers the run remembered.
// The program writes those back to its settings as its process ends, which for a test comes long after this
// folder is removed: the write would make the folder again.
class GameHome : public testsupport::TempDir {
  public:
    GameHome() = default;
    ~GameHome();
};

} // namespace scripttest
