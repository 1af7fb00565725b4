// Dates and times as text: each language's default short and long dates and default time, format pictures
// with names, quotes and the time flags, the user's default locale from the environment, and the failures.
#include "platform/win32/datefmt.h"

#include "platform/win32/lasterror.h"
#include "platform/win32/winerror.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace datefmt_test {

namespace {

SYSTEMTIME At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    SYSTEMTIME t{};
    t.wYear = WORD(y);
    t.wMonth = WORD(mo);
    t.wDay = WORD(d);
    t.wHour = WORD(h);
    t.wMinute = WORD(mi);
    t.wSecond = WORD(s);
    return t;
}

std::u16string Date(LCID locale, DWORD flags, const SYSTEMTIME& t, const char16_t* picture = nullptr) {
    WCHAR buffer[128] = {};
    int n = GetDateFormatW(locale, flags, &t, picture, buffer, 128);
    EXPECT_GT(n, 0);
    EXPECT_EQ(size_t(n), std::char_traits<char16_t>::length(buffer) + 1);
    return buffer;
}

std::u16string Time(LCID locale, DWORD flags, const SYSTEMTIME& t, const char16_t* picture = nullptr) {
    WCHAR buffer[128] = {};
    int n = GetTimeFormatW(locale, flags, &t, picture, buffer, 128);
    EXPECT_GT(n, 0);
    return buffer;
}

std::string Show(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? std::string(1, char(c)) : "\\u" + std::to_string(unsigned(c));
    return out;
}

TEST(DateFormat, EachLanguagesDefaultDatesAndTimes) {
    const SYSTEMTIME evening = At(2023, 11, 14, 22, 15, 7), morning = At(2024, 1, 5, 0, 5, 0);
    struct Case {
        LCID locale;
        std::u16string shortDate, longDate, time, morningDate, morningTime;
    } cases[] = {
        {0x0409, u"11/14/2023", u"Tuesday, November 14, 2023", u"10:15:07 PM", u"1/5/2024", u"12:05:00 AM"},
        {0x0411, u"2023/11/14", u"2023\u5e7411\u670814\u65e5", u"22:15:07", u"2024/01/05", u"0:05:00"},
        {0x0804, u"2023/11/14", u"2023\u5e7411\u670814\u65e5", u"22:15:07", u"2024/1/5", u"0:05:00"},
        {0x0404, u"2023/11/14", u"2023\u5e7411\u670814\u65e5", u"\u4e0b\u5348 10:15:07", u"2024/1/5",
         u"\u4e0a\u5348 12:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(Show(Date(c.locale, 0, evening)), Show(c.shortDate));
        EXPECT_EQ(Show(Date(c.locale, DATE_SHORTDATE, evening)), Show(c.shortDate));
        EXPECT_EQ(Show(Date(c.locale, DATE_LONGDATE, evening)), Show(c.longDate));
        EXPECT_EQ(Show(Time(c.locale, 0, evening)), Show(c.time));
        EXPECT_EQ(Show(Date(c.locale, 0, morning)), Show(c.morningDate));
        EXPECT_EQ(Show(Time(c.locale, 0, morning)), Show(c.morningTime));
    }
}

TEST(DateFormat, PicturesWithNamesQuotesAndTimeFlags) {
    const SYSTEMTIME t = At(2009, 3, 1, 13, 4, 9); // a Sunday
    EXPECT_EQ(Date(0x0409, 0, t, u"ddd dd MMM yy"), u"Sun 01 Mar 09");
    EXPECT_EQ(Date(0x0409, 0, t, u"dddd d MMMM y yyyy"), u"Sunday 1 March 9 2009");
    EXPECT_EQ(Date(0x0409, 0, t, u"'day' d 'of' M, ''yy"), u"day 1 of 3, '09");
    EXPECT_EQ(Date(0x0409, 0, t, u"'it''s' hh:mm"), u"it's hh:mm") << "time letters are text in a date";
    EXPECT_EQ(Time(0x0409, 0, t, u"hh.mm.ss t"), u"01.04.09 P");
    EXPECT_EQ(Time(0x0409, 0, t, u"H'h'm"), u"13h4");

    struct Case {
        LCID locale;
        DWORD flags;
        const char16_t* expected;
    } cases[] = {
        {0x0409, TIME_NOSECONDS, u"1:04 PM"},
        {0x0409, TIME_NOMINUTESORSECONDS, u"1 PM"},
        {0x0409, TIME_NOTIMEMARKER, u"1:04:09"},
        {0x0409, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER | TIME_NOSECONDS, u"13:04"},
        {0x0404, TIME_NOTIMEMARKER, u"01:04:09"},
        {0x0404, TIME_NOSECONDS, u"\u4e0b\u5348 01:04"},
        {0x0411, TIME_NOSECONDS, u"13:04"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(Time(c.locale, c.flags, t)), Show(c.expected)) << c.locale << " " << c.flags;
}

TEST(DateFormat, TheUsersDefaultFollowsTheEnvironmentsLanguage) {
    const char* saved = std::getenv("LANGUAGE");
    const std::string keep = saved ? saved : "";
    const SYSTEMTIME t = At(2023, 11, 14, 9, 30, 0);
    setenv("LANGUAGE", "ja_JP.UTF-8", 1);
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, t), u"2023/11/14");
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, 0, t), u"9:30:00");
    setenv("LANGUAGE", "en_US", 1);
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, t), u"11/14/2023");
    EXPECT_EQ(Time(LOCALE_SYSTEM_DEFAULT, 0, t), u"9:30:00 AM");
    if (saved)
        setenv("LANGUAGE", keep.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    // Without a date, today's date: some text comes out.
    WCHAR buffer[64];
    EXPECT_GT(GetDateFormatW(0x0409, 0, nullptr, nullptr, buffer, 64), 8);
    EXPECT_GT(GetTimeFormatW(0x0409, 0, nullptr, nullptr, buffer, 64), 7);
}

TEST(DateFormat, SizesAndFailures) {
    const SYSTEMTIME t = At(2023, 11, 14, 22, 15, 7);
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &t, nullptr, nullptr, 0), 11);
    EXPECT_EQ(GetTimeFormatW(0x0409, 0, &t, nullptr, nullptr, 0), 12);
    WCHAR small[10];
    SetLastError(0);
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &t, nullptr, small, 10), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    WCHAR exact[11];
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &t, nullptr, exact, 11), 11);
    EXPECT_EQ(std::u16string(exact), u"11/14/2023");

    WCHAR buffer[64];
    const SYSTEMTIME feb31 = At(2023, 2, 31), hour24 = At(2023, 1, 1, 24, 0, 0);
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &feb31, nullptr, buffer, 64), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetTimeFormatW(0x0409, 0, &hour24, nullptr, buffer, 64), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetDateFormatW(0x0409, DATE_SHORTDATE, &t, u"yyyy", buffer, 64), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
    EXPECT_EQ(GetDateFormatW(0x0409, DATE_SHORTDATE | DATE_LONGDATE, &t, nullptr, buffer, 64), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &t, nullptr, nullptr, 64), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A time's date fields and a date's time fields do not matter.
    EXPECT_EQ(Time(0x0411, 0, At(0, 13, 40, 8, 0, 0)), u"8:00:00");
    EXPECT_EQ(Date(0x0411, 0, At(2023, 11, 14, 99, 99, 99)), u"2023/11/14");
}

} // namespace

} // namespace datefmt_test
