// One-step appends on POSIX O_APPEND.
#include "platform/win32/appendfile.h"

#include "platform/win32/lasterror.h"
#include "platform/win32/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

DWORD AppendToFileW(LPCWSTR path, const void* header, size_t headerSize, const void* data, size_t size) {
    if (!path || !path[0])
        return ERROR_INVALID_PARAMETER;
    const std::string posix = HostPathFromGamePath(path);
    const int fd = ::open(posix.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return Win32ErrorFromErrno(errno);
    std::string bytes;
    struct stat st;
    if (header && headerSize && fstat(fd, &st) == 0 && st.st_size == 0)
        bytes.assign((const char*)header, headerSize);
    bytes.append((const char*)data, size);
    DWORD result = ERROR_SUCCESS;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            result = n < 0 ? Win32ErrorFromErrno(errno) : (DWORD)ERROR_WRITE_FAULT;
            break;
        }
        done += (size_t)n;
    }
    if (::close(fd) != 0 && result == ERROR_SUCCESS)
        result = Win32ErrorFromErrno(errno);
    return result;
}

} // namespace platform
