// Dates and times as text, as the Windows API formats them: a locale's default short or long date and its
// default time, or a format picture ("yyyy/MM/dd", "h:mm tt"); month, day and AM/PM names come from ICU's
// data for the locale.
#pragma once

#include "platform/win32/windef.h"

#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_INVARIANT 0x007Fu

#define DATE_SHORTDATE 0x00000001u
#define DATE_LONGDATE 0x00000002u

#define TIME_NOMINUTESORSECONDS 0x00000001u
#define TIME_NOSECONDS 0x00000002u
#define TIME_NOTIMEMARKER 0x00000004u
#define TIME_FORCE24HOURFORMAT 0x00000008u

// The date of `date` (null: the local date now) in `format` (null: the locale's short date, or its long date
// with DATE_LONGDATE). Picture letters: d dd (day), ddd dddd (day name), M MM (month), MMM MMMM (month name),
// y (year in the century, no leading zero), yy, yyyy, g gg (era); text in single quotes is literal ('' is a
// quote); other characters are copied. Returns the code units written with the terminator, or with `size` 0
// the units needed; 0 on failure (GetLastError: ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER for a
// date outside the calendar or a null buffer, ERROR_INVALID_FLAGS for a picture with date flags or both
// date flags). The time fields of `date` are ignored.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int size);

// The time of `time` (null: the local time now) in `format` (null: the locale's default time). Picture
// letters: h hh (12-hour), H HH (24-hour), m mm, s ss, t (first character of the AM/PM mark), tt (the
// mark). The flags drop minutes and seconds, seconds or the mark (each with the separator before it, or
// after it for a leading mark) or force 24-hour hours. Results and failures as GetDateFormatW; a picture
// may come with flags. The date fields of `time` are ignored.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int size);
