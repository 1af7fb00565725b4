// The path boundary's resolution with what it learned about the host path on the way, for the file calls of
// platform/win32 that would otherwise ask the disk the same questions again.
#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

namespace win32 {

struct HostPath {
    enum class Known {
        Nothing,  // ask the disk
        Entry,    // it is there: st is what stat() gives for it
        NoEntry,  // its folder is there and holds the name in no letter case
        NoFolder, // a folder on the way is missing
    };
    std::string path; // what HostPathFromGamePath gives
    Known known = Known::Nothing;
    struct stat st {};
};

HostPath ResolveGamePath(std::u16string_view gamePath);

// A folder listing read this long after the folder's last change is trusted to hold every name until the
// folder changes again; one read sooner says "not there" only after a fresh read. Returns the old value.
// For tests, which cannot make a folder's change time old.
long long SetFolderListingTrustDelay(long long nanoseconds);

} // namespace win32
