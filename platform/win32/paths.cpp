// Game paths to host paths with case-insensitive lookup, the user's folders, and the Path* text helpers.
#include "platform/win32/paths.h"

#include "platform/win32/PathsInternal.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/wstring.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

bool IsSep(WCHAR c) {
    return c == u'\\' || c == u'/';
}

std::string FoldAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return out;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// --- Case-insensitive directory lookup ----------------------------------------------------------------
//
// Listings are cached per folder (by device and inode, so the current folder does not matter) and checked
// against the folder's change time. A listing read long enough after the folder's last change holds every
// name until the folder changes again, which gives it a new change time. One read sooner could miss a later
// change within the same timestamp tick: its "not there" answers are not trusted and its names are confirmed
// on disk.

struct FoldedName {
    std::string smallest; // of the names with this folding, the bytewise smallest
    bool several = false; // more than one name folds to it
};

struct Listing {
    timespec changed{};
    bool trusted = false;
    std::map<std::string, FoldedName> byFolded;
};

constexpr size_t kMaxCachedFolders = 4096;

std::atomic<long long> g_trustDelay{3'000'000'000LL}; // covers coarse file system timestamps
std::mutex g_cacheLock;
std::map<std::pair<dev_t, ino_t>, Listing> g_cache;
// The host paths of the folders looked in, as they were then: where the next lookup below them may start.
std::set<std::string, std::less<>> g_listedFolders;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

enum class Entry { Missing, There, LinkToNothing };

// lstat, then stat through a symbolic link: for There, st is what stat gives.
Entry StatEntry(const char* path, struct stat& st) {
    if (::lstat(path, &st) != 0)
        return Entry::Missing;
    if (S_ISLNK(st.st_mode) && ::stat(path, &st) != 0)
        return Entry::LinkToNothing;
    return Entry::There;
}

Entry StatEntry(const std::string& path, struct stat& st) {
    return StatEntry(path.c_str(), st);
}

// Game paths are nearly always ASCII, copied unit by unit.
std::string PathToUtf8(std::u16string_view s) {
    std::string out(s.size(), '\0');
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0x80)
            return Utf16ToUtf8(s);
        out[i] = char(s[i]);
    }
    return out;
}

bool ReadListing(const std::string& dir, const struct stat& st, Listing& listing) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    listing.byFolded.clear();
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string folded = FoldAscii(name);
        auto it = listing.byFolded.find(folded);
        if (it == listing.byFolded.end()) {
            listing.byFolded.emplace(std::move(folded), FoldedName{std::move(name), false});
        } else {
            it->second.several = true;
            if (name < it->second.smallest)
                it->second.smallest = std::move(name);
        }
    }
    ::closedir(d);
    listing.changed = st.st_ctim;
    long long age =
        (long long)(now.tv_sec - st.st_ctim.tv_sec) * 1'000'000'000LL + (now.tv_nsec - st.st_ctim.tv_nsec);
    listing.trusted = age >= g_trustDelay.load(std::memory_order_relaxed);
    return true;
}

enum class Seen { Found, FoundUnconfirmed, Missing, Unknown };

// Looks for a name in a folder (dirSt: the folder's stat, taken just now): its exact spelling first, else the
// bytewise smallest name equal to it without regard to ASCII case. For Found, found is the name and st what
// StatEntry gave (There or LinkToNothing in entry). exactMissing: the exact spelling was just found missing.
Seen LookInFolder(const std::string& dir, const struct stat& dirSt, const std::string& name,
                  bool exactMissing, std::string& found, struct stat& st, Entry& entry) {
    auto confirm = [&](const std::string& candidate) {
        entry = StatEntry(Join(dir, candidate), st);
        if (entry == Entry::Missing)
            return false;
        found = candidate;
        return true;
    };
    const std::string folded = FoldAscii(name);
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (!dir.empty() && g_listedFolders.find(dir) == g_listedFolders.end()) {
        if (g_listedFolders.size() >= kMaxCachedFolders)
            g_listedFolders.clear();
        g_listedFolders.insert(dir);
    }
    const auto key = std::make_pair(dirSt.st_dev, dirSt.st_ino);
    auto it = g_cache.find(key);
    const bool current = it != g_cache.end() && SameTime(it->second.changed, dirSt.st_ctim);
    if (current && it->second.trusted) {
        // The listing holds the folder as it is: the exact spelling needs no look of its own unless several
        // names fold alike.
        auto hit = it->second.byFolded.find(folded);
        if (hit == it->second.byFolded.end())
            return Seen::Missing;
        if (hit->second.several && !exactMissing && hit->second.smallest != name && confirm(name))
            return Seen::Found;
        if (confirm(hit->second.smallest))
            return Seen::Found;
        // Gone within the same tick as the folder's stat: read the folder again.
    } else {
        if (!exactMissing && confirm(name))
            return Seen::Found;
        if (current) {
            auto hit = it->second.byFolded.find(folded);
            if (hit != it->second.byFolded.end() && confirm(hit->second.smallest))
                return Seen::Found;
        }
    }
    if (it == g_cache.end()) {
        if (g_cache.size() >= kMaxCachedFolders)
            g_cache.clear();
        it = g_cache.emplace(key, Listing{}).first;
    }
    if (!ReadListing(dir.empty() ? std::string(".") : dir, dirSt, it->second)) {
        g_cache.erase(it);
        return Seen::Unknown;
    }
    auto hit = it->second.byFolded.find(folded);
    if (hit == it->second.byFolded.end())
        return Seen::Missing;
    if (confirm(hit->second.smallest))
        return Seen::Found;
    found = hit->second.smallest;
    return Seen::FoundUnconfirmed;
}

// --- Folders --------------------------------------------------------------------------------------------

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty())
        return WithoutTrailingSlash(home);
    std::vector<char> buf(16384);
    passwd pw;
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return WithoutTrailingSlash(result->pw_dir);
    return "/";
}

std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
    std::string v = Env(variable);
    if (!v.empty() && v[0] == '/')
        return WithoutTrailingSlash(v);
    return Join(HomeFolder(), fallbackBelowHome);
}

std::string ReadExecutablePath() {
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return std::string();
        if (size_t(n) < buf.size())
            return std::string(buf.data(), size_t(n));
        buf.resize(buf.size() * 2);
    }
}

// The running file does not change under a process, and every file name the game builds starts from its
// folder: read the link once.
const std::string& ExecutablePath() {
    static const std::string path = ReadExecutablePath();
    return path;
}

// The executable's path when the program folder is overridden by dir (empty: not overridden).
std::string ProgramFilePathIn(const std::string& dir) {
    const std::string& exe = ExecutablePath();
    if (dir.empty())
        return exe;
    size_t slash = exe.rfind('/');
    return Join(WithoutTrailingSlash(dir), slash == std::string::npos ? exe : exe.substr(slash + 1));
}

// GetModuleFileNameW's text, asked for at every file name the game builds: made again only when the program
// folder's variable has changed since (tests move the program folder).
struct ModulePathText {
    std::mutex lock;
    bool made = false;
    std::string dir;
    std::u16string text;
};

ModulePathText& ModulePath() {
    static ModulePathText* path = new ModulePathText();
    return *path;
}

// Copies text into a caller's buffer the way GetTempPathW does.
DWORD CopyOrNeed(const std::u16string& text, LPWSTR buffer, DWORD size) {
    if (!buffer || text.size() + 1 > size)
        return DWORD(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return DWORD(text.size());
}

int MakeDirectories(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/')
            continue;
        std::string prefix = path.substr(0, i);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Canonical text of a path: '\' separators, no "." or "..", no runs of separators.
std::u16string Canonical(std::u16string_view s) {
    std::u16string prefix;
    size_t i = 0;
    if (s.size() >= 2 && s[1] == u':') {
        prefix = s.substr(0, 2);
        i = 2;
    }
    if (i < s.size() && IsSep(s[i])) {
        prefix += u'\\';
        ++i;
        if (i == 1 && i < s.size() && IsSep(s[i])) { // "\\server\share"
            prefix += u'\\';
            ++i;
        }
    }
    std::vector<std::u16string_view> parts;
    bool trailing = false;
    while (i < s.size()) {
        size_t j = i;
        while (j < s.size() && !IsSep(s[j]))
            ++j;
        std::u16string_view part = s.substr(i, j - i);
        trailing = j < s.size();
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        i = j;
        while (i < s.size() && IsSep(s[i]))
            ++i;
    }
    std::u16string out = prefix;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k)
            out += u'\\';
        out += parts[k];
    }
    if (trailing && !parts.empty())
        out += u'\\';
    return out;
}

bool StoreMaxPath(LPWSTR dest, const std::u16string& text) {
    if (text.size() >= MAX_PATH) {
        dest[0] = 0;
        return false;
    }
    std::copy(text.begin(), text.end(), dest);
    dest[text.size()] = 0;
    return true;
}

} // namespace

win32::HostPath win32::ResolveGamePath(std::u16string_view gamePath) {
    size_t end = 0;
    while (end < gamePath.size() && gamePath[end])
        ++end;
    const std::string text = PathToUtf8(gamePath.substr(0, end)); // separators stay single bytes
    const bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');

    std::vector<std::string_view> parts;
    parts.reserve(std::count(text.begin(), text.end(), '\\') + std::count(text.begin(), text.end(), '/') + 1);
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && text[j] != '\\' && text[j] != '/')
            ++j;
        const std::string_view part(text.data() + i, j - i);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part); // above the current folder
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }

    // The path as written, and where each of its leading folders ends in it.
    HostPath out;
    std::string& exact = out.path;
    exact.reserve(text.size() + 1);
    exact = absolute ? "/" : "";
    std::vector<size_t> ends;
    ends.reserve(parts.size());
    for (const auto& p : parts) {
        if (!exact.empty() && exact.back() != '/')
            exact += '/';
        exact += p;
        ends.push_back(exact.size());
    }
    if (exact.empty()) {
        exact = ".";
        return out;
    }
    if (parts.empty()) { // the root
        if (StatEntry(exact, out.st) == Entry::There)
            out.known = HostPath::Known::Entry;
        return out;
    }
    auto statLeading = [&](size_t count, struct stat& st) { // the first count parts
        if (count == 0)
            return StatEntry(absolute ? "/" : ".", st);
        const size_t cut = ends[count - 1]; // exact, cut for the call at the separator after them
        exact[cut] = '\0';
        const Entry e = StatEntry(exact.c_str(), st);
        exact[cut] = '/';
        return e;
    };

    // The search starts in a folder on the way that is there under its exact name (so is every folder above
    // it), not at the root. First choice: the deepest one a lookup has looked in before, if one stat shows it
    // is still a folder; its listing answers for the names below it (often without a look of their own).
    size_t start = 0; // the first part to look for without regard to case
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        for (size_t count = parts.size() - 1; count > 0 && start == 0; --count)
            if (g_listedFolders.find(std::string_view(exact).substr(0, ends[count - 1])) !=
                g_listedFolders.end())
                start = count;
    }
    struct stat dirSt;
    bool exactMissing = false; // the first part's exact spelling is known to be missing
    if (start == 0 || statLeading(start, dirSt) != Entry::There || !S_ISDIR(dirSt.st_mode)) {
        // Else the path as written, and if it is not there, the deepest folder on the way that is.
        switch (StatEntry(exact, out.st)) {
        case Entry::There:
            out.known = HostPath::Known::Entry;
            return out;
        case Entry::LinkToNothing:
            return out;
        case Entry::Missing:
            break;
        }
        for (start = parts.size() - 1;; --start) {
            const Entry e = statLeading(start, dirSt);
            if (e == Entry::There && S_ISDIR(dirSt.st_mode))
                break;
            if (e != Entry::Missing || start == 0)
                return out; // a file or a dead link on the way: nothing below it to find
        }
        exactMissing = true;
    }

    // Down from there, folder by folder. While every name found is the one written, the path is a leading
    // part of the exact one.
    std::string resolved;
    bool asWritten = true;
    auto finish = [&](size_t from) {
        if (asWritten)
            return; // exact already holds it
        for (size_t k = from; k < parts.size(); ++k)
            resolved = Join(resolved, std::string(parts[k]));
        out.path = std::move(resolved);
    };
    for (size_t k = start; k < parts.size(); ++k) {
        if (asWritten)
            resolved.assign(exact, 0, k > 0 ? ends[k - 1] : absolute ? 1 : 0);
        const std::string name(parts[k]);
        const bool last = k + 1 == parts.size();
        std::string found;
        struct stat st;
        Entry entry = Entry::Missing;
        Seen seen;
        if (name == "..") {
            found = name;
            entry = StatEntry(Join(resolved, found), st);
            seen = entry == Entry::Missing ? Seen::Unknown : Seen::Found;
        } else {
            seen = LookInFolder(resolved, dirSt, name, k == start && exactMissing, found, st, entry);
        }
        if (seen == Seen::Missing || seen == Seen::Unknown) {
            finish(k);
            if (seen == Seen::Missing)
                out.known = last ? HostPath::Known::NoEntry : HostPath::Known::NoFolder;
            return out;
        }
        asWritten = asWritten && found == name;
        if (!asWritten)
            resolved = Join(resolved, found);
        if (last) {
            finish(k + 1);
            if (seen == Seen::Found && entry == Entry::There) {
                out.known = HostPath::Known::Entry;
                out.st = st;
            }
            return out;
        }
        if (seen != Seen::Found || entry != Entry::There || !S_ISDIR(st.st_mode)) {
            finish(k + 1);
            return out;
        }
        dirSt = st;
    }
    return out;
}

std::string HostPathFromGamePath(std::u16string_view gamePath) {
    return win32::ResolveGamePath(gamePath).path;
}

long long win32::SetFolderListingTrustDelay(long long nanoseconds) {
    return g_trustDelay.exchange(nanoseconds);
}

std::u16string GamePathFromHostPath(std::string_view hostPath) {
    std::u16string out = Utf8ToUtf16(hostPath);
    for (auto& c : out)
        if (c == u'/')
            c = u'\\';
    return out;
}

std::string ProgramFilePath() {
    return ProgramFilePathIn(Env("VELMORRA_PROGRAM_DIR"));
}

std::string ProgramFolder() {
    std::string dir = Env("VELMORRA_PROGRAM_DIR");
    if (!dir.empty())
        return WithoutTrailingSlash(dir);
    std::string exe = ExecutablePath();
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string DocumentsFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}
std::string SettingsFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string RuntimeFolder() {
    std::string v = Env("XDG_RUNTIME_DIR");
    return !v.empty() && v[0] == '/' ? WithoutTrailingSlash(v) : std::string();
}

std::string TempFolder() {
    std::string tmp = Env("TMPDIR");
    return tmp.empty() ? std::string("/tmp") : WithoutTrailingSlash(tmp);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    if (module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const char* dir = std::getenv("VELMORRA_PROGRAM_DIR");
    ModulePathText& cached = ModulePath();
    std::lock_guard<std::mutex> lock(cached.lock);
    if (!cached.made || cached.dir != (dir ? dir : "")) {
        cached.dir = dir ? dir : "";
        cached.text = GamePathFromHostPath(ProgramFilePathIn(cached.dir));
        cached.made = true;
    }
    const std::u16string& path = cached.text;
    if (path.size() >= size) {
        std::copy(path.begin(), path.begin() + (size - 1), buffer);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return DWORD(path.size());
}

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
    if (!path)
        return E_INVALIDARG;
    path[0] = 0;
    std::string host;
    switch (folder & 0xFF) {
    case CSIDL_PERSONAL:
        host = DocumentsFolder();
        break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        host = SettingsFolder();
        break;
    default:
        return E_INVALIDARG;
    }
    if ((folder & CSIDL_FLAG_CREATE) && MakeDirectories(host) != 0)
        return E_FAIL;
    return StoreMaxPath(path, GamePathFromHostPath(host)) ? S_OK : E_FAIL;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
    std::u16string path = GamePathFromHostPath(TempFolder());
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    return CopyOrNeed(path, buffer, size);
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) {
            SetLastErrorFromErrno(errno);
            return 0;
        }
        buf.resize(buf.size() * 2);
    }
    return CopyOrNeed(GamePathFromHostPath(buf.data()), buffer, size);
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (::chdir(HostPathFromGamePath(path).c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

int SHCreateDirectoryExW(HWND, LPCWSTR path, const void*) {
    if (!path || PathIsRelativeW(path)) {
        SetLastError(ERROR_BAD_PATHNAME);
        return ERROR_BAD_PATHNAME;
    }
    std::string host = HostPathFromGamePath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return ERROR_ALREADY_EXISTS;
    }
    int err = MakeDirectories(host);
    DWORD code = Win32ErrorFromErrno(err);
    SetLastError(code);
    return int(code);
}

LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file) {
    if (!dest)
        return nullptr;
    if (!dir && !file) {
        dest[0] = 0;
        return nullptr;
    }
    std::u16string combined;
    if (file && *file && !PathIsRelativeW(file))
        combined = file;
    else if (!file || !*file)
        combined = dir ? dir : u"";
    else if (!dir || !*dir)
        combined = file;
    else {
        combined = dir;
        if (!IsSep(combined.back()))
            combined += u'\\';
        combined += file;
    }
    return StoreMaxPath(dest, Canonical(combined)) ? dest : nullptr;
}

BOOL PathCanonicalizeW(LPWSTR dest, LPCWSTR src) {
    if (!dest || !src) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return StoreMaxPath(dest, Canonical(std::u16string(src))) ? TRUE : FALSE;
}

template <typename C> static C* FindFileName(const C* path) {
    if (!path)
        return nullptr;
    const C* name = path;
    for (const C* p = path; *p; ++p)
        if ((*p == C('\\') || *p == C('/') || *p == C(':')) && p[1] && p[1] != C('\\') && p[1] != C('/'))
            name = p + 1;
    return const_cast<C*>(name);
}

template <typename C> static C* FindExtension(const C* path) {
    if (!path)
        return nullptr;
    const C* dot = nullptr;
    const C* p = path;
    for (; *p; ++p) {
        if (*p == C('\\') || *p == C('/') || *p == C(' '))
            dot = nullptr;
        else if (*p == C('.'))
            dot = p;
    }
    return const_cast<C*>(dot ? dot : p);
}

LPWSTR PathFindFileNameW(LPCWSTR path) {
    return FindFileName(path);
}
LPSTR PathFindFileNameA(LPCSTR path) {
    return FindFileName(path);
}
LPWSTR PathFindExtensionW(LPCWSTR path) {
    return FindExtension(path);
}
LPSTR PathFindExtensionA(LPCSTR path) {
    return FindExtension(path);
}

BOOL PathRemoveFileSpecW(LPWSTR path) {
    if (!path || !*path)
        return FALSE;
    size_t len = Utf16Length(path);
    size_t start = 0;
    if (len >= 2 && path[1] == u':')
        start = 2;
    size_t last = SIZE_MAX;
    for (size_t i = start; i < len; ++i)
        if (IsSep(path[i]))
            last = i;
    if (last == SIZE_MAX) {
        if (start == len)
            return FALSE;
        path[start] = 0;
        return TRUE;
    }
    if (last == start) { // the root separator stays
        if (len == start + 1)
            return FALSE;
        path[start + 1] = 0;
        return TRUE;
    }
    if (last == start + 1 && IsSep(path[start])) { // "\\server" keeps its leading pair
        if (len == start + 2)
            return FALSE;
        path[start + 2] = 0;
        return TRUE;
    }
    path[last] = 0;
    return TRUE;
}

BOOL PathAddExtensionW(LPWSTR path, LPCWSTR ext) {
    if (!path)
        return FALSE;
    if (!ext || !*ext)
        ext = u".exe";
    if (*PathFindExtensionW(path))
        return FALSE;
    size_t len = Utf16Length(path), extLen = Utf16Length(ext);
    if (len + extLen >= MAX_PATH)
        return FALSE;
    std::copy(ext, ext + extLen + 1, path + len);
    return TRUE;
}

void PathRemoveExtensionW(LPWSTR path) {
    if (path)
        *PathFindExtensionW(path) = 0;
}

BOOL PathIsRelativeW(LPCWSTR path) {
    if (!path || !*path)
        return TRUE;
    if (IsSep(path[0]))
        return FALSE;
    if (path[1] == u':')
        return FALSE;
    return TRUE;
}

BOOL PathIsUNCW(LPCWSTR path) {
    if (!path || path[0] != u'\\' || path[1] != u'\\')
        return FALSE;
    if (path[2] == u'?')
        return Utf16CompareIgnoreCaseAsciiN(path + 3, u"\\UNC\\", 5) == 0;
    return TRUE;
}

BOOL PathFileExistsW(LPCWSTR path) {
    if (!path || !*path)
        return FALSE;
    win32::HostPath found = win32::ResolveGamePath(path);
    if (found.known != win32::HostPath::Known::Nothing)
        return found.known == win32::HostPath::Known::Entry ? TRUE : FALSE;
    struct stat st;
    return ::stat(found.path.c_str(), &st) == 0 ? TRUE : FALSE;
}

errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, size_t driveCount, WCHAR* dir, size_t dirCount,
                      WCHAR* fname, size_t fnameCount, WCHAR* ext, size_t extCount) {
    struct Part {
        WCHAR* buf;
        size_t count;
        std::u16string_view text;
    } parts[4] = {{drive, driveCount, {}}, {dir, dirCount, {}}, {fname, fnameCount, {}}, {ext, extCount, {}}};
    auto clear = [&] {
        for (auto& p : parts)
            if (p.buf && p.count)
                p.buf[0] = 0;
    };
    bool mismatch = false;
    for (auto& p : parts)
        mismatch |= (p.buf == nullptr) != (p.count == 0);
    if (!path || mismatch) {
        clear();
        errno = EINVAL;
        return EINVAL;
    }
    std::u16string_view s(path);
    size_t i = 0;
    if (s.size() >= 2 && s[1] == u':') {
        parts[0].text = s.substr(0, 2);
        i = 2;
    }
    size_t nameStart = i;
    for (size_t k = i; k < s.size(); ++k)
        if (IsSep(s[k]))
            nameStart = k + 1;
    parts[1].text = s.substr(i, nameStart - i);
    std::u16string_view name = s.substr(nameStart);
    size_t dot = name.rfind(u'.');
    parts[2].text = dot == std::u16string_view::npos ? name : name.substr(0, dot);
    parts[3].text = dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot);
    for (auto& p : parts) {
        if (p.buf && p.text.size() + 1 > p.count) {
            clear();
            errno = ERANGE;
            return ERANGE;
        }
    }
    for (auto& p : parts) {
        if (p.buf) {
            std::copy(p.text.begin(), p.text.end(), p.buf);
            p.buf[p.text.size()] = 0;
        }
    }
    return 0;
}
