#include "platform/win32/startupmarks.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace platform {

namespace {

// The descriptor named by the environment, read once; -1 when there is none.
int MarksDescriptor() {
    static const int fd = [] {
        const char* text = std::getenv("VELMORRA_STARTUP_MARKS_FD");
        if (text == nullptr || *text == '\0')
            return -1;
        char* end = nullptr;
        const long number = std::strtol(text, &end, 10);
        return *end == '\0' && number >= 0 && number <= 65535 ? int(number) : -1;
    }();
    return fd;
}

} // namespace

void StartupMark(const char* name) {
    const int fd = MarksDescriptor();
    if (fd < 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%s %.3f\n", name,
                                double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6);
    // One write per line: marks from several threads never interleave within a line.
    if (n > 0 && size_t(n) < sizeof line) [[maybe_unused]]
        ssize_t written = write(fd, line, size_t(n));
}

} // namespace platform
