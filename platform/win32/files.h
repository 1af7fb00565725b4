// Files and folders in the Windows API shape: CreateFileW and friends (closed with CloseHandle), attributes,
// moves, temporary files, folder listings. Paths are game paths (backslashes, case-insensitive); errors go to
// GetLastError.
#pragma once

#include <string>

#include "platform/win32/handle.h"
#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"

#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x1u
#define FILE_ATTRIBUTE_HIDDEN 0x2u
#define FILE_ATTRIBUTE_SYSTEM 0x4u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_ARCHIVE 0x20u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_ATTRIBUTE_TEMPORARY 0x100u
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

#define MOVEFILE_REPLACE_EXISTING 0x1u
#define MOVEFILE_COPY_ALLOWED 0x2u
#define MOVEFILE_WRITE_THROUGH 0x8u

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
// Only the position of a read is used: a read given one reads there (a positioned read, safe for threads that
// share the handle) and leaves the file position alone; writes ignore it. Nothing runs asynchronously.
struct OVERLAPPED {
    ULONG_PTR Internal = 0;
    ULONG_PTR InternalHigh = 0;
    DWORD Offset = 0;
    DWORD OffsetHigh = 0;
    HANDLE hEvent = nullptr;
};
typedef OVERLAPPED* LPOVERLAPPED;
typedef LARGE_INTEGER* PLARGE_INTEGER;
typedef LONG* PLONG;
typedef FILETIME* LPFILETIME;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags_and_attributes, HANDLE template_file);
// Short reads at the end of the file succeed with fewer bytes; 0 bytes means the end.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write);

DWORD GetFileAttributesW(LPCWSTR path);
// Only FILE_ATTRIBUTE_READONLY changes anything: it takes away the write permission bits.
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
BOOL DeleteFileW(LPCWSTR path);
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists);
// A rename; with MOVEFILE_WRITE_THROUGH the file is synced before and its folder after it.
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
// Creates "<folder>\<prefix><hex>.TMP" (empty) and returns its number, 0 on failure. out holds MAX_PATH
// units.
UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR path);

// Wildcards '*' and '?', case-insensitive; a name without a dot matches as if it ended with ".".
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);

// FILETIME (100 ns since 1601) from seconds and nanoseconds since 1970, and back.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds);
long long UnixSecondsFromFileTime(const FILETIME& t);

namespace win32 {

enum class FileOp {
    CreateFile,
    ReadFile,
    WriteFile,
    FlushFileBuffers,
    GetFileAttributes,
    SetFileAttributes,
    DeleteFile,
    CopyFile,
    MoveFile,
    GetTempFileName,
    CreateDirectory,
    FindFirstFile,
};

// Consulted by every file operation above before it touches the disk, so tests can make operations fail
// (sharing violations, locks, mapped files, full disks) or write short.
class FileOperationHook {
  public:
    virtual ~FileOperationHook() = default;
    // A non-zero result makes the operation fail with that system error code.
    virtual DWORD before(FileOp op, LPCWSTR path) = 0;
    // How many of the bytes asked for one WriteFile call may be written.
    virtual DWORD write_limit(DWORD asked) { return asked; }
};

// Installs a hook (nullptr removes it). Not for use while other threads do file work.
void SetFileOperationHook(FileOperationHook* hook);

// Number of open file and find handles, for leak checks in tests.
size_t OpenFileHandleCount();

} // namespace win32

// Windows wildcard match ('*' and '?', ASCII letters in any case); a name without a dot also matches as if
// it ended with '.'. Folder listings and the archive name tree use it.
bool MatchFileWildcard(const std::u16string& pattern, const std::u16string& name);
