// What start-up does before it touches anything of the user's: the single-instance lock, so a second copy
// changes nothing of a running one (its log, settings and saves), and then the removal of the temporary files
// that interrupted saves of earlier runs left behind.
#pragma once

#include "platform/windows.h"

#include <string>
#include <vector>

struct InstanceGuard {
    InstanceLock lock = InstanceLock::Unavailable;
    std::string lockFolder;   // where the lock is held (host path); empty without one
    int removedTempFiles = 0; // left-over temporary files removed
};

// The folders the lock is taken in, first choice first: the user's runtime folder and the program's own data
// folder, each with the product's subfolder (host paths; the runtime one is left out when there is none).
std::vector<std::string> InstanceLockFolders(LPCWSTR userRootSuffix);

// Takes the lock; when this copy holds it (or none can be made), removes the left-over temporary files of the
// program's write folders. Says on stderr when another copy runs or no lock could be made. The folder tables
// must be set up.
InstanceGuard GuardInstance(LPCWSTR userRootSuffix);

// The log lines of what the guard found (no lock possible, temporary files removed); once the log exists.
void LogInstanceGuard(const InstanceGuard& guard);
