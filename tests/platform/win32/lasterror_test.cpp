// The per-thread last error and the errno mapping.
#include "platform/win32/lasterror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace lasterror_test {

namespace {

TEST(LastErrorTest, EachThreadKeepsItsOwnLastError) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    DWORD other = 1;
    std::thread([&] {
        other = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    }).join();
    EXPECT_EQ(other, (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    SetLastError(ERROR_SUCCESS);
}

TEST(LastErrorTest, ErrnoValuesMapToTheirWin32Codes) {
    const struct {
        int err;
        DWORD code;
    } rows[] = {
        {0, 0},           {ENOENT, 2},         {ENOTDIR, 3}, {EACCES, 5},   {EPERM, 5},
        {EBUSY, 32},      {ETXTBSY, 32},       {EAGAIN, 33}, {ENOSPC, 112}, {EEXIST, 183},
        {EINVAL, 87},     {ENAMETOOLONG, 206}, {EMFILE, 4},  {ENOMEM, 8},   {EROFS, 19},
        {ENOTEMPTY, 145}, {EBADF, 6},          {EXDEV, 17},  {EIO, 31},     {12345, 31},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Win32ErrorFromErrno(r.err), r.code) << "errno " << r.err;
    EXPECT_EQ(SetLastErrorFromErrno(ENOENT), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    SetLastError(0);
}

} // namespace

} // namespace lasterror_test
