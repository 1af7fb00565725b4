// The tagged-document writer: its byte sequences, size classes, reals, the string pool, appended documents
// and the hand-over of a finished block.
#include "qlib/qdlTaggedWriter.h"

#include "qlib/qdlDeserialize.h"
#include "qlib/string_cast.h"
#include "tests/support/qlib/TaggedDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qdlTaggedWriter_test {

using namespace quillon::data;
using namespace testsupport::tagged;

TEST(TaggedWriter, WritesTheDocumentedByteSequences) {
    EXPECT_EQ(write_array([](tagged_writer_t& w) {
                  w.write_int(1);
                  w.put_string("ab");
              }),
              (bytes_t{0x08, 0x14, 0x01, 0x17, 0x02, 0x61, 0x62, 0x80}));

    auto root = tagged_writer_t::begin_root(tagged_writer_t::object);
    root.put_string("a");
    root.begin_child(tagged_writer_t::array).end();
    root.put_string("b");
    root.write_int(0);
    bytes_t object;
    root.finish(object);
    // The close of the inner array merges with the tag of the key "b" (one byte, not 0x80 then 0x97,
    // which would close the object too and lose "b").
    EXPECT_EQ(object, (bytes_t{0x09, 0x17, 0x01, 0x61, 0x08, 0x97, 0x01, 0x62, 0x04, 0x80}));
    auto back_doc = read(object);
    auto back = back_doc.root();
    EXPECT_TRUE(member(back, "a").is_array());
    EXPECT_TRUE(member(back, "b").as_int().valid);

    EXPECT_EQ(write_array([](tagged_writer_t& w) {
                  auto inner = w.begin_child(tagged_writer_t::array);
                  inner.write_int(1);
              }),
              (bytes_t{0x08, 0x08, 0x14, 0x01, 0x80, 0x80}));
}

TEST(TaggedWriter, ChoosesTheSmallestSizeClassAtEachBoundary) {
    struct row_t {
        int64_t value;
        bool is_unsigned;
        bytes_t expected;
    } rows[] = {
        {0, false, {0x04}},
        {127, false, {0x14, 0x7F}},
        {-128, false, {0x14, 0x80}},
        {128, false, {0x24, 0x80, 0x00}},
        {-129, false, {0x24, 0x7F, 0xFF}},
        {32767, false, {0x24, 0xFF, 0x7F}},
        {-32768, false, {0x24, 0x00, 0x80}},
        {32768, false, {0x34, 0x00, 0x80, 0x00, 0x00}},
        {-32769, false, {0x34, 0xFF, 0x7F, 0xFF, 0xFF}},
        {INT32_MIN, false, {0x34, 0x00, 0x00, 0x00, 0x80}},
        {int64_t(INT32_MAX) + 1, false, {0x44, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}},
        {0, true, {0x05}},
        {255, true, {0x15, 0xFF}},
        {256, true, {0x25, 0x00, 0x01}},
        {65535, true, {0x25, 0xFF, 0xFF}},
        {65536, true, {0x35, 0x00, 0x00, 0x01, 0x00}},
        {0xFFFFFFFFll, true, {0x35, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x100000000ll, true, {0x45, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const auto& row : rows) {
        bytes_t doc = write_array([&](tagged_writer_t& w) {
            if (row.is_unsigned)
                w.write_uint(uint64_t(row.value));
            else
                w.write_int(row.value);
        });
        bytes_t expected{0x08};
        expected.insert(expected.end(), row.expected.begin(), row.expected.end());
        expected.push_back(0x80);
        EXPECT_EQ(doc, expected) << row.value;
        auto read_doc = read(doc);
        auto root = read_doc.root();
        ASSERT_TRUE(root.is_array());
        if (row.is_unsigned)
            EXPECT_EQ(root.at(0).as_uint64(), uint64_t(row.value));
        else
            EXPECT_EQ(root.at(0).as_int64(), row.value);
    }
}

TEST(TaggedWriter, WritesIntegralRealsAsIntegersAndPicksTheNarrowestReal) {
    auto one = [](auto write) {
        bytes_t doc = write_array(write);
        return bytes_t(doc.begin() + 1, doc.end() - 1);
    };
    EXPECT_EQ(one([](tagged_writer_t& w) { w.write_double(2.0); }), (bytes_t{0x14, 0x02}));
    EXPECT_EQ(one([](tagged_writer_t& w) { w.write_double(0.5); }), (bytes_t{0x36, 0x00, 0x00, 0x00, 0x3F}));
    EXPECT_EQ(one([](tagged_writer_t& w) { w.write_double(0.1); }),
              (bytes_t{0x46, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}));
    EXPECT_EQ(one([](tagged_writer_t& w) { w.write_double(-3e9); }),
              (bytes_t{0x44, 0x00, 0xA2, 0x2F, 0x4D, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(one([](tagged_writer_t& w) { w.write_float(3.0f); }), (bytes_t{0x14, 0x03}));
    EXPECT_EQ(one([](tagged_writer_t& w) { w.write_float(2.5f); }), (bytes_t{0x36, 0x00, 0x00, 0x20, 0x40}));
    EXPECT_EQ(one([](tagged_writer_t& w) { w.write_float(0.0f); }), (bytes_t{0x04}));

    bytes_t nan = one([](tagged_writer_t& w) { w.write_double(std::numeric_limits<double>::quiet_NaN()); });
    ASSERT_EQ(nan.size(), 5u);
    EXPECT_EQ(nan[0], 0x36);
    bytes_t inf = one([](tagged_writer_t& w) { w.write_double(HUGE_VAL); });
    EXPECT_EQ(inf, (bytes_t{0x36, 0x00, 0x00, 0x80, 0x7F}));

    bytes_t doc = write_array([](tagged_writer_t& w) {
        w.write_double(0.5);
        w.write_double(0.1);
        w.write_double(std::numeric_limits<double>::quiet_NaN());
        w.write_double(1e300);
    });
    auto read_doc = read(doc);
    auto a = read_doc.root();
    EXPECT_EQ(a.at(0).as_double(), 0.5);
    EXPECT_EQ(a.at(1).as_double(), 0.1);
    EXPECT_TRUE(std::isnan(a.at(2).as_double()));
    EXPECT_EQ(a.at(3).as_double(), 1e300);
}

TEST(TaggedWriter, PoolsShortTextsAndReaderResolvesThem) {
    std::string long_text(300, 'x');
    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    root.attach_pool();
    root.put_string("ab");
    root.put_string("cd");
    root.put_string("ab");
    root.put_string("");
    root.put_string(long_text.c_str());
    bytes_t doc;
    root.finish(doc);
    bytes_t head{0x00, 0x02, 'a',  'b',  0x02, 'c',  'd',  0x00, 0x08,
                 0x0B, 0x1B, 0x01, 0x0B, 0x07, 0x27, 0x2C, 0x01};
    ASSERT_GE(doc.size(), head.size());
    EXPECT_EQ(bytes_t(doc.begin(), doc.begin() + head.size()), head);
    EXPECT_EQ(doc.back(), 0x80);

    auto value_doc = read(doc);
    auto a = value_doc.root();
    ASSERT_TRUE(a.is_array());
    ASSERT_TRUE(a.pool() != nullptr);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(sa(a.at(0).as_string().value), "ab");
    EXPECT_EQ(sa(a.at(1).as_string().value), "cd");
    EXPECT_EQ(sa(a.at(2).as_string().value), "ab");
    EXPECT_TRUE(a.at(3).to_text().valid);
    EXPECT_EQ(sa(a.at(3).as_string().value), "");
    EXPECT_EQ(sa(a.at(4).as_string().value), long_text);
    EXPECT_TRUE(a.at(0).is_text());
}

TEST(TaggedWriter, AppendedDocumentsReadOneAfterAnother) {
    bytes_t out;
    for (int i = 1; i <= 2; ++i) {
        auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
        root.write_int(i);
        root.finish_append(out);
    }
    EXPECT_EQ(out, (bytes_t{0x08, 0x14, 0x01, 0x80, 0x08, 0x14, 0x02, 0x80}));
    const uint8_t* cursor = out.data();
    auto first = deserialize(cursor, out.data() + out.size(), false);
    EXPECT_EQ(cursor, out.data() + 4);
    auto second = deserialize(cursor, out.data() + out.size(), false);
    EXPECT_EQ(first.root().at(0).as_int_or(0), 1);
    EXPECT_EQ(second.root().at(0).as_int_or(0), 2);
}

// The hand-over gives exactly the bytes the copying finish gives: plain documents small and grown many
// times over, pooled ones (pool first), a pool attached but never used, an empty object root.
TEST(TaggedWriter, HandedOverDocumentHasTheCopiedBytes) {
    struct case_t {
        const char* name;
        tagged_writer_t::container_t root;
        bool pool;
        void (*fill)(tagged_writer_t&);
    };
    const case_t cases[] = {
        {"small array", tagged_writer_t::array, false,
         [](tagged_writer_t& w) {
             w.write_int(-5);
             w.put_string("abc");
             w.begin_child(tagged_writer_t::array).write_bool(true);
         }},
        {"grown many times", tagged_writer_t::array, false,
         [](tagged_writer_t& w) {
             for (int i = 0; i < 100000; ++i) {
                 auto rec = w.begin_child(tagged_writer_t::object);
                 rec.put_string("id");
                 rec.write_int(i * 37);
                 rec.put_string("rate");
                 rec.write_double(i * 0.25);
             }
         }},
        {"pooled texts", tagged_writer_t::object, true,
         [](tagged_writer_t& w) {
             for (int i = 0; i < 50; ++i) {
                 std::string key = "k" + std::to_string(i % 7);
                 w.put_string(key.c_str());
                 w.put_string(i % 2 ? "odd" : "even");
             }
         }},
        {"pool never used", tagged_writer_t::array, true, [](tagged_writer_t& w) { w.write_int(7); }},
        {"empty object", tagged_writer_t::object, false, [](tagged_writer_t&) {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto copied = tagged_writer_t::begin_root(c.root);
        auto handed = tagged_writer_t::begin_root(c.root);
        if (c.pool) {
            copied.attach_pool();
            handed.attach_pool();
        }
        c.fill(copied);
        c.fill(handed);
        bytes_t expected;
        copied.finish(expected);
        tagged_bytes_t document = handed.finish();
        ASSERT_FALSE(document.empty());
        EXPECT_EQ(document.to_vector(), expected);
        EXPECT_TRUE(document == expected);
        const uint8_t* cursor = document.data();
        auto read_doc = deserialize(cursor, document.end(), false);
        EXPECT_FALSE(read_doc.empty());
        EXPECT_EQ(cursor, document.end()); // read whole
    }
}

// A close merges into the next tag whatever value ended the container: every kind of value, closed once or
// twice, then a sibling, at every place in the buffer across its first growths (the prefix of k one-byte
// values moves the value across each boundary).
TEST(TaggedWriter, ClosesMergeIntoTheNextTagAfterEveryKindOfValue) {
    struct row_t {
        const char* name;
        void (*put)(tagged_writer_t&);
        bytes_t value;     // the value's bytes
        bytes_t pool = {}; // the document's pool, where the value is pooled
    };
    bytes_t long_text = {0x27, 0x2C, 0x01};
    long_text.insert(long_text.end(), 300, 'x');
    const row_t rows[] = {
        {"null", [](tagged_writer_t& w) { w.write_null(); }, {0x01}},
        {"true", [](tagged_writer_t& w) { w.write_bool(true); }, {0x03}},
        {"int8 -1", [](tagged_writer_t& w) { w.write_int(-1); }, {0x14, 0xFF}},
        {"int16 -200", [](tagged_writer_t& w) { w.write_int(-200); }, {0x24, 0x38, 0xFF}},
        {"int32 -70000", [](tagged_writer_t& w) { w.write_int(-70000); }, {0x34, 0x90, 0xEE, 0xFE, 0xFF}},
        {"int64 -2^40", [](tagged_writer_t& w) { w.write_int(-(int64_t(1) << 40)); },
         {0x44, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}},
        {"uint32", [](tagged_writer_t& w) { w.write_uint(0xFFFFFFFFu); }, {0x35, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint64", [](tagged_writer_t& w) { w.write_uint(uint64_t(0x8000000000000001ull)); },
         {0x45, 0x01, 0, 0, 0, 0, 0, 0, 0x80}},
        {"single", [](tagged_writer_t& w) { w.write_float(0.5f); }, {0x36, 0, 0, 0, 0x3F}},
        {"double", [](tagged_writer_t& w) { w.write_double(0.37); },
         {0x46, 0xAE, 0x47, 0xE1, 0x7A, 0x14, 0xAE, 0xD7, 0x3F}},
        {"empty text", [](tagged_writer_t& w) { w.put_string(""); }, {0x07}},
        {"text of 2", [](tagged_writer_t& w) { w.put_string("ab"); }, {0x17, 0x02, 'a', 'b'}},
        {"text of 5", [](tagged_writer_t& w) { w.put_string("abcde"); }, {0x17, 0x05, 'a', 'b', 'c', 'd', 'e'}},
        {"text of 11", [](tagged_writer_t& w) { w.put_string("abcdefghijk"); },
         {0x17, 0x0B, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'}},
        {"text of 300", [](tagged_writer_t& w) { w.put_string(std::string(300, 'x').c_str()); }, long_text},
        {"UTF-8 text", [](tagged_writer_t& w) { w.put_utf8("\xC3\xA9", 2); }, {0x17, 0x02, 0xC3, 0xA9}},
        {"binary", [](tagged_writer_t& w) {
             const uint8_t b[] = {1, 2, 3};
             w.put_binary(b, b + 3);
         },
         {0x1A, 0x03, 1, 2, 3}},
        {"pooled text", [](tagged_writer_t& w) { w.put_string("key"); }, {0x0B}, {0x00, 0x03, 'k', 'e', 'y', 0x00}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        for (int k = 0; k <= 600; ++k) {
            for (int depth : {1, 2}) {
                auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
                if (!row.pool.empty())
                    root.attach_pool();
                for (int i = 0; i < k; ++i)
                    root.write_bool(true);
                {
                    auto outer = root.begin_child(tagged_writer_t::array);
                    if (depth == 1) {
                        row.put(outer);
                    } else {
                        auto inner = outer.begin_child(tagged_writer_t::array);
                        row.put(inner);
                    }
                }
                root.write_int(1);
                bytes_t expected = row.pool;
                expected.push_back(0x08);
                expected.insert(expected.end(), size_t(k), 0x03);
                expected.insert(expected.end(), size_t(depth), 0x08);
                expected.insert(expected.end(), row.value.begin(), row.value.end());
                expected.insert(expected.end(), size_t(depth - 1), 0x80);
                expected.insert(expected.end(), {0x94, 0x01, 0x80});
                tagged_bytes_t document = root.finish();
                ASSERT_EQ(document.to_vector(), expected) << "after " << k << " values, depth " << depth;
            }
        }
    }
}

// A close merges into whatever tag comes next: every kind of value, each text path (short, by words,
// converted from the code page, pooled) and a container. The non-ASCII text takes the conversion after its
// first pass has begun the merge.
TEST(TaggedWriter, ClosesMergeIntoTheNextTagOfEveryKind) {
    const char* accented = "caf\xE9";
    const std::string converted = quillon::utf8_from_ansi(accented);
    ASSERT_LT(converted.size(), 0x100u);
    bytes_t converted_value = {0x17, uint8_t(converted.size())};
    converted_value.insert(converted_value.end(), converted.begin(), converted.end());
    struct row_t {
        const char* name;
        std::function<void(tagged_writer_t&)> put;
        bytes_t value;     // the value's bytes, its first one unmerged
        bytes_t pool = {}; // the document's pool, where the value is pooled
    };
    const row_t rows[] = {
        {"null", [](tagged_writer_t& w) { w.write_null(); }, {0x01}},
        {"int16", [](tagged_writer_t& w) { w.write_int(-200); }, {0x24, 0x38, 0xFF}},
        {"double", [](tagged_writer_t& w) { w.write_double(0.5); }, {0x36, 0, 0, 0, 0x3F}},
        {"empty text", [](tagged_writer_t& w) { w.put_string(""); }, {0x07}},
        {"text of 2", [](tagged_writer_t& w) { w.put_string("ab"); }, {0x17, 0x02, 'a', 'b'}},
        {"text of 9", [](tagged_writer_t& w) { w.put_string("abcdefghi"); },
         {0x17, 0x09, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}},
        {"text from the code page", [&](tagged_writer_t& w) { w.put_string(accented); }, converted_value},
        {"UTF-8 text", [](tagged_writer_t& w) { w.put_utf8("\xC3\xA9", 2); }, {0x17, 0x02, 0xC3, 0xA9}},
        {"pooled text", [](tagged_writer_t& w) { w.put_string("key"); }, {0x0B}, {0x00, 0x03, 'k', 'e', 'y', 0x00}},
        {"array", [](tagged_writer_t& w) { w.begin_child(tagged_writer_t::array); }, {0x08, 0x80}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
        if (!row.pool.empty())
            root.attach_pool();
        root.begin_child(tagged_writer_t::array).end();
        row.put(root);
        bytes_t expected = row.pool;
        expected.insert(expected.end(), {0x08, 0x08, uint8_t(row.value[0] | 0x80)});
        expected.insert(expected.end(), row.value.begin() + 1, row.value.end());
        expected.push_back(0x80);
        EXPECT_EQ(root.finish().to_vector(), expected);
    }
}

// Large documents leave the heap for blocks of their own: every byte written before and after each move to a
// larger block is in the finished document, whichever way it is finished. The texts differ from place to
// place, so a block copied short or out of place shows.
TEST(TaggedWriter, LargeDocumentsKeepEveryByteAcrossTheirBlocks) {
    constexpr int text_size = 300, text_count = 40000; // about 12 MB: past 2, 4, 8 and into 16 MB
    auto text_of = [](int i) {
        std::string text(text_size, ' ');
        for (int j = 0; j < text_size; ++j)
            text[j] = char(0x20 + (i * 7 + j) % 90);
        return text;
    };
    bytes_t body{0x08};
    body.reserve(size_t(text_count) * (text_size + 3) + 2);
    for (int i = 0; i < text_count; ++i) {
        const std::string text = text_of(i);
        body.insert(body.end(), {0x27, uint8_t(text_size & 0xFF), uint8_t(text_size >> 8)});
        body.insert(body.end(), text.begin(), text.end());
    }
    body.push_back(0x80);
    // The pooled document starts with its pool ("p") and refers to it once before the long texts.
    bytes_t pooled{0x00, 0x01, 'p', 0x00, 0x08, tag_pooled};
    pooled.insert(pooled.end(), body.begin() + 1, body.end());

    enum finish_t { handed, copied, appended, handed_pooled };
    const struct {
        const char* name;
        finish_t finish;
    } cases[] = {{"handed over", handed},
                 {"copied", copied},
                 {"appended", appended},
                 {"handed over with a pool", handed_pooled}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
        if (c.finish == handed_pooled) {
            root.attach_pool();
            root.put_string("p");
        }
        for (int i = 0; i < text_count; ++i) {
            const std::string text = text_of(i);
            root.put_string(text.c_str(), int(text.size()));
        }
        bytes_t got;
        bytes_t expected = c.finish == handed_pooled ? pooled : body;
        if (c.finish == copied) {
            root.finish(got);
        } else if (c.finish == appended) {
            got = {0x01, 0x02, 0x03};
            expected.insert(expected.begin(), {0x01, 0x02, 0x03});
            root.finish_append(got);
        } else {
            got = root.finish().to_vector();
        }
        ASSERT_EQ(got.size(), expected.size());
        const auto first_difference = std::mismatch(got.begin(), got.end(), expected.begin()).first;
        EXPECT_TRUE(got == expected) << "first difference at byte " << first_difference - got.begin();
    }
}

TEST(TaggedWriter, DocumentBytesMoveAndCopyAsOneOwner) {
    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    root.write_int(300);
    tagged_bytes_t first = root.finish();
    const bytes_t expected{0x08, 0x24, 0x2C, 0x01, 0x80};
    EXPECT_TRUE(first == expected);

    const uint8_t* block = first.data();
    tagged_bytes_t moved(std::move(first));
    EXPECT_EQ(moved.data(), block); // the same block, not a copy
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(first.begin(), first.end());

    tagged_bytes_t copy = tagged_bytes_t::copy_of(moved.data(), moved.size());
    EXPECT_NE(copy.data(), moved.data());
    EXPECT_TRUE(copy == moved);
    moved = std::move(copy); // frees the block it held
    EXPECT_TRUE(moved == expected);
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(tagged_bytes_t::copy_of(nullptr, 0).empty());
}

} // namespace qdlTaggedWriter_test
