// What a test that runs the whole program several times in one process must undo between runs at the
// platform's level: the display connection and the single-instance lock the last run left.
#pragma once

namespace testsupport {

// Closes the video connection; false while a window is still open.
bool StopVideo();
// Lets the next run in this process take the single-instance lock again.
void ReleaseSingleInstanceLock();

} // namespace testsupport
