// Time services of the Windows API shape: the high-resolution counter, millisecond ticks, wall-clock time,
// FILETIME conversions and the time zone, on the POSIX clocks.
#pragma once

#include "platform/win32/windef.h"

// Performance counter: CLOCK_MONOTONIC in nanoseconds (frequency 1,000,000,000).
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

// Milliseconds of the same monotonic clock, wrapping at 2^32 like the system tick count.
DWORD timeGetTime();
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// The timer resolution is always 1 ms here: both are accepted and do nothing.
#define TIMERR_NOERROR 0
typedef UINT MMRESULT;
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);

// Wall-clock time.
void GetSystemTime(SYSTEMTIME* lpSystemTime);
void GetLocalTime(SYSTEMTIME* lpSystemTime);
void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime);

// FILETIME <-> SYSTEMTIME. A SYSTEMTIME outside the calendar (month 13, 31 February, hour 24, ...) or a
// FILETIME above 0x7FFFFFFFFFFFFFFF fails with ERROR_INVALID_PARAMETER. wDayOfWeek is ignored on input.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);
// UTC -> local, with the offset in force at that instant.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);
// -1, 0 or 1 as the first time is earlier than, equal to or later than the second.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

// Time zone: Bias in minutes, UTC = local time + Bias (+ DaylightBias while daylight saving time is in
// force). The transition dates are not known here and stay zero.
struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
typedef TIME_ZONE_INFORMATION* LPTIME_ZONE_INFORMATION;
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

namespace platform {

// Test seam: replaces the monotonic clock behind QueryPerformanceCounter, timeGetTime and GetTickCount.
// The source returns nanoseconds; nullptr restores CLOCK_MONOTONIC.
using MonotonicClockSource = int64_t (*)();
void SetMonotonicClockSource(MonotonicClockSource source);
// Counts the replacements of the source, twice each: odd while one is under way. A clock that keeps readings
// of the counter (SystemTimer) goes on from its own last value when it changes, since the new counter's
// readings are not comparable with the old one's; a reading between two equal even values is of one source.
uint64_t MonotonicClockSourceSerial();

// FILETIME <-> 100-ns count helpers.
inline ULONGLONG FileTimeToU64(const FILETIME& ft) {
    return ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}
inline FILETIME U64ToFileTime(ULONGLONG v) {
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)v;
    ft.dwHighDateTime = (DWORD)(v >> 32);
    return ft;
}
// 100-ns intervals between 1601-01-01 and the Unix epoch.
constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ULL;

} // namespace platform
