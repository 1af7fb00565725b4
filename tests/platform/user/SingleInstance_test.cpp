// The single-instance lock between processes: the first copy holds it in every folder that takes one, a
// second copy meets it in any of them, and a copy with nowhere to put one hears so.
#include "platform/windows.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SingleInstance_test {

namespace {

// Runs the lock in a child process (a process keeps its lock until it ends, so every attempt needs its own)
// and gives back what it answered: 0 Taken, 1 HeldElsewhere, 2 Unavailable.
int LockInChild(const std::vector<std::string>& folders, int hold_fd = -1, int test_fd = -1) {
    const pid_t child = fork();
    if (child == 0) {
        if (test_fd >= 0)
            close(test_fd);
        const InstanceLock got = AcquireSingleInstanceLock(folders);
        if (hold_fd >= 0) {
            // Says it has its answer, then holds the lock until the test closes the pipe.
            char c = (char)got;
            (void)!write(hold_fd, &c, 1);
            (void)!read(hold_fd, &c, 1);
        }
        _exit(got == InstanceLock::Taken ? 0 : got == InstanceLock::HeldElsewhere ? 1 : 2);
    }
    int status = 0;
    if (hold_fd >= 0)
        return child; // the caller waits
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstanceLockTest, ASecondCopyMeetsTheFirstInAnyFolderBothCanUse) {
    testsupport::TempDir dir;
    const std::string runtime = (dir.path() / "run" / "Orvendale" / "product").string();
    const std::string data = (dir.path() / "data" / "Orvendale" / "product").string();
    // A file where a folder should be: nothing can be made below it (not even by root).
    dir.write("blocked", "a file");
    const std::string nowhere = (dir.path() / "blocked" / "product").string();

    int pipe_fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pipe_fds), 0);
    const pid_t first = LockInChild({runtime, data}, pipe_fds[1], pipe_fds[0]);
    char answer = 9;
    ASSERT_EQ(read(pipe_fds[0], &answer, 1), 1);
    EXPECT_EQ(answer, (char)InstanceLock::Taken);

    EXPECT_EQ(LockInChild({runtime, data}), 1);
    EXPECT_EQ(LockInChild({nowhere, data}), 1) << "without the runtime folder the data folder still meets it";
    EXPECT_EQ(LockInChild({runtime, nowhere}), 1) << "a data folder that takes no file: the runtime one";
    EXPECT_EQ(LockInChild({nowhere}), 2);
    EXPECT_EQ(LockInChild({}), 2);
    const std::string other = (dir.path() / "other").string();
    EXPECT_EQ(LockInChild({other}), 0) << "a folder the first copy does not use";

    close(pipe_fds[0]); // lets the first copy end
    int status = 0;
    waitpid(first, &status, 0);
    close(pipe_fds[1]);
    EXPECT_EQ(LockInChild({runtime, data}), 0) << "the lock goes with the process that held it";
}

} // namespace

} // namespace SingleInstance_test
