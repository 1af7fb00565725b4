#include "app/InstanceGuard.h"

#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"
#include "qlib/FileName.h"
#include "qlib/RegistrySettings.h"
#include "qlib/SaveFile.h"
#include "qlib/log.h"

#include <algorithm>
#include <cstdio>

std::vector<std::string> InstanceLockFolders(LPCWSTR userRootSuffix) {
    std::string suffix = Utf16ToUtf8(userRootSuffix ? userRootSuffix : u"");
    std::replace(suffix.begin(), suffix.end(), '\\', '/');
    std::vector<std::string> folders;
    const std::string runtime = RuntimeFolder();
    if (!runtime.empty())
        folders.push_back(runtime + "/" + suffix);
    std::string data = HostPathFromGamePath(GetUserRootFolder(1));
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    if (!data.empty())
        folders.push_back(data);
    return folders;
}

InstanceGuard GuardInstance(LPCWSTR userRootSuffix) {
    InstanceGuard guard;
    guard.lock = AcquireSingleInstanceLock(InstanceLockFolders(userRootSuffix), &guard.lockFolder);
    if (guard.lock == InstanceLock::HeldElsewhere) {
        std::fprintf(stderr, "velmorra_2: another copy of the program is running; this one ends.\n");
        return guard;
    }
    if (guard.lock == InstanceLock::Unavailable)
        std::fprintf(stderr, "velmorra_2: no single-instance lock could be made (neither the runtime folder "
                             "nor the data folder takes one); a second copy would not be kept out.\n");
    // No other copy is saving now, so every temporary file of a save in these folders was left by a run
    // that ended on the way. Without a lock another copy might be saving: its files stay.
    if (guard.lock == InstanceLock::Taken) {
        guard.removedTempFiles += RemoveLeftOverSaveFiles(GetUserRootFolder(1).c_str(), 2);
        std::u16string documentsSave = CreateUserFileName(2, 0);
        const size_t cut = documentsSave.find_last_of(u'\\');
        if (cut != std::u16string::npos)
            guard.removedTempFiles += RemoveLeftOverSaveFiles(documentsSave.substr(0, cut).c_str(), 0);
        guard.removedTempFiles += RemoveLeftOverSaveFiles(GetSettingsFolder().c_str(), 0);
    }
    return guard;
}

void LogInstanceGuard(const InstanceGuard& guard) {
    if (guard.lock == InstanceLock::Unavailable)
        quillon::log_print("Warning: no single-instance lock could be made; a second copy would not be kept "
                           "out.");
    if (guard.removedTempFiles > 0)
        quillon::log_print("Removed %d temporary file(s) left by interrupted saves.", guard.removedTempFiles);
}
