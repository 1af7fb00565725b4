// System services: optional libraries, DPI fall-backs, the program's path and folder, memory, thread timers.
#include "qlib/SystemServices.h"
#include "qlib/TimerMap.h"

#include "platform/user/dpi.h"
#include "platform/win32/debug.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/wstring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace SystemServices_test {

TEST(SystemServicesTest, EmptyLibraryNameIsRefusedWithBadArguments) {
    SetLastError(0);
    EXPECT_EQ(LoadSystemLibrary(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 160u);
    SetLastError(0);
    EXPECT_EQ(LoadSystemLibrary(u""), nullptr);
    EXPECT_EQ(GetLastError(), 160u);
}

TEST(SystemServicesTest, MissingLibraryIsLoggedOnceByName) {
    ForgetReportedLibrariesForTesting(); // as in a run where none was asked for yet
    std::string debugger;
    SetDebugOutputSink([&](const std::string& s) { debugger += s; });
    EXPECT_EQ(LoadSystemLibrary(u"uxtheme.dll"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadSystemLibrary(u"UXTHEME.dll"), nullptr);
    SetDebugOutputSink({});
    EXPECT_EQ(debugger, "LoadSystemLibrary: uxtheme.dll is not available\r\n");
}

TEST(SystemServicesTest, Kernel32OffersSetDllDirectory) {
    EXPECT_NE(GetKernel32(), nullptr);
    EXPECT_EQ(GetKernel32(), GetKernel32());
    EXPECT_EQ(SetDllDirectoryIfPresent(""), TRUE);
}

TEST(SystemServicesTest, DpiFallsBackTo96WithoutADisplay) {
    const MonitorDpi screen = GetMonitorDpi(nullptr, nullptr);
    EXPECT_EQ(screen.x, 96u);
    EXPECT_EQ(screen.y, 96u);
    const HMONITOR monitor = (HMONITOR)(uintptr_t)1;
    platform::SetMonitorDpiOverride(120);
    const MonitorDpi overridden = GetMonitorDpi(monitor, nullptr);
    platform::SetMonitorDpiOverride(0);
    EXPECT_EQ(overridden.x, 120u);
    EXPECT_EQ(overridden.y, 120u);
    const DpiScale scale = GetWindowDpiScale(nullptr);
    EXPECT_EQ(scale.x, 1.0f);
    EXPECT_EQ(scale.y, 1.0f);
}

TEST(SystemServicesTest, ProgramPathAndFolder) {
    const std::u16string path = GetModulePath();
    ASSERT_FALSE(path.empty());
    const std::u16string& folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), u'\\');
    EXPECT_EQ(path.compare(0, folder.size(), folder), 0);
    EXPECT_EQ(path.substr(folder.size()), u"qlib_tests");
}

TEST(SystemServicesTest, ProgramPathLongerThanAShortBufferIsWhole) {
    // The program's path is read into a buffer that grows: paths beyond MAX_PATH, up to the 32767
    // characters a path may have, come back whole.
    const char* set = std::getenv("VELMORRA_PROGRAM_DIR");
    const std::string saved = set ? set : "";
    auto programIn = [](const std::string& dir) {
        setenv("VELMORRA_PROGRAM_DIR", dir.c_str(), 1);
        return GetModulePath();
    };
    for (size_t length : {size_t(300), size_t(5000)})
        EXPECT_EQ(programIn("/" + std::string(length, 'd')),
                  u"\\" + std::u16string(length, u'd') + u"\\qlib_tests")
            << length;
    EXPECT_EQ(programIn("/" + std::string(40000, 'd')), u"") << "too long for any path";
    if (set)
        setenv("VELMORRA_PROGRAM_DIR", saved.c_str(), 1);
    else
        unsetenv("VELMORRA_PROGRAM_DIR");
}

TEST(SystemServicesTest, TotalPhysicalMemoryIsKnown) {
    EXPECT_GT(GetTotalPhysicalMemory(), 16u << 20);
}

namespace {
std::vector<std::pair<UINT_PTR, DWORD_PTR>> g_fired;
void on_timer(UINT_PTR id, DWORD_PTR data) {
    g_fired.push_back({id, data});
}
void remove_self(UINT_PTR id, DWORD_PTR data) {
    g_fired.push_back({id, data});
    TimerMapRemove(id);
}
} // namespace

TEST(TimerMapTest, MappedTimersCallTheirCallbackWithTheirData) {
    g_fired.clear();
    const UINT_PTR a = TimerMapAdd(10, on_timer, 7);
    const UINT_PTR b = TimerMapAdd(10, remove_self, 8);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    ServiceTimers();
    ASSERT_EQ(g_fired.size(), 2u);
    EXPECT_EQ(g_fired[0], (std::pair<UINT_PTR, DWORD_PTR>{a, 7}));
    EXPECT_EQ(g_fired[1], (std::pair<UINT_PTR, DWORD_PTR>{b, 8}));
    // b removed itself from its own callback; a removed id that still arrives is ignored.
    TimerMapRemove(a);
    g_fired.clear();
    TimerMapDispatch(nullptr, WM_TIMER, a, 0);
    TimerMapDispatch(nullptr, WM_TIMER, b, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    ServiceTimers();
    EXPECT_TRUE(g_fired.empty());
}

TEST(SystemServicesTest, FontNameSetKeepsEachNameOnce) {
    const WCHAR* names[] = {u"Noto Sans CJK JP", u"DejaVu Sans", u"Noto Sans CJK JP", nullptr};
    const FontNameSet set = MakeFontNameSet(names);
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.count(u"DejaVu Sans"));
    EXPECT_FALSE(set.count(u"dejavu sans"));
    EXPECT_TRUE(MakeFontNameSet(nullptr).empty());
    EXPECT_EQ(FontNameHash{}(u""), (size_t)14695981039346656037ULL);
    // The language's set is made from its face list, whatever language this machine chose.
    const FontNameSet& language = GetLanguageFontNameSet();
    EXPECT_EQ(&language, &GetLanguageFontNameSet());
}

} // namespace SystemServices_test
