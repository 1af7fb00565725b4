// The log writers, the per-thread formatting buffers and the log stream.
#include "qlib/log.h"

#include "platform/win32/appendfile.h"
#include "platform/win32/codepage.h"
#include "platform/win32/debug.h"
#include "platform/win32/printf.h"
#include "platform/win32/winerror.h"
#include "qlib/FileName.h"
#include "platform/win32/wstring.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace quillon {

std::atomic<int32_t> log_enabled{1};
std::atomic<int32_t> g_debugLogSwitch{0};

namespace {
thread_local int32_t thread_log_enabled = 1;
} // namespace

int32_t log_thread_enabled() {
    return thread_log_enabled;
}

void set_log_thread_enabled(int32_t on) {
    thread_log_enabled = on;
}

bool log_active() {
    return log_enabled.load(std::memory_order_relaxed) != 0 && thread_log_enabled != 0;
}

namespace {

constexpr size_t kBufferUnits = 262144;

// Formatting targets of one thread: never shared, so formatting needs no lock.
struct ThreadBuffers {
    std::vector<WCHAR> wide = std::vector<WCHAR>(kBufferUnits);
    std::vector<char> ansi = std::vector<char>(kBufferUnits);
    std::vector<char> utf8 = std::vector<char>(kBufferUnits);
};

// The pointer is trivially destructible, so it stays usable while the thread's other thread-local objects
// are destroyed; the guard frees the buffers then. Lines logged after that (destructors of static objects on
// the main thread at exit) get a new set that is not freed any more.
thread_local ThreadBuffers* t_buffers = nullptr;
thread_local bool t_guard_gone = false;

struct ThreadBuffersGuard {
    ~ThreadBuffersGuard() {
        delete t_buffers;
        t_buffers = nullptr;
        t_guard_gone = true;
    }
};

ThreadBuffers& thread_buffers() {
    if (!t_buffers) {
        if (!t_guard_gone) {
            // Made on the thread's first line; frees the buffers when the thread ends.
            thread_local ThreadBuffersGuard guard;
            (void)guard;
        }
        t_buffers = new ThreadBuffers();
    }
    return *t_buffers;
}

// The log path and the file-append state, guarded together.
struct LogFile {
    std::mutex mutex;
    std::u16string path;
    bool built = false;
    uint64_t lostLines = 0; // lines whose file could not be opened, not yet reported
    uint64_t written = 0;   // bytes of lines appended to this path
    uint64_t limit = LOG::kLogFileLimit;
    bool full = false; // the limit was met: nothing more goes to the file
};

LogFile& log_file() {
    // Never destroyed: destructors of static objects log at exit.
    static LogFile* file = new LogFile();
    return *file;
}

void append_utf16le(std::string& out, const WCHAR* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        out += (char)(text[i] & 0xFF);
        out += (char)(text[i] >> 8);
    }
}

// Formats a narrow message into the buffer, cut at 262,143 characters; null when the result is empty.
const char* format_narrow(std::vector<char>& buffer, const char* format, va_list ap) {
    if (!format || !format[0])
        return nullptr;
    const int n = _vsnprintf(buffer.data(), kBufferUnits - 1, format, ap);
    buffer[n >= 0 ? (size_t)n : kBufferUnits - 1] = 0;
    if (n < 0 && buffer[0] == 0)
        return nullptr;
    return buffer[0] ? buffer.data() : nullptr;
}

// Converts a zero-terminated narrow text into the thread's wide buffer (at most 262,144 units with the
// terminator); null when it does not convert or does not fit.
const WCHAR* to_wide(UINT codePage, const char* text) {
    std::vector<WCHAR>& buffer = thread_buffers().wide;
    const int n = MultiByteToWideChar(codePage, 0, text, -1, buffer.data(), (int)kBufferUnits);
    return n > 0 ? buffer.data() : nullptr;
}

} // namespace

void log_print(const char* format, ...) {
    if (!log_active())
        return;
    va_list ap;
    va_start(ap, format);
    const char* text = format_narrow(thread_buffers().ansi, format, ap);
    va_end(ap);
    WriteLogLineMB(CP_THREAD_ACP, text, true);
}

void log_print_u8(const char* format, ...) {
    if (!log_active())
        return;
    va_list ap;
    va_start(ap, format);
    const char* text = format_narrow(thread_buffers().utf8, format, ap);
    va_end(ap);
    WriteLogLineMB(CP_UTF8, text, true);
}

void log_print_w(const WCHAR* format, ...) {
    if (!log_active())
        return;
    if (!format || !format[0]) {
        WriteLogLine(nullptr, true);
        return;
    }
    std::vector<WCHAR>& buffer = thread_buffers().wide;
    va_list ap;
    va_start(ap, format);
    const int n = _vsnwprintf(buffer.data(), kBufferUnits - 1, format, ap);
    va_end(ap);
    buffer[n >= 0 ? (size_t)n : kBufferUnits - 1] = 0;
    WriteLogLine(buffer[0] ? buffer.data() : nullptr, true);
}

namespace LOG {

CriticalSection& log_lock() {
    static CriticalSection lock;
    return lock;
}

logstreambuf::logstreambuf() {
    text_.reserve(4096);
}

logstreambuf::~logstreambuf() {
    sync();
}

int logstreambuf::overflow(char16_t c) {
    CriticalSectionLock lock(log_lock());
    if (c != 0)
        text_.push_back(c);
    return 0;
}

void logstreambuf::append(std::u16string_view text) {
    CriticalSectionLock lock(log_lock());
    for (char16_t c : text)
        if (c != 0)
            text_.push_back(c);
}

int logstreambuf::sync() {
    CriticalSectionLock lock(log_lock());
    if (text_.empty())
        return 0;
    text_.push_back(0);
    if (log_active() && text_[0] != 0)
        WriteLogLine(text_.data(), false);
    text_.clear();
    return 0;
}

logstream& logstream::operator<<(const char16_t* text) {
    if (text)
        buf_.append(text);
    return *this;
}

logstream& logstream::operator<<(std::u16string_view text) {
    buf_.append(text);
    return *this;
}

logstream& logstream::operator<<(const char* text) {
    return text ? *this << std::string_view(text) : *this;
}

logstream& logstream::operator<<(std::string_view text) {
    std::u16string wide(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = (char16_t)(unsigned char)text[i];
    buf_.append(wide);
    return *this;
}

logstream& logstream::operator<<(char c) {
    return put((char16_t)(unsigned char)c);
}
logstream& logstream::operator<<(char16_t c) {
    return put(c);
}
logstream& logstream::operator<<(bool value) {
    return put(value ? u'1' : u'0');
}
logstream& logstream::operator<<(double value) {
    return *this << std::string_view(FormatA("%g", value));
}
logstream& logstream::write_signed(long long value) {
    return *this << std::string_view(FormatA("%lld", value));
}
logstream& logstream::write_unsigned(unsigned long long value) {
    return *this << std::string_view(FormatA("%llu", value));
}

logstream& logstream::put(char16_t c) {
    buf_.overflow(c);
    return *this;
}

logstream& logstream::flush() {
    buf_.sync();
    return *this;
}

logstream& get_logstream() {
    // Never destroyed, so destructors of static objects can still write to it; what is left in it at exit is
    // flushed then.
    static logstream* stream = [] {
        logstream* made = new logstream();
        std::atexit([] { get_logstream().flush(); });
        return made;
    }();
    return *stream;
}

logstream& endl(logstream& stream) {
    stream.put(u'\r');
    stream.put(u'\n');
    return stream.flush();
}

void SetLogFileNameForTesting(const WCHAR* path) {
    LogFile& file = log_file();
    std::lock_guard<std::mutex> lock(file.mutex);
    file.path = path ? path : u"";
    file.built = path != nullptr;
    file.lostLines = 0;
    file.written = 0;
    file.full = false;
}

void SetLogFileLimitForTesting(uint64_t bytes) {
    LogFile& file = log_file();
    std::lock_guard<std::mutex> lock(file.mutex);
    file.limit = bytes ? bytes : kLogFileLimit;
    file.written = 0;
    file.full = false;
}

} // namespace LOG
} // namespace quillon

void LogText(const char* text) {
    if (!quillon::log_active() || !text || !text[0])
        return;
    WriteLogLineMB(CP_THREAD_ACP, text, false);
}

void LogLine(const char* text) {
    if (!quillon::log_active())
        return;
    WriteLogLineMB(CP_THREAD_ACP, text, true);
}

int WriteLogLineAnsi(const char* text, bool lineEnd) {
    if (!text || !text[0]) {
        if (lineEnd)
            WriteLogLine(nullptr, true);
        return 0;
    }
    WriteLogLineMB(CP_THREAD_ACP, text, lineEnd);
    return 0;
}

void WriteLogLineMB(UINT codePage, const char* text, bool lineEnd) {
    const WCHAR* wide = text ? quillon::to_wide(codePage, text) : nullptr;
    if (wide)
        WriteLogLine(wide, lineEnd);
    else if (lineEnd)
        WriteLogLine(nullptr, true);
}

int WriteLogLine(const WCHAR* text, bool lineEnd) {
    if (text)
        OutputDebugStringW(text);
    if (lineEnd)
        OutputDebugStringW(u"\r\n");

    quillon::LogFile& file = quillon::log_file();
    std::lock_guard<std::mutex> lock(file.mutex);
    if (file.path.empty())
        return 0;
    std::string bytes;
    if (file.lostLines) {
        const std::u16string note =
            FormatW(u"Log: %llu earlier line(s) could not be written to this file.\r\n",
                    (unsigned long long)file.lostLines);
        quillon::append_utf16le(bytes, note.data(), note.size());
    }
    if (text)
        quillon::append_utf16le(bytes, text, Utf16Length(text));
    if (lineEnd)
        bytes.append("\r\0\n\0", 4);
    if (file.full)
        return 0;
    if (file.written + bytes.size() > file.limit) {
        file.full = true;
        bytes.clear();
        const std::u16string note =
            FormatW(u"Log: the log has reached its limit of %llu bytes; later lines reach only the debugger "
                    u"output.\r\n",
                    (unsigned long long)file.limit);
        quillon::append_utf16le(bytes, note.data(), note.size());
    }
    static const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
    DWORD result = platform::AppendToFileW(file.path.c_str(), kByteOrderMark, 2, bytes.data(), bytes.size());
    if (result != ERROR_SUCCESS) {
        // Something outside the program may hold the file for a moment: one more try.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        result = platform::AppendToFileW(file.path.c_str(), kByteOrderMark, 2, bytes.data(), bytes.size());
    }
    if (result != ERROR_SUCCESS) {
        ++file.lostLines;
        return 0;
    }
    file.lostLines = 0;
    file.written += bytes.size();
    return 1;
}

const WCHAR* GetLogFileName() {
    quillon::LogFile& file = quillon::log_file();
    {
        std::lock_guard<std::mutex> lock(file.mutex);
        if (file.built)
            return file.path.c_str();
    }
    // Built outside the lock: making a path may itself log. Until the folder tables exist there is no path,
    // and the next call tries again.
    const std::u16string name = FormatW(u"%s.log", u"velmorra_2");
    std::vector<WCHAR> buffer(32768);
    if (FAILED(CreateUserFileName(buffer.data(), buffer.size(), 0, name.c_str())))
        buffer[0] = 0;
    std::lock_guard<std::mutex> lock(file.mutex);
    if (!file.built && buffer[0]) {
        file.path = buffer.data();
        file.built = true;
    }
    return file.path.c_str();
}
