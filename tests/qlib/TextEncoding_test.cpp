// TRANS_CODE conversions with their result rules, writers, scratch-buffer pools and text helpers.
#include "qlib/TextEncoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace TextEncoding_test {

namespace {

class TextEncodingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetThreadAnsiCodePage(1252);
        TRANS_CODE::clear_thread_code_page();
        TRANS_CODE::set_window_thread();
        TRANS_CODE::select_pool(TRANS_CODE::pool_t::frame);
    }
    void TearDown() override {
        platform::SetThreadAnsiCodePage(0);
        TRANS_CODE::clear_thread_code_page();
    }
};

TEST_F(TextEncodingTest, BufferThatWouldBeFilledCompletelyIsInsufficient) {
    WCHAR w[16];
    struct Case {
        int32_t capacity;
        int32_t count;
        HRESULT hr;
    };
    const Case cases[] = {
        {10, 0, STRSAFE_E_INSUFFICIENT_BUFFER}, {11, 10, S_OK}, {5, 0, STRSAFE_E_INSUFFICIENT_BUFFER}};
    for (const Case& c : cases) {
        w[0] = u'x';
        TRANS_CODE::result_t r = TRANS_CODE::to_wide(CP_ACP, "0123456789", 10, w, c.capacity);
        EXPECT_EQ(r.count, c.count) << c.capacity;
        EXPECT_EQ(r.hr, c.hr) << c.capacity;
        EXPECT_EQ(w[r.count], 0) << c.capacity;
    }
    char b[4];
    TRANS_CODE::result_t r = TRANS_CODE::wide_to_multibyte(CP_ACP, u"abcd", 4, b, 4);
    EXPECT_EQ(r.hr, STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(b[0], 0);
}

TEST_F(TextEncodingTest, BufferArgumentsAndEmptySources) {
    WCHAR w[4] = {u'x'};
    struct Case {
        WCHAR* target;
        int32_t capacity;
        const char* source;
        int32_t count;
        HRESULT hr;
    };
    const Case cases[] = {
        {nullptr, 5, "abc", 0, E_INVALIDARG},
        {w, 0, "abc", 0, E_INVALIDARG},
        {nullptr, 0, "abc", 3, S_OK}, // measures
        {w, 4, "", 0, S_OK},
        {w, 4, nullptr, 0, S_OK},
    };
    for (const Case& c : cases) {
        TRANS_CODE::result_t r = TRANS_CODE::to_wide(CP_ACP, c.source, -1, c.target, c.capacity);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.hr, c.hr);
    }
    EXPECT_EQ(w[0], 0);
    TRANS_CODE::result_t bad = TRANS_CODE::to_wide(12345, "abc", 3, w, 4);
    EXPECT_EQ(bad.hr, HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(bad.count, 0);
}

TEST_F(TextEncodingTest, SameCodePageCopiesBytesUnchanged) {
    const char sjis[] = "\x82\xA0\x93\xFA";
    char out[8];
    TRANS_CODE::result_t r = TRANS_CODE::transcode_buffer(932, 932, sjis, 4, out, 8);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(std::string(out), sjis);
    EXPECT_EQ(TRANS_CODE::transcode_buffer(932, 932, sjis, 4, nullptr, 0).count, 4);
    EXPECT_EQ(TRANS_CODE::transcode_buffer(932, 932, sjis, 4, out, 4).hr, STRSAFE_E_INSUFFICIENT_BUFFER);
    r = TRANS_CODE::transcode_buffer(932, CP_UTF8, sjis, 4, out, 8);
    EXPECT_EQ(r.count, 6);
    EXPECT_EQ(std::string(out), "\xE3\x81\x82\xE6\x97\xA5");
}

TEST_F(TextEncodingTest, WritersMeasureThenFillOnce) {
    std::u16string wide;
    TRANS_CODE::StringWriter<WCHAR> writer(wide);
    TRANS_CODE::result_t r = TRANS_CODE::to_wide_writer(CP_UTF8, "h\xC3\xA9llo", -1, writer);
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(wide, u"h\u00e9llo");
    r = TRANS_CODE::to_wide_writer(CP_UTF8, "abc", 3, writer, true);
    EXPECT_EQ(wide, u"abc");
    r = TRANS_CODE::to_wide_writer(12345, "abc", 3, writer);
    EXPECT_TRUE(FAILED(r.hr));
    EXPECT_TRUE(wide.empty());

    std::u8string utf8;
    TRANS_CODE::StringWriter<char8_t> writer8(utf8);
    TRANS_CODE::to_utf8_writer(1252, "caf\xE9", -1, writer8);
    EXPECT_EQ(std::string(utf8.begin(), utf8.end()), "caf\xC3\xA9");

    std::string narrow;
    TRANS_CODE::StringWriter<char> narrow_writer(narrow);
    TRANS_CODE::wide_to_multibyte_writer(CP_UTF8, u"\u20ac", 1, narrow_writer);
    EXPECT_EQ(narrow, "\xE2\x82\xAC");

    WCHAR* array = TRANS_CODE::new_wide_array("xyz");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(std::u16string(array), u"xyz");
    delete[] array;
    EXPECT_EQ(TRANS_CODE::to_std_wide(CP_UTF8, "\xC3\xA9"), u"\u00e9");
    EXPECT_EQ(TRANS_CODE::to_std_multibyte(CP_UTF8, u"\u00e9"), "\xC3\xA9");
}

TEST_F(TextEncodingTest, ScratchConversionsGiveTheEmptyTextOnFailure) {
    EXPECT_EQ(std::u16string(TRANS_CODE::to_wide_work(CP_UTF8, "a\xC3\xA9")), u"a\u00e9");
    EXPECT_EQ(std::u16string(TRANS_CODE::to_wide_work(12345, "abc")), u"");
    TRANS_CODE::work_text_t<char> t = TRANS_CODE::to_multibyte_work(CP_UTF8, u"\u00e9", -1);
    EXPECT_EQ(std::string(t.text), "\xC3\xA9");
    EXPECT_EQ(t.count, 2);
    t = TRANS_CODE::transcode(12345, CP_UTF8, "abc", 3);
    EXPECT_STREQ(t.text, "");
    EXPECT_TRUE(FAILED(t.hr));
    TRANS_CODE::work_text_t<WCHAR> copy = TRANS_CODE::copy_wide_work(u"copy", -1);
    EXPECT_EQ(std::u16string(copy.text), u"copy");
    WCHAR path[514];
    EXPECT_EQ(TRANS_CODE::ansi_to_wide_path("dir\\f\xE9.txt", path), 10);
    EXPECT_EQ(std::u16string(path), u"dir\\f\u00e9.txt");
    std::string too_long(600, 'a');
    EXPECT_EQ(TRANS_CODE::ansi_to_wide_path(too_long.c_str(), path), 0);
    EXPECT_EQ(path[0], 0);
}

TEST_F(TextEncodingTest, ScratchBuffersOfOneFrameAreDistinctAndReusedAfterRefresh) {
    RefreshWorkStringBuffer();
    RefreshWorkStringBuffer();
    // Larger than anything else in the free list, so only these three can come back.
    const size_t big = 1000003;
    auto a = TRANS_CODE::char_work_buffer(big);
    auto b = TRANS_CODE::char_work_buffer(big);
    EXPECT_NE(a.buffer, b.buffer);
    EXPECT_GE(a.size, big);
    EXPECT_EQ(a.size % 64, 0u);
    EXPECT_EQ(a.buffer[0], 0);
    auto w = TRANS_CODE::wchar_work_buffer(big / 2 + 1);
    EXPECT_GE(w.size, big / 2 + 1);
    EXPECT_EQ(w.buffer[0], 0);
    EXPECT_EQ(TRANS_CODE::pool_stats().frame_buffers, 3u);
    RefreshWorkStringBuffer();
    EXPECT_EQ(TRANS_CODE::pool_stats().frame_buffers, 0u);
    auto c = TRANS_CODE::char_work_buffer(big);
    EXPECT_TRUE(c.buffer == a.buffer || c.buffer == b.buffer ||
                c.buffer == reinterpret_cast<char*>(w.buffer));
}

TEST_F(TextEncodingTest, MessagePoolIsRecycledSeparately) {
    RefreshWorkStringBuffer();
    TRANS_CODE::select_pool(TRANS_CODE::pool_t::message);
    TRANS_CODE::char_work_buffer(10);
    EXPECT_EQ(TRANS_CODE::pool_stats().message_buffers, 1u);
    RefreshWorkStringBuffer();
    EXPECT_EQ(TRANS_CODE::pool_stats().message_buffers, 0u);
    TRANS_CODE::select_pool(TRANS_CODE::pool_t::frame);
}

TEST_F(TextEncodingTest, FreeListShrinksByOneBufferPerRefreshDownToThirtyTwo) {
    for (int i = 0; i < 8; ++i)
        RefreshWorkStringBuffer();
    for (int i = 0; i < 40; ++i)
        TRANS_CODE::char_work_buffer(1000 + 64 * i);
    RefreshWorkStringBuffer(); // recycles 32 to the free list, frees 8
    size_t after_recycle = TRANS_CODE::pool_stats().free_buffers;
    EXPECT_LE(after_recycle, 32u + 32u);
    for (int i = 0; i < 100; ++i)
        RefreshWorkStringBuffer();
    EXPECT_EQ(TRANS_CODE::pool_stats().free_buffers, 32u);
}

TEST_F(TextEncodingTest, FallbackBuffersServeWhenThePoolFails) {
    TRANS_CODE::testing::fail_pool_allocations(true);
    auto small = TRANS_CODE::char_work_buffer(10);
    auto big = TRANS_CODE::char_work_buffer(100000);
    TRANS_CODE::testing::fail_pool_allocations(false);
    EXPECT_EQ(small.size, 73728u);
    EXPECT_EQ(big.size, 73728u); // its true size, smaller than asked
    EXPECT_NE(small.buffer, big.buffer);
}

TEST_F(TextEncodingTest, WorkerThreadsUseTheirOwnPoolsNotTheFramePool) {
    RefreshWorkStringBuffer();
    RefreshWorkStringBuffer();
    size_t frame_before = TRANS_CODE::pool_stats().frame_buffers;
    std::vector<std::thread> workers;
    std::atomic<int> corrupted{0};
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t, &corrupted] {
            for (int i = 0; i < 500; ++i) {
                std::u16string text(20, static_cast<char16_t>(u'a' + t));
                TRANS_CODE::work_text_t<char> r = TRANS_CODE::to_multibyte_work(CP_UTF8, text.c_str(), -1);
                // The window thread refreshing meanwhile must not take this text away.
                if (std::string(r.text) != std::string(20, static_cast<char>('a' + t)))
                    ++corrupted;
            }
        });
    for (int i = 0; i < 200; ++i) {
        TRANS_CODE::char_work_buffer(50);
        RefreshWorkStringBuffer();
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(corrupted.load(), 0);
    RefreshWorkStringBuffer();
    EXPECT_EQ(TRANS_CODE::pool_stats().frame_buffers, frame_before);
}

// Converts in its destructor, which runs after the thread's conversion state was released.
struct ConvertsAtThreadExit {
    std::string* result = nullptr;
    ~ConvertsAtThreadExit() {
        char out[16];
        TRANS_CODE::result_t r = TRANS_CODE::transcode_buffer(932, CP_UTF8, "\x82\xA0", 2, out, sizeof out);
        if (result && SUCCEEDED(r.hr))
            *result = out;
    }
};

TEST_F(TextEncodingTest, ConversionsStillWorkInThreadExitDestructors) {
    std::string result;
    std::thread([&] {
        thread_local ConvertsAtThreadExit late; // made first, so destroyed after the conversion state
        late.result = &result;
        char out[16];
        TRANS_CODE::transcode_buffer(932, CP_UTF8, "\x82\xA0", 2, out, sizeof out);
    }).join();
    EXPECT_EQ(result, "\xE3\x81\x82");
}

TEST_F(TextEncodingTest, TrimAndLineEnds) {
    EXPECT_EQ(TRANS_CODE::trim(u" \t\u3000text here \r\n"), u"text here");
    EXPECT_EQ(TRANS_CODE::trim(u"   "), u"");
    EXPECT_EQ(TRANS_CODE::trim(nullptr), u"");
    EXPECT_EQ(TRANS_CODE::trim(u"  ab  cd", 5), u"ab");
    EXPECT_EQ(TRANS_CODE::normalize_line_ends(u"a\nb\rc\r\nd"), u"a\r\nb\r\nc\r\nd");
    EXPECT_EQ(TRANS_CODE::normalize_line_ends(u"\r\r\n\n"), u"\r\n\r\n\r\n");
}

TEST_F(TextEncodingTest, PrintableFilterKeepsPrintableGraphemesAndTurnsSpaceIntoBlanks) {
    const WCHAR* text = u"a\te\u0301\x01\u3042!";
    std::u16string out;
    GRAPHEME::segment(
        text, -1, [&](const GRAPHEME::SSEGMENT& g) { return TRANS_CODE::printable_filter(text, g, out); });
    EXPECT_EQ(out, u"a e\u0301\u3042!");
}

TEST_F(TextEncodingTest, ThreadCodePageIsCachedUntilCleared) {
    EXPECT_EQ(TRANS_CODE::resolve_code_page(CP_THREAD_ACP), 1252u);
    platform::SetThreadAnsiCodePage(936);
    EXPECT_EQ(TRANS_CODE::resolve_code_page(CP_THREAD_ACP), 1252u);
    TRANS_CODE::clear_thread_code_page();
    EXPECT_EQ(TRANS_CODE::resolve_code_page(CP_THREAD_ACP), 936u);
    EXPECT_EQ(TRANS_CODE::resolve_code_page(CP_ACP), GetACP());
    EXPECT_EQ(TRANS_CODE::resolve_code_page(932), 932u);
}

} // namespace

} // namespace TextEncoding_test
