// A program a test runs as a child process: started with its argument vector, watched until a condition
// holds or it ends, and ended by force (and reaped) when it outlives the test's patience.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class ChildProgram {
  public:
    // Starts the program; started() tells whether the process could be made. With `output`, the child's
    // standard output and error go to that file (made anew).
    explicit ChildProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments = {},
                          const std::filesystem::path& output = {});
    // A child still running is killed and reaped.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Looks at `ready` every 50 ms: true once it answers true, false when the child ended first or `limit`
    // passed.
    bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit);
    // Waits for the end: true with the wait status in `status` when the child ended within `limit`; else it
    // is killed and reaped, and the answer is false.
    bool WaitForEnd(std::chrono::milliseconds limit, int* status);
    // The exit status of an end that WaitForEnd saw, or -1 for none or an end by a signal.
    static int ExitCode(int status);

  private:
    pid_t pid_ = -1;
};

} // namespace testsupport
