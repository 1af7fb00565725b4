// TRANS_CODE: the one place where text changes encoding, and the scratch buffers short-lived texts live in.
#pragma once

#include "platform/windows.h"
#include "qlib/Grapheme.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace TRANS_CODE {

// Number of target units written (without the terminator) and the result code. Codes: S_OK; E_INVALIDARG for
// a null buffer with a non-zero capacity or a buffer with capacity 0; STRSAFE_E_INSUFFICIENT_BUFFER when the
// text would fill the buffer with no room for the terminator; HRESULT_FROM_WIN32 of the system error;
// E_FAIL otherwise. On success the target is terminated; on failure the count is 0 and the first unit of
// the buffer is 0. A null buffer with capacity 0 measures (count = units needed).
struct result_t {
    int32_t count;
    HRESULT hr;
};

// A converted text in a scratch buffer (valid until the next frame starts) with its result.
template <class T> struct work_text_t {
    const T* text; // never null: the empty text on failure
    int32_t count;
    HRESULT hr;
};

// A scratch buffer: at least the size asked for, first unit 0.
template <class T> struct work_buffer_t {
    T* buffer;
    size_t size; // in units of T
};

// A growable target that a conversion fills once it knows the size.
template <class T> class Writer {
  public:
    virtual ~Writer() = default;
    // Empties the target and makes room for n units; returns the buffer (size n units).
    virtual T* Allocate(int32_t n) = 0;
    // Sets the final length (n units).
    virtual void Resize(int32_t n) = 0;
    // Empties the target.
    virtual void Clear() = 0;
};

// Writes into a standard string.
template <class T> class StringWriter : public Writer<T> {
  public:
    explicit StringWriter(std::basic_string<T>& target) : target_(target) {}
    T* Allocate(int32_t n) override {
        target_.clear();
        target_.resize(static_cast<size_t>(n));
        return target_.data();
    }
    void Resize(int32_t n) override { target_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    void Clear() override { target_.clear(); }

  private:
    std::basic_string<T>& target_;
};

// A char writer over a char8_t writer, so a code-page conversion can fill a UTF-8 target.
class Writer8 : public Writer<char> {
  public:
    explicit Writer8(Writer<char8_t>& inner) : inner_(inner) {}
    char* Allocate(int32_t n) override { return reinterpret_cast<char*>(inner_.Allocate(n)); }
    void Resize(int32_t n) override { inner_.Resize(n); }
    void Clear() override { inner_.Clear(); }

  private:
    Writer<char8_t>& inner_;
};

// Keeps a new heap array of n + 1 wide units (freed with delete[] by the owner of the pointer it fills).
class ArrayWriter : public Writer<WCHAR> {
  public:
    explicit ArrayWriter(WCHAR*& target) : target_(target) {}
    WCHAR* Allocate(int32_t n) override;
    void Resize(int32_t n) override;
    void Clear() override;

  private:
    WCHAR*& target_;
    int32_t size_ = 0;
};

// CP_ACP, CP_OEMCP, CP_MACCP, CP_SYMBOL and CP_THREAD_ACP to real code pages; CP_THREAD_ACP is resolved once
// per thread and cached until clear_thread_code_page.
UINT resolve_code_page(UINT code_page);
// Forgets the calling thread's cached ANSI code page (after the language was applied).
void clear_thread_code_page();

// Lengths are in source units; -1 means up to the terminator; a null source is the empty text.
result_t to_wide(UINT code_page, const char* source, int32_t length, WCHAR* target, int32_t capacity);
result_t to_wide_writer(UINT code_page, const char* source, int32_t length, Writer<WCHAR>& writer,
                        bool no_measure = false);
const WCHAR* to_wide_work(UINT code_page, const char* source);
result_t utf8_to_wide(const char* source, int32_t length, WCHAR* target, int32_t capacity);
result_t utf8_to_wide(const char8_t* source, int32_t length, WCHAR* target, int32_t capacity);
result_t wide_to_multibyte(UINT code_page, const WCHAR* source, int32_t length, char* target,
                           int32_t capacity);
result_t wide_to_multibyte_writer(UINT code_page, const WCHAR* source, int32_t length, Writer<char>& writer,
                                  bool no_measure = false);
work_text_t<char> to_multibyte_work(UINT code_page, const WCHAR* source, int32_t length);
result_t transcode_buffer(UINT from_code_page, UINT to_code_page, const char* source, int32_t length,
                          char* target, int32_t capacity);
result_t transcode_writer(UINT from_code_page, UINT to_code_page, const char* source, int32_t length,
                          Writer<char>& writer, bool no_measure = false);
work_text_t<char> transcode(UINT from_code_page, UINT to_code_page, const char* source, int32_t length);
result_t to_utf8_writer(UINT code_page, const char* source, int32_t length, Writer<char8_t>& writer);
result_t copy_wide_writer(const WCHAR* source, int32_t length, Writer<WCHAR>& writer,
                          bool no_measure = false);
work_text_t<WCHAR> copy_wide_work(const WCHAR* source, int32_t length);

// Scratch buffers. On the window thread they stay valid until the next RefreshWorkStringBuffer (the next
// frame); on any other thread they come from that thread's own ring of 16 and stay valid for its next 15
// requests. Callers copy what they keep.
work_buffer_t<char> char_work_buffer(size_t bytes);
work_buffer_t<WCHAR> wchar_work_buffer(size_t units);

// Which pool the window thread's scratch buffers are recorded in: the message pool while a window message
// is dispatched, the frame pool otherwise.
enum class pool_t { frame, message };
void select_pool(pool_t pool);
// Makes the calling thread the window thread (by default the thread that first used the scratch buffers).
void set_window_thread();

// Narrow text in the thread's ANSI code page to a wide path of at most 513 units; returns the count (0 on
// failure, target then empty).
int32_t ansi_to_wide_path(const char* source, WCHAR (&target)[514]);

// Without leading and trailing white space.
std::u16string trim(const WCHAR* text, int32_t length = -1);
// Every CR LF, lone CR and lone LF becomes CR LF.
std::u16string normalize_line_ends(const WCHAR* text, int32_t length = -1);

// A segment step for GRAPHEME::segment over `text`: appends the grapheme to `out` when it is printable, one
// blank when it is white space, nothing otherwise. Always asks to go on.
bool printable_filter(const WCHAR* text, const GRAPHEME::SSEGMENT& grapheme, std::u16string& out);

// Convenience forms.
// CP_ACP text to a new heap array (delete[]); null on failure.
WCHAR* new_wide_array(const char* source);
std::string to_std_multibyte(UINT code_page, const WCHAR* source, int32_t length = -1);
std::u16string to_std_wide(UINT code_page, const char* source, int32_t length = -1);

// Scratch-pool figures for tests.
struct pool_stats_t {
    size_t free_buffers;
    size_t frame_buffers;
    size_t message_buffers;
};
pool_stats_t pool_stats();

namespace testing {
// Makes every pool request fail as if memory ran out, so the per-thread fall-back buffers serve it.
void fail_pool_allocations(bool fail);
} // namespace testing

} // namespace TRANS_CODE

// Recycles the scratch buffers of the window thread; the main loop calls it before every frame.
void RefreshWorkStringBuffer();
