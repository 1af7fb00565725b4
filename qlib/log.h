// The program's log: every line goes to the debugger output and is appended to the log file (UTF-16LE with a
// byte-order mark, CR LF line ends) in the write folder.
//
// Writers: printf-style calls for narrow (thread ANSI code page), wide and UTF-8 formats; LogText/LogLine for
// one narrow text; and the program-wide stream quillon::LOG::get_logstream(), which the data-file readers
// use for their diagnostics and end with LOG::endl. All of them end in WriteLogLine, which appends each line
// on its own (the file is complete up to the last line even when the program dies). Appends are serialised
// by one lock, so no line is lost or mixed with another thread's; a line whose file could not be opened
// (after one retry) is counted, and the count is reported in the next line that reaches the file.
#pragma once

#include "platform/win32/windef.h"
#include "qlib/Lock.h"

#include <atomic>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quillon {

// The log switch, 1 at start. While it is 0 the printf-style calls, LogText, LogLine and the stream's flush
// write nothing (not even to the debugger output); the WriteLogLine family does not look at it. Code that
// expects harmless failures saves it, sets 0 and restores it.
extern std::atomic<int32_t> log_enabled;
// The calling thread's own switch, 1 at start. Code that expects harmless failures on one thread (the sound
// cache while it decodes a file) turns off only its own thread's lines; other threads keep logging.
int32_t log_thread_enabled();
void set_log_thread_enabled(int32_t on);
// Both switches are on.
bool log_active();
// The debug-log switch, 0 unless a script sets it: optional warning lines are written while it is not 0.
extern std::atomic<int32_t> g_debugLogSwitch;

// One line from a printf-style format (Microsoft rules, platform/win32/printf.h), cut at 262,143 characters.
// A null or empty format, or an empty result, writes an empty line.
void log_print(const char* format, ...);    // thread ANSI code page
void log_print_w(const WCHAR* format, ...); // UTF-16
void log_print_u8(const char* format, ...); // UTF-8

namespace LOG {

// Guards the stream's buffer.
CriticalSection& log_lock();

// The stream's buffer: collects the characters of one message until the stream is flushed.
class logstreambuf {
  public:
    logstreambuf();
    // Flushes what is left, so that a message without LOG::endl still reaches the log at exit.
    ~logstreambuf();
    logstreambuf(const logstreambuf&) = delete;
    logstreambuf& operator=(const logstreambuf&) = delete;

    // Appends one character (a zero character is dropped); returns 0.
    int overflow(char16_t c);
    // Appends a text under one lock (zero characters dropped).
    void append(std::u16string_view text);
    // Writes the collected text to the log without an added line end (LOG::endl already put CR LF in it)
    // when the switch is on, then empties the buffer. Returns 0.
    int sync();

  private:
    std::vector<char16_t> text_;
};

// The program-wide log stream. Narrow text is widened character by character (each byte one character);
// numbers are written as the standard streams write them by default (decimal, %g for floating point).
class logstream {
  public:
    logstream& operator<<(const char16_t* text);
    logstream& operator<<(std::u16string_view text);
    logstream& operator<<(const std::u16string& text) { return *this << std::u16string_view(text); }
    logstream& operator<<(const char* text);
    logstream& operator<<(std::string_view text);
    logstream& operator<<(const std::string& text) { return *this << std::string_view(text); }
    logstream& operator<<(char c);
    logstream& operator<<(char16_t c);
    logstream& operator<<(bool value);
    logstream& operator<<(double value);
    logstream& operator<<(float value) { return *this << (double)value; }
    template <std::integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, char16_t> && !std::same_as<T, bool>) logstream&
    operator<<(T value) {
        if constexpr (std::is_signed_v<T>)
            return write_signed((long long)value);
        else
            return write_unsigned((unsigned long long)value);
    }
    logstream& operator<<(logstream& (*manipulator)(logstream&)) { return manipulator(*this); }

    logstream& put(char16_t c);
    logstream& flush();

  private:
    logstream& write_signed(long long value);
    logstream& write_unsigned(unsigned long long value);
    logstreambuf buf_;
};

// The one log stream, made on first use and destroyed at exit.
logstream& get_logstream();

// Ends one stream message: CR and LF, then a flush.
logstream& endl(logstream& stream);

// Test seam: sets the log path (as GetLogFileName would build it); an empty text sends lines to the debugger
// output only; null forgets the path, so that the next GetLogFileName builds it.
void SetLogFileNameForTesting(const WCHAR* path);

// The log file takes at most this many bytes of lines per path: the line that would pass the limit is
// replaced by one that says so, and later lines reach only the debugger output. A script or a damaged file
// that logs in every frame cannot fill the disk.
constexpr uint64_t kLogFileLimit = uint64_t(16) << 20;
// Test seam: another limit (0 restores kLogFileLimit); the count starts again.
void SetLogFileLimitForTesting(uint64_t bytes);

} // namespace LOG
} // namespace quillon

// Writes a narrow text in the thread ANSI code page without a line end when the switch is on and the text is
// neither null nor empty.
void LogText(const char* text);
// Writes a narrow text in the thread ANSI code page with a line end when the switch is on; null or empty
// gives an empty line.
void LogLine(const char* text);
// No switch test. Null or empty text writes an empty line when lineEnd is set, else nothing. Returns 0.
int WriteLogLineAnsi(const char* text, bool lineEnd);
// No switch test. Converts the text from the code page (at most 262,144 units) and writes it; a null text or
// a failed conversion writes an empty line when lineEnd is set, else nothing.
void WriteLogLineMB(UINT codePage, const char* text, bool lineEnd);
// The low-level writer: the text (may be null) to the debugger output and appended to the log file, followed
// by CR LF when lineEnd is set. Returns 1 when the line reached the file, 0 when it did not or there is no
// log path.
int WriteLogLine(const WCHAR* text, bool lineEnd);
// The log path: "velmorra_2.log" in the write folder of kind 0 (CreateUserFileName), built on the first call
// that finds the folder tables set up; empty before.
const WCHAR* GetLogFileName();
