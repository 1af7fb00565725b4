// Conversions between UTF-16 and code pages, and the scratch-buffer pools of short-lived texts.
#include "qlib/TextEncoding.h"
#include "qlib/Lock.h"
#include "qlib/log.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace TRANS_CODE {
namespace {

thread_local UINT thread_code_page = 0;

int32_t text_encoding_measure(const char* s) {
    return static_cast<int32_t>(std::min<size_t>(std::strlen(s), INT32_MAX));
}
int32_t text_encoding_measure(const WCHAR* s) {
    int32_t n = 0;
    while (s[n] && n < INT32_MAX)
        ++n;
    return n;
}

// The source's length in units: 0 without a source, measured up to its terminator when negative.
template <class C> int32_t source_length(const C* source, int32_t length) {
    if (!source)
        return 0;
    return length < 0 ? text_encoding_measure(source) : length;
}

bool bad_buffer(const void* target, int32_t capacity) {
    return (!target && capacity != 0) || (target && capacity <= 0);
}

// Room for any conversion of `length` source units: four units each and ten more.
int32_t generous_size(int32_t length) {
    return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(length) * 4 + 10, INT32_MAX));
}

// Applies the result rules to what a Win32 conversion returned.
template <class T> result_t finish(int n, T* target, int32_t capacity) {
    if (n <= 0) {
        DWORD error = GetLastError();
        if (target)
            target[0] = 0;
        return {0, n == 0 && error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL};
    }
    if (!target)
        return {n, S_OK};
    if (n >= capacity) {
        target[0] = 0;
        return {0, STRSAFE_E_INSUFFICIENT_BUFFER};
    }
    target[n] = 0;
    return {n, S_OK};
}

// The thread's wide string for two-step conversions; released when the thread ends.
// The thread's wide string, released by a guard when the thread ends; conversions after that (destructors
// of other thread-local or static objects) work in a string of their own.
thread_local std::u16string* thread_wide_string = nullptr;
thread_local bool thread_wide_released = false;
struct ThreadWideGuard {
    bool armed = false;
    ~ThreadWideGuard() {
        delete thread_wide_string;
        thread_wide_string = nullptr;
        thread_wide_released = true;
    }
};
thread_local ThreadWideGuard thread_wide_guard;

std::u16string& thread_wide(std::u16string& fallback) {
    if (thread_wide_released)
        return fallback;
    if (!thread_wide_string) {
        thread_wide_string = new std::u16string(1024, u'\0');
        thread_wide_guard.armed = true; // the guard exists once the string does
    }
    return *thread_wide_string;
}

// Both directions of one conversion: the buffer check, the code page in force, the source length, an empty
// source, then `convert` (code page, length) -> the Win32 count and the result rules.
template <class S, class T, class Convert>
result_t convert_frame(UINT code_page, const S* source, int32_t length, T* target, int32_t capacity,
                       Convert convert) {
    if (bad_buffer(target, capacity))
        return {0, E_INVALIDARG};
    code_page = resolve_code_page(code_page);
    length = source_length(source, length);
    if (length == 0) {
        if (target)
            target[0] = 0;
        return {0, S_OK};
    }
    SetLastError(ERROR_SUCCESS);
    return finish(convert(code_page, length), target, capacity);
}

template <class T, class Convert>
result_t to_writer(Writer<T>& writer, int32_t length, bool no_measure, Convert convert) {
    if (length == 0) {
        writer.Clear();
        return {0, S_OK};
    }
    int32_t size;
    if (no_measure) {
        size = generous_size(length);
    } else {
        result_t measured = convert(nullptr, 0);
        if (FAILED(measured.hr)) {
            writer.Clear();
            return measured;
        }
        size = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(measured.count) + 2, INT32_MAX));
    }
    T* buffer = writer.Allocate(size);
    result_t r = convert(buffer, size);
    if (FAILED(r.hr))
        writer.Clear();
    else
        writer.Resize(r.count);
    return r;
}

} // namespace

WCHAR* ArrayWriter::Allocate(int32_t n) {
    delete[] target_;
    target_ = nullptr;
    target_ = new WCHAR[static_cast<size_t>(n) + 1];
    target_[0] = 0;
    size_ = n;
    return target_;
}

void ArrayWriter::Resize(int32_t n) {
    if (target_ && n >= 0 && n <= size_)
        target_[n] = 0;
}

void ArrayWriter::Clear() {
    delete[] target_;
    target_ = nullptr;
    size_ = 0;
}

UINT resolve_code_page(UINT code_page) {
    CPINFOEXW info;
    switch (code_page) {
    case CP_ACP:
        return GetACP();
    case CP_OEMCP:
        return GetOEMCP();
    case CP_MACCP:
    case CP_SYMBOL:
        return GetCPInfoExW(code_page, 0, &info) ? info.CodePage : code_page;
    case CP_THREAD_ACP:
        if (!thread_code_page)
            thread_code_page = GetCPInfoExW(CP_THREAD_ACP, 0, &info) ? info.CodePage : GetACP();
        return thread_code_page;
    default:
        return code_page;
    }
}

void clear_thread_code_page() {
    thread_code_page = 0;
}

result_t to_wide(UINT code_page, const char* source, int32_t length, WCHAR* target, int32_t capacity) {
    return convert_frame(code_page, source, length, target, capacity, [&](UINT page, int32_t n) {
        return MultiByteToWideChar(page, 0, source, n, target, capacity);
    });
}

result_t utf8_to_wide(const char* source, int32_t length, WCHAR* target, int32_t capacity) {
    return to_wide(CP_UTF8, source, length, target, capacity);
}

result_t utf8_to_wide(const char8_t* source, int32_t length, WCHAR* target, int32_t capacity) {
    return to_wide(CP_UTF8, reinterpret_cast<const char*>(source), length, target, capacity);
}

result_t to_wide_writer(UINT code_page, const char* source, int32_t length, Writer<WCHAR>& writer,
                        bool no_measure) {
    code_page = resolve_code_page(code_page);
    length = source_length(source, length);
    return to_writer(writer, length, no_measure, [&](WCHAR* buffer, int32_t size) {
        return to_wide(code_page, source, length, buffer, size);
    });
}

const WCHAR* to_wide_work(UINT code_page, const char* source) {
    int32_t length = source ? text_encoding_measure(source) : 0;
    work_buffer_t<WCHAR> work = wchar_work_buffer(static_cast<size_t>(generous_size(length)));
    to_wide(code_page, source, length, work.buffer,
            static_cast<int32_t>(std::min<size_t>(work.size, INT32_MAX)));
    return work.buffer;
}

result_t wide_to_multibyte(UINT code_page, const WCHAR* source, int32_t length, char* target,
                           int32_t capacity) {
    return convert_frame(code_page, source, length, target, capacity, [&](UINT page, int32_t n) {
        return WideCharToMultiByte(page, 0, source, n, target, capacity, nullptr, nullptr);
    });
}

result_t wide_to_multibyte_writer(UINT code_page, const WCHAR* source, int32_t length, Writer<char>& writer,
                                  bool no_measure) {
    code_page = resolve_code_page(code_page);
    length = source_length(source, length);
    return to_writer(writer, length, no_measure, [&](char* buffer, int32_t size) {
        return wide_to_multibyte(code_page, source, length, buffer, size);
    });
}

work_text_t<char> to_multibyte_work(UINT code_page, const WCHAR* source, int32_t length) {
    length = source_length(source, length);
    work_buffer_t<char> work = char_work_buffer(static_cast<size_t>(generous_size(length)));
    result_t r = wide_to_multibyte(code_page, source, length, work.buffer,
                                   static_cast<int32_t>(std::min<size_t>(work.size, INT32_MAX)));
    return {work.buffer, r.count, r.hr};
}

result_t transcode_buffer(UINT from_code_page, UINT to_code_page, const char* source, int32_t length,
                          char* target, int32_t capacity) {
    if (bad_buffer(target, capacity))
        return {0, E_INVALIDARG};
    from_code_page = resolve_code_page(from_code_page);
    to_code_page = resolve_code_page(to_code_page);
    length = source_length(source, length);
    if (length == 0) {
        if (target)
            target[0] = 0;
        return {0, S_OK};
    }
    if (from_code_page == to_code_page) {
        if (!target)
            return {length, S_OK};
        if (length >= capacity) {
            target[0] = 0;
            return {0, STRSAFE_E_INSUFFICIENT_BUFFER};
        }
        std::memcpy(target, source, static_cast<size_t>(length));
        target[length] = 0;
        return {length, S_OK};
    }
    std::u16string own;
    std::u16string& wide = thread_wide(own);
    size_t needed = static_cast<size_t>(generous_size(length));
    if (wide.size() < needed)
        wide.resize(needed);
    result_t r = to_wide(from_code_page, source, length, wide.data(),
                         static_cast<int32_t>(std::min<size_t>(wide.size(), INT32_MAX)));
    if (FAILED(r.hr)) {
        if (target)
            target[0] = 0;
        return r;
    }
    return wide_to_multibyte(to_code_page, wide.data(), r.count, target, capacity);
}

result_t transcode_writer(UINT from_code_page, UINT to_code_page, const char* source, int32_t length,
                          Writer<char>& writer, bool no_measure) {
    from_code_page = resolve_code_page(from_code_page);
    to_code_page = resolve_code_page(to_code_page);
    length = source_length(source, length);
    return to_writer(writer, length, no_measure, [&](char* buffer, int32_t size) {
        return transcode_buffer(from_code_page, to_code_page, source, length, buffer, size);
    });
}

work_text_t<char> transcode(UINT from_code_page, UINT to_code_page, const char* source, int32_t length) {
    length = source_length(source, length);
    work_buffer_t<char> work = char_work_buffer(static_cast<size_t>(generous_size(length)));
    result_t r = transcode_buffer(from_code_page, to_code_page, source, length, work.buffer,
                                  static_cast<int32_t>(std::min<size_t>(work.size, INT32_MAX)));
    return {work.buffer, r.count, r.hr};
}

result_t to_utf8_writer(UINT code_page, const char* source, int32_t length, Writer<char8_t>& writer) {
    Writer8 narrow(writer);
    return transcode_writer(code_page, CP_UTF8, source, length, narrow);
}

result_t copy_wide_writer(const WCHAR* source, int32_t length, Writer<WCHAR>& writer, bool no_measure) {
    length = source_length(source, length);
    if (length == 0) {
        writer.Clear();
        return {0, S_OK};
    }
    int32_t size = no_measure ? generous_size(length) : length + 2;
    WCHAR* buffer = writer.Allocate(size);
    std::memcpy(buffer, source, static_cast<size_t>(length) * sizeof(WCHAR));
    buffer[length] = 0;
    writer.Resize(length);
    return {length, S_OK};
}

work_text_t<WCHAR> copy_wide_work(const WCHAR* source, int32_t length) {
    length = source_length(source, length);
    work_buffer_t<WCHAR> work = wchar_work_buffer(static_cast<size_t>(length) + 1);
    if (work.size < static_cast<size_t>(length) + 1) {
        work.buffer[0] = 0;
        return {work.buffer, 0, STRSAFE_E_INSUFFICIENT_BUFFER};
    }
    if (length)
        std::memcpy(work.buffer, source, static_cast<size_t>(length) * sizeof(WCHAR));
    work.buffer[length] = 0;
    return {work.buffer, length, S_OK};
}

int32_t ansi_to_wide_path(const char* source, WCHAR (&target)[514]) {
    result_t r = to_wide(CP_THREAD_ACP, source, -1, target, 514);
    return SUCCEEDED(r.hr) ? r.count : 0;
}

namespace {

// ECMAScript's \s: white space and line terminators.
bool text_encoding_is_space(WCHAR c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace

std::u16string trim(const WCHAR* text, int32_t length) {
    if (!text)
        return {};
    if (length < 0)
        length = text_encoding_measure(text);
    int32_t begin = 0, end = length;
    while (begin < end && text_encoding_is_space(text[begin]))
        ++begin;
    while (end > begin && text_encoding_is_space(text[end - 1]))
        --end;
    return std::u16string(text + begin, text + end);
}

std::u16string normalize_line_ends(const WCHAR* text, int32_t length) {
    std::u16string out;
    if (!text)
        return out;
    if (length < 0)
        length = text_encoding_measure(text);
    out.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        WCHAR c = text[i];
        if (c == u'\r') {
            if (i + 1 < length && text[i + 1] == u'\n')
                ++i;
            out += u"\r\n";
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

bool printable_filter(const WCHAR* text, const GRAPHEME::SSEGMENT& grapheme, std::u16string& out) {
    const WCHAR* begin = text + grapheme.begin;
    int32_t length = grapheme.end - grapheme.begin;
    if (GRAPHEME::is_class(GRAPHEME::CLASS_PRINT, begin, length))
        out.append(begin, static_cast<size_t>(length));
    else if (GRAPHEME::is_class(GRAPHEME::CLASS_SPACE, begin, length))
        out += u' ';
    return true;
}

WCHAR* new_wide_array(const char* source) {
    WCHAR* array = nullptr;
    ArrayWriter writer(array);
    result_t r = to_wide_writer(CP_ACP, source, -1, writer);
    if (FAILED(r.hr))
        return nullptr;
    if (!array) {
        array = new WCHAR[1];
        array[0] = 0;
    }
    return array;
}

std::string to_std_multibyte(UINT code_page, const WCHAR* source, int32_t length) {
    std::string out;
    StringWriter<char> writer(out);
    wide_to_multibyte_writer(code_page, source, length, writer);
    return out;
}

std::u16string to_std_wide(UINT code_page, const char* source, int32_t length) {
    std::u16string out;
    StringWriter<WCHAR> writer(out);
    to_wide_writer(code_page, source, length, writer);
    return out;
}

// ---- scratch buffers ----

namespace {

constexpr size_t kFallbackSize = 73728;
constexpr int kFallbackCount = 16;
constexpr int kWorkerRing = 16;
constexpr size_t kFreeKept = 32;

struct buffer_t {
    size_t size;
    char* memory;
};

struct pool_list_t {
    std::vector<buffer_t> buffers;
    int countdown = 0;
};

struct PoolState {
    CriticalSection lock;
    std::multimap<size_t, char*> free_list; // ordered by size
    pool_list_t frame;
    pool_list_t message;
    pool_t selected = pool_t::frame;
    std::atomic<std::thread::id> window_thread{std::this_thread::get_id()};
    unsigned frees = 0;
};

// Lives to the end of the process: static destructors may still ask for scratch text.
PoolState& state() {
    static PoolState* s = new PoolState;
    return *s;
}

std::atomic<bool> fail_allocations{false};

// Takes the smallest free buffer that holds `bytes`, or makes one. Caller holds the lock.
buffer_t take_buffer(PoolState& s, size_t bytes) {
    if (fail_allocations.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    auto it = s.free_list.lower_bound(bytes);
    if (it != s.free_list.end()) {
        buffer_t b{it->first, it->second};
        s.free_list.erase(it);
        return b;
    }
    if (bytes > SIZE_MAX - 64)
        throw std::bad_alloc();
    size_t size = (bytes + 64) / 64 * 64;
    char* memory = static_cast<char*>(std::malloc(size));
    if (!memory)
        throw std::bad_alloc();
    return {size, memory};
}

void give_back(PoolState& s, buffer_t b) {
    s.free_list.emplace(b.size, b.memory);
}

// Returns a buffer to the free list, or frees it when the list cannot take it.
void give_back_or_free(PoolState& s, buffer_t b) noexcept {
    try {
        give_back(s, b);
    } catch (...) {
        std::free(b.memory);
    }
}

// A worker thread's own ring: its buffers go back to the free list as the ring turns and when it ends.
struct WorkerRing {
    buffer_t slots[kWorkerRing] = {};
    int next = 0;
    ~WorkerRing() {
        PoolState& s = state();
        CriticalSectionLock guard(s.lock);
        for (buffer_t& b : slots)
            if (b.memory)
                give_back_or_free(s, b);
    }
};
thread_local WorkerRing worker_ring;

// The last resort when no buffer can be had: 16 rotating buffers per thread.
struct FallbackBuffers {
    std::unique_ptr<char[]> buffers[kFallbackCount];
    int last = kFallbackCount - 1;
    char emergency[256];
};
thread_local FallbackBuffers fallback;

buffer_t fallback_buffer() {
    fallback.last = (fallback.last + 1) % kFallbackCount;
    std::unique_ptr<char[]>& b = fallback.buffers[fallback.last];
    if (!b)
        b.reset(new (std::nothrow) char[kFallbackSize]);
    if (b)
        return {kFallbackSize, b.get()};
    return {sizeof fallback.emergency, fallback.emergency};
}

buffer_t work_buffer(size_t bytes) {
    PoolState& s = state();
    buffer_t b;
    try {
        CriticalSectionLock guard(s.lock);
        b = take_buffer(s, bytes);
        if (std::this_thread::get_id() == s.window_thread.load(std::memory_order_relaxed)) {
            pool_list_t& pool = s.selected == pool_t::frame ? s.frame : s.message;
            try {
                pool.buffers.push_back(b);
            } catch (...) {
                give_back_or_free(s, b);
                throw;
            }
            pool.countdown = 3;
        } else {
            buffer_t& slot = worker_ring.slots[worker_ring.next];
            worker_ring.next = (worker_ring.next + 1) % kWorkerRing;
            if (slot.memory)
                give_back_or_free(s, slot);
            slot = b;
        }
    } catch (...) {
        b = fallback_buffer();
    }
    b.memory[0] = 0;
    if (b.size > 1)
        b.memory[1] = 0;
    return b;
}

// Moves a pool's buffers to the free list (32 at most; the rest are freed) and empties the pool.
void recycle(PoolState& s, pool_list_t& pool) {
    if (pool.countdown > 0)
        --pool.countdown;
    size_t kept = 0;
    for (buffer_t& b : pool.buffers) {
        if (kept < kFreeKept) {
            try {
                give_back(s, b);
                ++kept;
                continue;
            } catch (...) {
                // No room in the free list: the buffer is freed instead, never kept in two lists.
            }
        }
        std::free(b.memory);
    }
    pool.buffers.clear();
}

} // namespace

work_buffer_t<char> char_work_buffer(size_t bytes) {
    buffer_t b = work_buffer(bytes);
    return {b.memory, b.size};
}

work_buffer_t<WCHAR> wchar_work_buffer(size_t units) {
    buffer_t b = work_buffer(units > SIZE_MAX / 2 ? SIZE_MAX : units * 2);
    return {reinterpret_cast<WCHAR*>(b.memory), b.size / 2};
}

void select_pool(pool_t pool) {
    PoolState& s = state();
    CriticalSectionLock guard(s.lock);
    s.selected = pool;
}

void set_window_thread() {
    state().window_thread.store(std::this_thread::get_id());
}

pool_stats_t pool_stats() {
    PoolState& s = state();
    CriticalSectionLock guard(s.lock);
    return {s.free_list.size(), s.frame.buffers.size(), s.message.buffers.size()};
}

namespace testing {
void fail_pool_allocations(bool fail) {
    fail_allocations = fail;
}
} // namespace testing

} // namespace TRANS_CODE

void RefreshWorkStringBuffer() {
    using namespace TRANS_CODE;
    PoolState& s = state();
    std::string failure;
    {
        CriticalSectionLock guard(s.lock);
        try {
            if (s.frame.countdown != 0 && s.selected == pool_t::frame) {
                recycle(s, s.frame);
                recycle(s, s.message);
            } else if (s.message.countdown != 0) {
                recycle(s, s.message);
            } else if (s.free_list.size() <= kFreeKept) {
                return;
            }
            if (s.free_list.size() > kFreeKept) {
                // The smallest buffer goes, except every fourth time the second smallest, so the list slowly
                // drifts towards the sizes in use.
                auto victim = s.free_list.begin();
                if (++s.frees % 4 == 0)
                    ++victim;
                std::free(victim->second);
                s.free_list.erase(victim);
            }
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "\x01";
        }
    }
    // Logged outside the pool lock: the log takes its own lock and may ask for scratch buffers.
    if (failure == "\x01")
        quillon::log_print("RefreshWorkStringBuffer: exception.");
    else if (!failure.empty())
        quillon::log_print("RefreshWorkStringBuffer: %s", failure.c_str());
}
