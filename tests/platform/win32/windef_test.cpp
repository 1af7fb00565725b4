// Base types and result codes keep the values stored data and logs rely on.
#include "platform/windows.h"

#include <gtest/gtest.h>

namespace windef_test {

TEST(WinErrorTest, Win32ErrorsBecomeFailureResults) {
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
    EXPECT_EQ((uint32_t)HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), 0x80070002u);
    EXPECT_EQ((uint32_t)HRESULT_FROM_WIN32(ERROR_INTERNAL_ERROR), 0x8007054Fu);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(WinDefTest, WordMacrosSplitAndJoin) {
    EXPECT_EQ(LOWORD(0x12345678), 0x5678);
    EXPECT_EQ(HIWORD(0x12345678), 0x1234);
    EXPECT_EQ((DWORD)MAKELONG(0x5678, 0x1234), 0x12345678u);
    EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-5, 7)), -5);
    EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(-5, 7)), 7);
    EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
}

} // namespace windef_test
