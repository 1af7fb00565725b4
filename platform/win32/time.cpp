// Time services on CLOCK_MONOTONIC, CLOCK_REALTIME and the C library's time-zone rules.
#include "platform/win32/time.h"

#include "platform/win32/lasterror.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<platform::MonotonicClockSource> g_clockSource{nullptr};
std::atomic<uint64_t> g_clockSourceSerial{0};

int64_t monotonic_ns() {
    if (platform::MonotonicClockSource source = g_clockSource.load(std::memory_order_acquire))
        return source();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil calendar algorithms).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468;
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = (unsigned)(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = (int64_t)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool is_leap(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned days_in_month(unsigned y, unsigned m) {
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

constexpr ULONGLONG kTicksPerSecond = 10000000ULL;
constexpr ULONGLONG kTicksPerDay = kTicksPerSecond * 86400ULL;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;

ULONGLONG realtime_filetime() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return platform::kFileTimeUnixEpoch + (ULONGLONG)ts.tv_sec * kTicksPerSecond +
           (ULONGLONG)ts.tv_nsec / 100;
}

void fill_system_time(ULONGLONG ft, SYSTEMTIME* st) {
    const int64_t days = (int64_t)(ft / kTicksPerDay) - kDays1601To1970;
    ULONGLONG rest = ft % kTicksPerDay;
    int64_t y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    st->wYear = (WORD)y;
    st->wMonth = (WORD)m;
    st->wDay = (WORD)d;
    // 1601-01-01 was a Monday.
    st->wDayOfWeek = (WORD)(((days + kDays1601To1970) % 7 + 1) % 7);
    st->wHour = (WORD)(rest / (kTicksPerSecond * 3600));
    rest %= kTicksPerSecond * 3600;
    st->wMinute = (WORD)(rest / (kTicksPerSecond * 60));
    rest %= kTicksPerSecond * 60;
    st->wSecond = (WORD)(rest / kTicksPerSecond);
    rest %= kTicksPerSecond;
    st->wMilliseconds = (WORD)(rest / 10000);
}

// Offset east of UTC in seconds at the given Unix second, as the C library's zone rules give it.
long utc_offset_at(time_t t) {
    tm local;
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

void copy_ascii_name(const char* src, WCHAR (&dst)[32]) {
    size_t i = 0;
    for (; src && src[i] && i < 31; ++i)
        dst[i] = (WCHAR)(unsigned char)src[i];
    dst[i] = 0;
}

} // namespace

namespace platform {
void SetMonotonicClockSource(MonotonicClockSource source) {
    g_clockSourceSerial.fetch_add(1, std::memory_order_acq_rel);
    g_clockSource.store(source, std::memory_order_seq_cst);
    g_clockSourceSerial.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t MonotonicClockSourceSerial() {
    return g_clockSourceSerial.load(std::memory_order_acquire);
}
} // namespace platform

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    if (!lpPerformanceCount)
        return FALSE;
    lpPerformanceCount->QuadPart = monotonic_ns();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
    if (!lpFrequency)
        return FALSE;
    lpFrequency->QuadPart = 1000000000;
    return TRUE;
}

DWORD timeGetTime() {
    return (DWORD)(ULONGLONG)(monotonic_ns() / 1000000);
}
DWORD GetTickCount() {
    return timeGetTime();
}
ULONGLONG GetTickCount64() {
    return (ULONGLONG)(monotonic_ns() / 1000000);
}

MMRESULT timeBeginPeriod(UINT) {
    return TIMERR_NOERROR;
}
MMRESULT timeEndPeriod(UINT) {
    return TIMERR_NOERROR;
}

void GetSystemTime(SYSTEMTIME* lpSystemTime) {
    if (lpSystemTime)
        fill_system_time(realtime_filetime(), lpSystemTime);
}

void GetLocalTime(SYSTEMTIME* lpSystemTime) {
    if (!lpSystemTime)
        return;
    FILETIME utc = platform::U64ToFileTime(realtime_filetime());
    FILETIME local;
    FileTimeToLocalFileTime(&utc, &local);
    fill_system_time(platform::FileTimeToU64(local), lpSystemTime);
}

void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime) {
    if (lpSystemTimeAsFileTime)
        *lpSystemTimeAsFileTime = platform::U64ToFileTime(realtime_filetime());
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime) {
    if (!lpFileTime || !lpSystemTime)
        return FALSE;
    const ULONGLONG ft = platform::FileTimeToU64(*lpFileTime);
    if (ft > 0x7FFFFFFFFFFFFFFFULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    fill_system_time(ft, lpSystemTime);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime) {
    if (!lpSystemTime || !lpFileTime)
        return FALSE;
    const SYSTEMTIME& st = *lpSystemTime;
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > days_in_month(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t days = days_from_civil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
    const ULONGLONG ft =
        (ULONGLONG)days * kTicksPerDay +
        ((ULONGLONG)st.wHour * 3600 + (ULONGLONG)st.wMinute * 60 + st.wSecond) * kTicksPerSecond +
        (ULONGLONG)st.wMilliseconds * 10000;
    *lpFileTime = platform::U64ToFileTime(ft);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime) {
    if (!lpFileTime || !lpLocalFileTime)
        return FALSE;
    const ULONGLONG ft = platform::FileTimeToU64(*lpFileTime);
    const int64_t unixSeconds =
        ((int64_t)ft - (int64_t)platform::kFileTimeUnixEpoch) / (int64_t)kTicksPerSecond;
    const long offset = utc_offset_at((time_t)unixSeconds);
    *lpLocalFileTime = platform::U64ToFileTime(ft + (ULONGLONG)((int64_t)offset * (int64_t)kTicksPerSecond));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
    const ULONGLONG a = platform::FileTimeToU64(*lpFileTime1);
    const ULONGLONG b = platform::FileTimeToU64(*lpFileTime2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tz) {
    if (!tz)
        return TIME_ZONE_ID_INVALID;
    *tz = TIME_ZONE_INFORMATION{};
    tzset();
    const time_t now = time(nullptr);
    tm local;
    if (!localtime_r(&now, &local))
        return TIME_ZONE_ID_INVALID;
    copy_ascii_name(tzname[0], tz->StandardName);
    copy_ascii_name(tzname[1], tz->DaylightName);
    if (local.tm_isdst > 0) {
        tz->Bias = (LONG)(timezone / 60);
        tz->DaylightBias = (LONG)(-local.tm_gmtoff / 60) - tz->Bias;
        return TIME_ZONE_ID_DAYLIGHT;
    }
    tz->Bias = (LONG)(-local.tm_gmtoff / 60);
    if (daylight) {
        tz->DaylightBias = -60;
        return TIME_ZONE_ID_STANDARD;
    }
    return TIME_ZONE_ID_UNKNOWN;
}
