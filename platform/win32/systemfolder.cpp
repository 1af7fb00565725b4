// The system folder as the program's checks see it: a folder of names in which the libraries the platform
// stands in for are present.
#include "platform/win32/files.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/winerror.h"
#include "platform/win32/wstring.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr char16_t kSystemFolder[] = u"C:\\Windows\\System32";
const char16_t* const kLibraries[] = {u"d3dcompiler_43.dll"};

std::mutex g_systemfolder_lock;
std::set<std::u16string> g_missing; // lower-case names

std::u16string SystemfolderLower(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = (char16_t)(c - u'A' + u'a');
    return out;
}

UINT CopyOut(LPWSTR buffer, UINT size, std::u16string_view text) {
    // As the system does: the length without the terminator, or the size needed with it when too small.
    if (!buffer || size <= text.size())
        return (UINT)text.size() + 1;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return (UINT)text.size();
}

} // namespace

UINT GetSystemWow64DirectoryW(LPWSTR, UINT) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    return CopyOut(buffer, size, kSystemFolder);
}

bool SystemFolderAttributes(LPCWSTR path, DWORD* attributes) {
    // Only a path on the system folder's drive can lie in it: the game's own paths go by without a copy.
    if (!path || (path[0] != kSystemFolder[0] && path[0] != kSystemFolder[0] + (u'a' - u'A')) ||
        path[1] != kSystemFolder[1])
        return false;
    std::u16string lower = SystemfolderLower(path);
    const std::u16string folder = SystemfolderLower(kSystemFolder);
    if (lower.compare(0, folder.size(), folder) != 0)
        return false;
    std::u16string rest = lower.substr(folder.size());
    while (!rest.empty() && (rest.back() == u'\\' || rest.back() == u'/'))
        rest.pop_back();
    if (rest.empty()) {
        *attributes = FILE_ATTRIBUTE_DIRECTORY;
        return true;
    }
    if (rest[0] != u'\\' && rest[0] != u'/')
        return false;
    rest.erase(0, 1);
    std::lock_guard<std::mutex> lk(g_systemfolder_lock);
    for (const char16_t* name : kLibraries)
        if (rest == name && !g_missing.count(rest)) {
            *attributes = FILE_ATTRIBUTE_NORMAL;
            return true;
        }
    SetLastError(ERROR_FILE_NOT_FOUND);
    *attributes = INVALID_FILE_ATTRIBUTES;
    return true;
}

void SetSystemLibraryMissingForTesting(LPCWSTR name, bool missing) {
    std::lock_guard<std::mutex> lk(g_systemfolder_lock);
    std::u16string lower = SystemfolderLower(name ? name : u"");
    if (missing)
        g_missing.insert(lower);
    else
        g_missing.erase(lower);
}
