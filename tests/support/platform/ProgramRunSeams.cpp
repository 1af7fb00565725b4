#include "tests/support/platform/ProgramRunSeams.h"

#include "platform/user/UserInternal.h"

namespace testsupport {

bool StopVideo() {
    return platform::user::StopVideoForTesting();
}

void ReleaseSingleInstanceLock() {
    ReleaseSingleInstanceLockForTesting();
}

} // namespace testsupport
