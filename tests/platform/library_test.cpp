// Library loading: the built-in modules answer, everything else is not available; monitor DPI.
#include "platform/user/dpi.h"
#include "platform/win32/lasterror.h"
#include "platform/library.h"
#include "platform/win32/winerror.h"

#include <gtest/gtest.h>

namespace library_test {

TEST(LibraryTest, BuiltInModulesLoadByFileNameInAnyCase) {
    for (const char16_t* name : {u"kernel32.dll", u"KERNEL32.DLL", u"C:\\Windows\\System32\\kernel32.dll"}) {
        HMODULE module = LoadLibraryW(name);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module, LoadLibraryW(u"kernel32.dll"));
        EXPECT_TRUE(FreeLibrary(module));
    }
    EXPECT_NE(LoadLibraryA("shcore.dll"), nullptr);
}

TEST(LibraryTest, OtherLibrariesAreNotAvailable) {
    for (const char16_t* name :
         {u"d3d9.dll", u"mlang.dll", u"dwmapi.dll", u"DSETUP.dll", u"icuuc74.dll", u""}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(name), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
    }
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(LibraryTest, ProceduresAreFoundByNameOnlyWhereOffered) {
    HMODULE kernel32 = LoadLibraryW(u"kernel32.dll");
    FARPROC proc = GetProcAddress(kernel32, "SetDllDirectoryA");
    ASSERT_NE(proc, nullptr);
    EXPECT_TRUE(((BOOL(*)(LPCSTR))(void*)proc)(""));
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(kernel32, "IsWow64Process"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(kernel32, (LPCSTR)(uintptr_t)11), nullptr); // by ordinal
    EXPECT_EQ(GetProcAddress(nullptr, "SetDllDirectoryA"), nullptr);
    EXPECT_NE(GetProcAddress(LoadLibraryW(u"Shcore.dll"), "GetDpiForMonitor"), nullptr);
}

TEST(DpiTest, MonitorsAnswer96WithoutADisplayOrTheOverride) {
    UINT x = 0, y = 0;
    EXPECT_EQ(GetDpiForMonitor(nullptr, MDT_EFFECTIVE_DPI, &x, &y), E_INVALIDARG);
    HMONITOR monitor = (HMONITOR)(uintptr_t)1;
    ASSERT_EQ(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
    EXPECT_EQ(x, 96u);
    EXPECT_EQ(y, 96u);
    platform::SetMonitorDpiOverride(144);
    ASSERT_EQ(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
    EXPECT_EQ(x, 144u);
    EXPECT_EQ(y, 144u);
    platform::SetMonitorDpiOverride(0);
}

} // namespace library_test
