#include "platform/win32/files.h"
#include "platform/win32/PathsInternal.h"
#include "platform/win32/sysinfo.h"

#include "platform/win32/handle.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

using win32::FileOp;

struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileKey& o) const { return dev == o.dev && ino == o.ino; }
};

std::atomic<size_t> g_handle_count{0};

struct FileObject : platform::KernelObject {
    int fd = -1;
    FileKey key;
    DWORD access = 0;
    DWORD share = 0;
    std::string host;
    FileObject() { ++g_handle_count; }
    ~FileObject() override;
};

struct FindObject : platform::KernelObject {
    std::vector<WIN32_FIND_DATAW> results;
    size_t next = 0;
    FindObject() { ++g_handle_count; }
    ~FindObject() override { --g_handle_count; }
};

// Windows sharing rules, kept between the handles of this process.
std::mutex g_open_mutex;
std::vector<FileObject*> g_open;
std::atomic<win32::FileOperationHook*> g_hook{nullptr};

DWORD hook_before(FileOp op, LPCWSTR path) {
    win32::FileOperationHook* h = g_hook.load();
    return h ? h->before(op, path) : 0;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL fail_errno(int e) {
    return fail(Win32ErrorFromErrno(e));
}

std::shared_ptr<FileObject> as_file(HANDLE h) {
    return platform::LookupHandleAs<FileObject>(h);
}
std::shared_ptr<FindObject> as_find(HANDLE h) {
    return platform::LookupHandleAs<FindObject>(h);
}

FileObject::~FileObject() {
    {
        std::lock_guard<std::mutex> lock(g_open_mutex);
        g_open.erase(std::remove(g_open.begin(), g_open.end(), this), g_open.end());
    }
    if (fd >= 0)
        close(fd);
    --g_handle_count;
}

bool parent_exists(const std::string& host) {
    const size_t slash = host.find_last_of('/');
    if (slash == std::string::npos)
        return true;
    if (slash == 0)
        return true;
    struct stat st;
    return stat(host.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT means a missing file, or a missing folder on the way (Windows tells the two apart).
DWORD not_found_error(const std::string& host) {
    return parent_exists(host) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

bool read_only_mode(mode_t m) {
    return (m & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Another handle on the file that does not allow what we ask, or that we do not allow.
bool sharing_conflict(const FileKey& key, DWORD access, DWORD share) {
    const bool want_read = access & GENERIC_READ;
    const bool want_write = access & GENERIC_WRITE;
    for (FileObject* o : g_open) {
        if (!(o->key == key))
            continue;
        if (want_read && !(o->share & FILE_SHARE_READ))
            return true;
        if (want_write && !(o->share & FILE_SHARE_WRITE))
            return true;
        if ((o->access & GENERIC_READ) && !(share & FILE_SHARE_READ))
            return true;
        if ((o->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE))
            return true;
    }
    return false;
}

// Open handles that do not allow deleting or renaming over the file.
bool delete_blocked(const std::string& host) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return false;
    const FileKey key{st.st_dev, st.st_ino};
    std::lock_guard<std::mutex> lock(g_open_mutex);
    for (FileObject* o : g_open)
        if (o->key == key && !(o->share & FILE_SHARE_DELETE))
            return true;
    return false;
}

bool sync_folder_of(const std::string& host) {
    const size_t slash = host.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

bool sync_file(const std::string& host) {
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

DWORD attributes_of(const std::string& name, const struct stat& st) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    else
        a |= FILE_ATTRIBUTE_ARCHIVE;
    if (read_only_mode(st.st_mode))
        a |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        a |= FILE_ATTRIBUTE_HIDDEN;
    return a;
}

std::string last_component(const std::string& host) {
    const size_t slash = host.find_last_of('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

bool copy_bytes(int from, int to) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(from, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buf + done, (size_t)(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

// Copies a regular file with its times; the target is replaced.
BOOL copy_file(const std::string& from, const std::string& to, bool fail_if_exists) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno == ENOENT ? fail(not_found_error(from)) : fail_errno(errno);
    struct stat st;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(in);
        return fail(ERROR_ACCESS_DENIED);
    }
    struct stat dst;
    if (stat(to.c_str(), &dst) == 0) {
        if (fail_if_exists) {
            close(in);
            return fail(ERROR_FILE_EXISTS);
        }
        if (S_ISDIR(dst.st_mode) || read_only_mode(dst.st_mode)) {
            close(in);
            return fail(ERROR_ACCESS_DENIED);
        }
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        const int e = errno;
        close(in);
        return e == ENOENT ? fail(ERROR_PATH_NOT_FOUND) : fail_errno(e);
    }
    const bool ok = copy_bytes(in, out);
    const int e = errno;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    close(in);
    if (close(out) != 0 || !ok)
        return fail_errno(ok ? errno : e);
    return TRUE;
}

// Windows wildcard match, case-insensitive for ASCII; a name without a dot matches as if it ended with '.'.
bool wildcard_match_plain(const std::u16string& pattern, const std::u16string& name) {
    auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? (char16_t)(c + 32) : c; };
    size_t p = 0, n = 0, star = std::u16string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::u16string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchFileWildcard(const std::u16string& pattern, const std::u16string& name) {
    if (wildcard_match_plain(pattern, name))
        return true;
    return name.find(u'.') == std::u16string::npos && wildcard_match_plain(pattern, name + u'.');
}

namespace {

bool wildcard_match(const std::u16string& pattern, const std::u16string& name) {
    return MatchFileWildcard(pattern, name);
}

bool fill_find_data(const std::string& dir, const std::string& name, WIN32_FIND_DATAW& d) {
    struct stat st;
    const std::string full = dir == "/" ? "/" + name : dir + "/" + name;
    if (lstat(full.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode) && stat(full.c_str(), &st) != 0)
        return false;
    std::memset(&d, 0, sizeof d);
    d.dwFileAttributes = attributes_of(name, st);
    d.ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    d.ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    d.ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    const ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : (ULONGLONG)st.st_size;
    d.nFileSizeHigh = (DWORD)(size >> 32);
    d.nFileSizeLow = (DWORD)size;
    const std::u16string w = Utf8ToUtf16(name);
    if (w.size() >= MAX_PATH)
        return false;
    std::copy(w.begin(), w.end(), d.cFileName);
    return true;
}

} // namespace

namespace win32 {
void SetFileOperationHook(FileOperationHook* hook) {
    g_hook.store(hook);
}
size_t OpenFileHandleCount() {
    return g_handle_count.load();
}

} // namespace win32

FILETIME FileTimeFromUnix(long long seconds, long nanoseconds) {
    const long long t = seconds * 10000000LL + nanoseconds / 100 + 116444736000000000LL;
    const ULONGLONG u = t < 0 ? 0 : (ULONGLONG)t;
    return FILETIME{(DWORD)u, (DWORD)(u >> 32)};
}

long long UnixSecondsFromFileTime(const FILETIME& t) {
    const ULONGLONG u = ((ULONGLONG)t.dwHighDateTime << 32) | t.dwLowDateTime;
    return ((long long)u - 116444736000000000LL) / 10000000LL;
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags, HANDLE) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (DWORD e = hook_before(FileOp::CreateFile, path)) {
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
    }
    const std::string host = HostPathFromGamePath(path);
    int oflags = O_CLOEXEC;
    const bool want_write = access & GENERIC_WRITE;
    oflags |= want_write ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        oflags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        oflags |= O_CREAT;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        oflags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        if (!want_write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (flags & FILE_FLAG_WRITE_THROUGH)
        oflags |= O_DSYNC;

    struct stat before;
    const bool existed = stat(host.c_str(), &before) == 0;
    if (existed) {
        if (S_ISDIR(before.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (disposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        // The read-only attribute holds for every user, as it does on Windows.
        if (want_write && read_only_mode(before.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    }

    std::lock_guard<std::mutex> lock(g_open_mutex);
    if (existed && sharing_conflict(FileKey{before.st_dev, before.st_ino}, access, share)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    const mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = open(host.c_str(), oflags, mode);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT)
            SetLastError(not_found_error(host));
        else if (e == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetLastError(Win32ErrorFromErrno(e));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    fstat(fd, &st);
    if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && st.st_size != 0 &&
        ftruncate(fd, 0) != 0) {
        const int e = errno;
        close(fd);
        SetLastError(Win32ErrorFromErrno(e));
        return INVALID_HANDLE_VALUE;
    }
    if (flags & FILE_FLAG_SEQUENTIAL_SCAN)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (flags & FILE_FLAG_RANDOM_ACCESS)
        posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    auto f = std::make_shared<FileObject>();
    f->fd = fd;
    f->key = FileKey{st.st_dev, st.st_ino};
    f->access = access;
    f->share = share;
    f->host = host;
    g_open.push_back(f.get());
    // Opening an existing file with a creating disposition succeeds and says so.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return platform::RegisterHandle(std::move(f));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read_out, LPOVERLAPPED at) {
    if (read_out)
        *read_out = 0;
    std::shared_ptr<FileObject> f = as_file(file);
    if (!f)
        return fail(ERROR_INVALID_HANDLE);
    if (!(f->access & GENERIC_READ))
        return fail(ERROR_ACCESS_DENIED);
    if (DWORD e = hook_before(FileOp::ReadFile, nullptr))
        return fail(e);
    DWORD done = 0;
    const off_t position = at ? (off_t)(((uint64_t)at->OffsetHigh << 32) | at->Offset) : 0;
    while (done < to_read) {
        ssize_t n = at ? pread(f->fd, (char*)buffer + done, to_read - done, position + (off_t)done)
                       : read(f->fd, (char*)buffer + done, to_read - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (read_out)
                *read_out = done;
            return fail_errno(errno);
        }
        if (n == 0)
            break;
        done += (DWORD)n;
    }
    if (read_out)
        *read_out = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written_out, LPOVERLAPPED) {
    if (written_out)
        *written_out = 0;
    std::shared_ptr<FileObject> f = as_file(file);
    if (!f)
        return fail(ERROR_INVALID_HANDLE);
    if (!(f->access & GENERIC_WRITE))
        return fail(ERROR_ACCESS_DENIED);
    if (DWORD e = hook_before(FileOp::WriteFile, nullptr))
        return fail(e);
    win32::FileOperationHook* h = g_hook.load();
    const DWORD allowed = h ? std::min(to_write, h->write_limit(to_write)) : to_write;
    DWORD done = 0;
    while (done < allowed) {
        ssize_t n = write(f->fd, (const char*)buffer + done, allowed - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (written_out)
                *written_out = done;
            return fail_errno(errno);
        }
        done += (DWORD)n;
    }
    if (written_out)
        *written_out = done;
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method) {
    std::shared_ptr<FileObject> f = as_file(file);
    if (!f)
        return fail(ERROR_INVALID_HANDLE);
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0)
        return fail(ERROR_INVALID_PARAMETER);
    off_t r = lseek(f->fd, (off_t)distance.QuadPart, whence);
    if (r < 0)
        return fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : Win32ErrorFromErrno(errno));
    if (new_position)
        new_position->QuadPart = r;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method) {
    LARGE_INTEGER d, pos;
    d.QuadPart = distance_high ? (LONGLONG)(((ULONGLONG)(DWORD)*distance_high << 32) | (DWORD)distance)
                               : (LONGLONG)distance;
    if (!SetFilePointerEx(file, d, &pos, method))
        return INVALID_SET_FILE_POINTER;
    if (distance_high)
        *distance_high = pos.u.HighPart;
    SetLastError(ERROR_SUCCESS);
    return pos.u.LowPart;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    std::shared_ptr<FileObject> f = as_file(file);
    if (!f)
        return fail(ERROR_INVALID_HANDLE);
    struct stat st;
    if (fstat(f->fd, &st) != 0)
        return fail_errno(errno);
    if (size)
        size->QuadPart = st.st_size;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    std::shared_ptr<FileObject> f = as_file(file);
    if (!f)
        return fail(ERROR_INVALID_HANDLE);
    if (DWORD e = hook_before(FileOp::FlushFileBuffers, nullptr))
        return fail(e);
    if (!(f->access & GENERIC_WRITE))
        return fail(ERROR_ACCESS_DENIED);
    if (fsync(f->fd) != 0)
        return fail_errno(errno);
    return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write) {
    std::shared_ptr<FileObject> f = as_file(file);
    if (!f)
        return fail(ERROR_INVALID_HANDLE);
    struct stat st;
    if (fstat(f->fd, &st) != 0)
        return fail_errno(errno);
    if (creation)
        *creation = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    if (last_access)
        *last_access = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (last_write)
        *last_write = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (DWORD e = hook_before(FileOp::GetFileAttributes, path)) {
        SetLastError(e);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (DWORD system = 0; SystemFolderAttributes(path, &system))
        return system;
    // The lookup has often seen the answer already: the file, or the folder without it.
    win32::HostPath found = win32::ResolveGamePath(path);
    const std::string& host = found.path;
    switch (found.known) {
    case win32::HostPath::Known::Entry:
        return attributes_of(last_component(host), found.st);
    case win32::HostPath::Known::NoEntry:
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    case win32::HostPath::Known::NoFolder:
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    case win32::HostPath::Known::Nothing:
        break;
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? not_found_error(host) : Win32ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributes_of(last_component(host), st);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    if (!path || !*path)
        return fail(ERROR_PATH_NOT_FOUND);
    if (DWORD e = hook_before(FileOp::SetFileAttributes, path))
        return fail(e);
    const std::string host = HostPathFromGamePath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return errno == ENOENT ? fail(not_found_error(host)) : fail_errno(errno);
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (read_only_mode(st.st_mode))
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && chmod(host.c_str(), mode) != 0)
        return fail_errno(errno);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
    if (!path || !*path)
        return fail(ERROR_PATH_NOT_FOUND);
    if (DWORD e = hook_before(FileOp::DeleteFile, path))
        return fail(e);
    const std::string host = HostPathFromGamePath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return errno == ENOENT ? fail(not_found_error(host)) : fail_errno(errno);
    if (S_ISDIR(st.st_mode) || read_only_mode(st.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (delete_blocked(host))
        return fail(ERROR_SHARING_VIOLATION);
    if (unlink(host.c_str()) != 0)
        return fail_errno(errno);
    return TRUE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) {
    if (!from || !to || !*from || !*to)
        return fail(ERROR_PATH_NOT_FOUND);
    if (DWORD e = hook_before(FileOp::CopyFile, to))
        return fail(e);
    return copy_file(HostPathFromGamePath(from), HostPathFromGamePath(to), fail_if_exists);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (!from || !to || !*from || !*to)
        return fail(ERROR_PATH_NOT_FOUND);
    if (DWORD e = hook_before(FileOp::MoveFile, to))
        return fail(e);
    const std::string src = HostPathFromGamePath(from);
    const std::string dst = HostPathFromGamePath(to);
    struct stat sst, dstat;
    if (lstat(src.c_str(), &sst) != 0)
        return errno == ENOENT ? fail(not_found_error(src)) : fail_errno(errno);
    if (lstat(dst.c_str(), &dstat) == 0) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING))
            return fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(dstat.st_mode) || read_only_mode(dstat.st_mode))
            return fail(ERROR_ACCESS_DENIED);
        if (delete_blocked(dst))
            return fail(ERROR_SHARING_VIOLATION);
    }
    const bool through = flags & MOVEFILE_WRITE_THROUGH;
    if (through && !S_ISDIR(sst.st_mode) && !sync_file(src))
        return fail_errno(errno);
    if (rename(src.c_str(), dst.c_str()) != 0) {
        const int e = errno;
        if (e != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED))
            return e == ENOENT ? fail(ERROR_PATH_NOT_FOUND) : fail_errno(e);
        // Another file system: copy, sync, then remove the source.
        if (!copy_file(src, dst, false))
            return FALSE;
        if (through && !sync_file(dst))
            return fail_errno(errno);
        unlink(src.c_str());
    }
    if (through && !sync_folder_of(dst))
        return fail_errno(errno);
    return TRUE;
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out) {
    if (!folder || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (DWORD e = hook_before(FileOp::GetTempFileName, folder)) {
        SetLastError(e);
        return 0;
    }
    std::u16string base = folder;
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/')
        base += u'\\';
    std::u16string pre;
    for (int i = 0; prefix && prefix[i] && i < 3; ++i)
        pre += prefix[i];
    static std::atomic<unsigned> counter{(unsigned)getpid() * 7919u};
    auto name_for = [&](UINT n) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        std::u16string w = base + pre;
        for (const char* p = hex; *p; ++p)
            w += (char16_t)*p;
        return w + u".TMP";
    };
    auto put = [&](const std::u16string& w) {
        if (w.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return false;
        }
        std::copy(w.begin(), w.end(), out);
        out[w.size()] = 0;
        return true;
    };
    if (unique != 0) {
        // With a number given the name is only built, not created.
        return put(name_for(unique)) ? unique : 0;
    }
    for (int attempt = 0; attempt < 65535; ++attempt) {
        UINT n = (counter.fetch_add(1) & 0xFFFFu);
        if (n == 0)
            continue;
        const std::u16string w = name_for(n);
        const std::string host = HostPathFromGamePath(w.c_str());
        int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            if (!put(w)) {
                unlink(host.c_str());
                return 0;
            }
            return n;
        }
        if (errno != EEXIST) {
            SetLastError(errno == ENOENT ? ERROR_DIRECTORY : Win32ErrorFromErrno(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    if (!path || !*path)
        return fail(ERROR_PATH_NOT_FOUND);
    if (DWORD e = hook_before(FileOp::CreateDirectory, path))
        return fail(e);
    const std::string host = HostPathFromGamePath(path);
    if (mkdir(host.c_str(), 0777) != 0) {
        const int e = errno;
        if (e == EEXIST)
            return fail(ERROR_ALREADY_EXISTS);
        if (e == ENOENT)
            return fail(ERROR_PATH_NOT_FOUND);
        return fail_errno(e);
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    if (!path || !*path)
        return fail(ERROR_PATH_NOT_FOUND);
    const std::string host = HostPathFromGamePath(path);
    if (rmdir(host.c_str()) != 0) {
        const int e = errno;
        if (e == ENOENT)
            return fail(not_found_error(host));
        if (e == ENOTEMPTY || e == EEXIST)
            return fail(ERROR_DIR_NOT_EMPTY);
        if (e == ENOTDIR)
            return fail(ERROR_DIRECTORY);
        return fail_errno(e);
    }
    return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !*pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (DWORD e = hook_before(FileOp::FindFirstFile, pattern)) {
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string pat = pattern;
    const size_t cut = pat.find_last_of(u"\\/");
    std::u16string folder = cut == std::u16string::npos ? u"" : pat.substr(0, cut + 1);
    const std::u16string name_pattern = cut == std::u16string::npos ? pat : pat.substr(cut + 1);
    if (name_pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string host_dir;
    if (folder.empty()) {
        host_dir = ".";
    } else {
        host_dir = HostPathFromGamePath(folder.c_str());
        while (host_dir.size() > 1 && host_dir.back() == '/')
            host_dir.pop_back();
    }
    DIR* dir = opendir(host_dir.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto f = std::make_shared<FindObject>();
    while (struct dirent* ent = readdir(dir)) {
        const std::string name = ent->d_name;
        if (!wildcard_match(name_pattern, Utf8ToUtf16(name)))
            continue;
        WIN32_FIND_DATAW d;
        if (fill_find_data(host_dir, name, d))
            f->results.push_back(d);
    }
    closedir(dir);
    if (f->results.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The order of names as an NTFS folder lists them: case-insensitive.
    auto key = [](const WIN32_FIND_DATAW& d) {
        std::u16string k = d.cFileName;
        for (auto& c : k)
            if (c >= u'a' && c <= u'z')
                c = (char16_t)(c - 32);
        return k;
    };
    std::stable_sort(f->results.begin(), f->results.end(),
                     [&](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) { return key(a) < key(b); });
    *data = f->results[0];
    f->next = 1;
    SetLastError(ERROR_SUCCESS);
    return platform::RegisterHandle(std::move(f));
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
    std::shared_ptr<FindObject> f = as_find(find);
    if (!f || !data)
        return fail(ERROR_INVALID_HANDLE);
    if (f->next >= f->results.size())
        return fail(ERROR_NO_MORE_FILES);
    *data = f->results[f->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    if (!as_find(find))
        return fail(ERROR_INVALID_HANDLE);
    return CloseHandle(find);
}
