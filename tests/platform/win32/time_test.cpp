// Time services: the injectable monotonic clock, FILETIME arithmetic and calendar conversions.
#include "platform/win32/time.h"

#include "platform/win32/lasterror.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace time_test {

namespace {

int64_t g_fakeNs = 0;
int64_t fake_clock() {
    return g_fakeNs;
}

struct FakeClock {
    FakeClock() { platform::SetMonotonicClockSource(&fake_clock); }
    ~FakeClock() { platform::SetMonotonicClockSource(nullptr); }
};

SYSTEMTIME make_time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

// Runs a block with TZ set, restoring the previous zone afterwards.
struct ScopedTz {
    explicit ScopedTz(const char* tz) {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool had_;
    std::string old_;
};

} // namespace

TEST(TimeTest, PerformanceCounterAndTickCountFollowTheInjectedClock) {
    const uint64_t serial = platform::MonotonicClockSourceSerial();
    FakeClock fake;
    EXPECT_EQ(platform::MonotonicClockSourceSerial(), serial + 2)
        << "each replacement counts, even when done";
    g_fakeNs = 5'000'000'000LL + 250'000;
    LARGE_INTEGER count, frequency;
    ASSERT_TRUE(QueryPerformanceCounter(&count));
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(count.QuadPart, g_fakeNs);
    EXPECT_EQ(frequency.QuadPart, 1000000000);
    EXPECT_EQ(timeGetTime(), 5000u);
    EXPECT_EQ(GetTickCount64(), 5000u);
    // The 32-bit tick count wraps like the system's.
    g_fakeNs = (int64_t)(0x100000000ULL + 7) * 1000000;
    EXPECT_EQ(timeGetTime(), 7u);
    EXPECT_EQ(GetTickCount64(), 0x100000007ULL);
}

TEST(TimeTest, RealMonotonicClockNeverRunsBackwards) {
    LARGE_INTEGER a, b;
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_LE(a.QuadPart, b.QuadPart);
    EXPECT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOERROR);
}

TEST(TimeTest, SystemTimeAndFileTimeConvertBothWays) {
    struct Case {
        SYSTEMTIME st;
        ULONGLONG ft;
        WORD dayOfWeek;
    };
    const Case cases[] = {
        {make_time(1601, 1, 1, 0, 0, 0, 0), 0, 1},                            // Monday
        {make_time(1970, 1, 1, 0, 0, 0, 0), 116444736000000000ULL, 4},        // Thursday
        {make_time(2000, 2, 29, 23, 59, 59, 999), 125963423999990000ULL, 2},  // leap day, Tuesday
        {make_time(2024, 12, 31, 12, 30, 15, 500), 133801218155000000ULL, 2}, // Tuesday
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        EXPECT_EQ(platform::FileTimeToU64(ft), c.ft) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.st.wYear;
    }
}

TEST(TimeTest, InvalidCalendarValuesAreRefused) {
    const SYSTEMTIME bad[] = {
        make_time(2023, 2, 29, 0, 0, 0, 0),   make_time(2024, 13, 1, 0, 0, 0, 0),
        make_time(2024, 0, 1, 0, 0, 0, 0),    make_time(2024, 4, 31, 0, 0, 0, 0),
        make_time(2024, 1, 1, 24, 0, 0, 0),   make_time(1600, 12, 31, 0, 0, 0, 0),
        make_time(2024, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft{};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    FILETIME huge = platform::U64ToFileTime(0x8000000000000000ULL);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
}

TEST(TimeTest, CompareFileTimeOrdersAndTies) {
    FILETIME a = platform::U64ToFileTime(0x1'0000'0000ULL), b = platform::U64ToFileTime(0xFFFF'FFFFULL);
    EXPECT_EQ(CompareFileTime(&a, &b), 1);
    EXPECT_EQ(CompareFileTime(&b, &a), -1);
    FILETIME c = a;
    EXPECT_EQ(CompareFileTime(&a, &c), 0);
}

TEST(TimeTest, LocalTimeUsesTheZoneOffsetOfThatInstant) {
    ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
    SYSTEMTIME winter = make_time(2024, 1, 15, 12, 0, 0, 0), summer = make_time(2024, 7, 15, 12, 0, 0, 0);
    FILETIME ftw, fts, lw, ls;
    ASSERT_TRUE(SystemTimeToFileTime(&winter, &ftw));
    ASSERT_TRUE(SystemTimeToFileTime(&summer, &fts));
    ASSERT_TRUE(FileTimeToLocalFileTime(&ftw, &lw));
    ASSERT_TRUE(FileTimeToLocalFileTime(&fts, &ls));
    EXPECT_EQ(platform::FileTimeToU64(lw) - platform::FileTimeToU64(ftw), 3600ULL * 10000000ULL);
    EXPECT_EQ(platform::FileTimeToU64(ls) - platform::FileTimeToU64(fts), 7200ULL * 10000000ULL);
}

TEST(TimeTest, TimeZoneInformationGivesTheBiasInMinutes) {
    {
        ScopedTz tz("UTC0");
        TIME_ZONE_INFORMATION info;
        EXPECT_EQ(GetTimeZoneInformation(&info), (DWORD)TIME_ZONE_ID_UNKNOWN);
        EXPECT_EQ(info.Bias, 0);
        EXPECT_EQ(info.StandardName[0], u'U');
    }
    {
        ScopedTz tz("JST-9");
        TIME_ZONE_INFORMATION info;
        GetTimeZoneInformation(&info);
        EXPECT_EQ(info.Bias, -540);
        EXPECT_EQ(info.DaylightBias, 0);
    }
}

TEST(TimeTest, WallClockAgreesWithTheCLibrary) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const ULONGLONG unixSeconds = (platform::FileTimeToU64(ft) - platform::kFileTimeUnixEpoch) / 10000000ULL;
    const time_t now = time(nullptr);
    EXPECT_LE((long long)now - (long long)unixSeconds, 2);
    EXPECT_GE((long long)now - (long long)unixSeconds, -2);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_GE(st.wYear, 2024);
    ScopedTz tz("UTC0");
    SYSTEMTIME local;
    GetLocalTime(&local);
    EXPECT_EQ(local.wYear, st.wYear);
}

} // namespace time_test
