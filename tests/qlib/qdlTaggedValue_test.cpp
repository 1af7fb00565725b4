// Tagged values read from documents: their conversions to every target, their walking and printing, and the
// code pages of their texts.
#include "qlib/qdlDeserialize.h"

#include "platform/windows.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/TaggedDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace qdlTaggedValue_test {

using namespace quillon::data;
using namespace testsupport::tagged;

namespace {
struct scalar_t {
    bytes_t doc;
    tagged_document_t owner;
    tagged_value_t node;
    explicit scalar_t(bytes_t bytes, const string_pool_t* pool = nullptr) : doc(std::move(bytes)) {
        owner = tagged_document_t::from_scalar(doc.data(), doc.data() + doc.size(), pool);
        node = owner.root();
    }
};
} // namespace

TEST(TaggedValue, ConvertsAnIntegerToEveryTarget) {
    for (const bytes_t& bytes : {bytes_t{0x24, 0x2C, 0x01}, bytes_t{0x25, 0x2C, 0x01}}) {
        scalar_t s(bytes);
        const uint8_t* t = s.node.tag();
        const uint8_t* l = s.node.limit();
        EXPECT_EQ(to_int16(t, l, nullptr).value, 300);
        EXPECT_EQ(to_int32(t, l, nullptr).value, 300);
        EXPECT_EQ(to_uint32(t, l, nullptr).value, 300u);
        EXPECT_EQ(to_int64(t, l, nullptr).value, 300);
        EXPECT_EQ(to_uint64(t, l, nullptr).value, 300u);
        EXPECT_EQ(to_float(t, l, nullptr).value, 300.0f);
        EXPECT_EQ(to_double(t, l, nullptr).value, 300.0);
        EXPECT_TRUE(to_int16(t, l, nullptr).valid && to_float(t, l, nullptr).valid);
        EXPECT_EQ(s8(s.node.to_text().value), "300");
        EXPECT_TRUE(s.node.as_bool_or(false));
    }
}

TEST(TaggedValue, FollowsTheNumericConversionTable) {
    scalar_t all_ones({0x35, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(all_ones.node.as_int_or(0), -1);
    EXPECT_EQ(all_ones.node.as_double(), 4294967295.0);
    EXPECT_EQ(s8(all_ones.node.to_text().value), "4294967295");

    scalar_t wide({0x44, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}); // 0x0100010001
    EXPECT_EQ(wide.node.as_int_or(0), 0x00010001);
    EXPECT_EQ(to_int16(wide.node.tag(), wide.node.limit(), nullptr).value, 1);
    EXPECT_EQ(wide.node.as_int64(), 0x0100010001ll);
    EXPECT_EQ(s8(wide.node.to_text().value), "4295032833");

    scalar_t negative({0x14, 0xFE});
    EXPECT_EQ(negative.node.as_int64(), -2);
    EXPECT_EQ(negative.node.as_uint_or(0), 0xFFFFFFFEu);
    EXPECT_EQ(s8(negative.node.to_text().value), "-2");

    scalar_t real({0x46, 0, 0, 0, 0, 0, 0, 0x06, 0x40}); // 2.75
    EXPECT_EQ(real.node.as_int_or(0), 2);
    scalar_t minus({0x46, 0, 0, 0, 0, 0, 0, 0x06, 0xC0}); // -2.75
    EXPECT_EQ(minus.node.as_int_or(0), -2);
    EXPECT_EQ(minus.node.as_int64(), -2);
    scalar_t huge({0x46, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F}); // +inf
    EXPECT_EQ(huge.node.as_int_or(0), INT32_MIN);
    EXPECT_EQ(huge.node.as_int64(), INT64_MIN);

    scalar_t zero_real({0x06});
    EXPECT_TRUE(zero_real.node.as_int().valid);
    EXPECT_EQ(s8(zero_real.node.to_text().value), "0");

    // Invalid forms: reserved size classes, bad real classes, payloads past the limit.
    for (const bytes_t& bad : {bytes_t{0x54, 0x01}, bytes_t{0x75}, bytes_t{0x16, 0x01}, bytes_t{0x26, 0, 0},
                               bytes_t{0x34, 0x01, 0x02}, bytes_t{0x46, 0, 0}, bytes_t{0x01}, bytes_t{0x0A},
                               bytes_t{0x00}, bytes_t{0x0C}, bytes_t{0x08}}) {
        scalar_t s(bad);
        EXPECT_FALSE(s.node.as_int().valid) << int(bad[0]);
        EXPECT_FALSE(to_double(s.node.tag(), s.node.limit(), nullptr).valid) << int(bad[0]);
        EXPECT_EQ(s.node.as_int_or(77), 77);
    }
}

TEST(TaggedValue, CarriesButDoesNotValidateNumbersReadFromText) {
    scalar_t forty_two({0x17, 0x02, '4', '2'});
    EXPECT_EQ(forty_two.node.as_int_or(7), 7);
    EXPECT_FALSE(forty_two.node.as_int().valid);
    EXPECT_EQ(forty_two.node.as_int().value, 42);
    EXPECT_EQ(forty_two.node.as_int64(), 42);
    EXPECT_EQ(forty_two.node.as_double(), 42.0);
    scalar_t letters({0x17, 0x03, 'a', 'b', 'c'});
    EXPECT_EQ(letters.node.as_int64(), 0);
    EXPECT_EQ(letters.node.as_double(), 0.0);
    scalar_t padded({0x17, 0x05, ' ', '-', '7', 'x', 'y'});
    EXPECT_EQ(padded.node.as_int64(), -7);
    scalar_t too_big({0x17, 0x0B, '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9'});
    EXPECT_EQ(too_big.node.as_int().value, INT32_MAX);
    EXPECT_EQ(too_big.node.as_int64(), 99999999999ll);
}

TEST(TaggedValue, FollowsTheBooleanTable) {
    struct row_t {
        bytes_t bytes;
        bool valid, value;
    } rows[] = {
        {{0x02}, true, false},
        {{0x03}, true, true},
        {{0x04}, true, false},
        {{0x05}, true, false},
        {{0x14, 0x00}, true, false},
        {{0x25, 0x00, 0x01}, true, true},
        {{0x06}, true, false},
        {{0x36, 0x00, 0x00, 0xC0, 0x7F}, true, true},  // NaN
        {{0x36, 0x00, 0x00, 0x00, 0x80}, true, false}, // -0.0
        {{0x01}, false, false},
        {{0x17, 0x01, '1'}, false, false},
        {{0x1B, 0x00}, false, false},
        {{0x0A}, false, false},
        {{0x54, 0x01}, false, false},
        {{0x16, 0x01}, false, false},
        {{0x0D}, false, false},
    };
    for (const auto& row : rows) {
        scalar_t s(row.bytes);
        auto r = as_bool(s.node.tag(), s.node.limit(), nullptr);
        EXPECT_EQ(r.valid, row.valid) << int(row.bytes[0]);
        EXPECT_EQ(r.value, row.value) << int(row.bytes[0]);
        EXPECT_EQ(s.node.as_bool_or(true), row.valid ? row.value : true);
    }
}

TEST(TaggedValue, FollowsTheTextTable) {
    string_pool_t pool{u8"zero", u8"one"};
    struct row_t {
        bytes_t bytes;
        bool valid;
        std::u8string text;
    } rows[] = {
        {{0x01}, true, u8"null"},
        {{0x02}, true, u8"false"},
        {{0x03}, true, u8"true"},
        {{0x04}, true, u8"0"},
        {{0x24, 0x00, 0x80}, true, u8"-32768"},
        {{0x15, 0xC8}, true, u8"200"},
        {{0x36, 0x00, 0x00, 0x20, 0x40}, true, u8"2.5"},
        {{0x46, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, true, u8"0.1"},
        {{0x46, 0, 0, 0, 0, 0x80, 0x84, 0x2E, 0x41}, true, u8"1e+06"},
        {{0x07}, true, u8""},
        {{0x17, 0x02, 'h', 'i'}, true, u8"hi"},
        {{0x17, 0x05, 'h', 'i'}, false, u8""},
        {{0x08}, true, u8"(array?)"},
        {{0x09}, true, u8"(object?)"},
        {{0x1A, 0x03, 1, 2, 3}, true, u8"binary(size:3)"},
        {{0x0B}, true, u8"zero"},
        {{0x1B, 0x01}, true, u8"one"},
        {{0x1B, 0x02}, false, u8""},
        {{0x4B, 0, 0, 0, 0, 0, 0, 0, 0}, false, u8""},
        {{0x00}, false, u8"unknown"},
        {{0x0F}, false, u8"unknown"},
        {{0x54, 0x01}, false, u8""},
    };
    for (const auto& row : rows) {
        scalar_t s(row.bytes, &pool);
        auto r = s.node.to_text();
        EXPECT_EQ(r.valid, row.valid) << int(row.bytes[0]);
        EXPECT_EQ(s8(r.value), s8(row.text)) << int(row.bytes[0]);
    }
    scalar_t orphan({0x0B});
    EXPECT_FALSE(orphan.node.to_text().valid);
    EXPECT_EQ(sw(orphan.node.as_wstring().value), u"");
}

TEST(TaggedValue, ReadsByteStringsWithinTheLimitOnly) {
    scalar_t three({0x1A, 0x03, 7, 8, 9});
    auto range = three.node.get_binary();
    ASSERT_EQ(range.second - range.first, 3);
    EXPECT_EQ(range.first[0], 7);
    EXPECT_EQ(three.node.print(), u"(binary:3)");
    scalar_t empty({0x0A});
    EXPECT_TRUE(get_binary(empty.node.tag(), empty.node.limit()).valid);
    scalar_t cut({0x1A, 0x04, 7, 8, 9});
    EXPECT_FALSE(get_binary(cut.node.tag(), cut.node.limit()).valid);
    scalar_t text({0x17, 0x01, 'a'});
    EXPECT_FALSE(get_binary(text.node.tag(), text.node.limit()).valid);
    EXPECT_EQ(value_extent(cut.node.tag(), cut.node.limit()), 6u);
    EXPECT_EQ(to_uint32(text.node.tag(), text.node.limit(), nullptr, true).value, 1u);
}

TEST(TaggedValue, WalksAnArrayWithTheNextReaders) {
    bytes_t doc{0x08, 0x14, 0x01, 0x17, 0x01, '5', 0x14, 0x03, 0x80};
    auto document = read(doc);
    auto a = document.root();
    tagged_value_t::array_cursor_t cursor{a.begin(), a.end()};
    EXPECT_EQ(tagged_value_t::next_as_int_or(cursor, 9), 1);
    EXPECT_EQ(tagged_value_t::next_as_int_or(cursor, 9), 9);
    EXPECT_EQ(tagged_value_t::next_as_int_or(cursor, 9), 3);
    EXPECT_EQ(tagged_value_t::next_as_int_or(cursor, 9), 9);
    EXPECT_EQ(tagged_value_t::next_as_int_or(cursor, 9), 9);
    EXPECT_EQ(cursor.current, cursor.end);
    tagged_value_t::array_cursor_t floats{a.begin(), a.end()};
    EXPECT_EQ(tagged_value_t::next_as_float_or(floats, 0.5f), 1.0f);
    EXPECT_EQ(tagged_value_t::next_as_float_or(floats, 0.5f), 0.5f);
}

TEST(TaggedValue, GivesNoScalarValueForContainersOrEmptyNodes) {
    bytes_t doc{0x08, 0x80};
    auto document = read(doc);
    auto array = document.root();
    EXPECT_EQ(array.as_int_or(4), 4);
    EXPECT_FALSE(array.as_uint().valid);
    EXPECT_EQ(array.as_int64(), 0);
    EXPECT_EQ(array.as_double(), 0.0);
    EXPECT_FALSE(array.to_text().valid);
    EXPECT_FALSE(tagged_value_t().is_text());
    EXPECT_EQ(tagged_value_t().as_bool_or(true), true);
}

TEST(TaggedValue, PrintsTheDebuggingRendering) {
    // {"a":[1,true]}
    bytes_t doc{0x09, 0x17, 0x01, 'a', 0x08, 0x14, 0x01, 0x03, 0x80, 0x80};
    auto document = read(doc);
    EXPECT_EQ(document.root().print(), u"{\"a\":[1,true]}");
    EXPECT_EQ(tagged_value_t().print(), u"(empty)");

    // [null,false,-5,7u,2.5,"x",binary,empty obj,unknown,error,"é"]
    bytes_t all{0x08, 0x01, 0x02, 0x14, 0xFB, 0x15, 0x07, 0x36, 0x00, 0x00, 0x20, 0x40, 0x17, 0x01,
                'x',  0x1A, 0x02, 0x00, 0x00, 0x09, 0x80, 0x00, 0x0E, 0x17, 0x02, 0xC3, 0xA9, 0x80};
    auto all_document = read(all);
    EXPECT_EQ(all_document.root().print(),
              u"[null,false,-5,7,2.5,\"x\",(binary:2),{},(unknown),(error),\"\u00e9\"]");
}

namespace {
// Gives the test's thread an ANSI code page for its lifetime.
struct thread_code_page_t {
    explicit thread_code_page_t(UINT cp) {
        platform::SetThreadAnsiCodePage(cp);
        TRANS_CODE::clear_thread_code_page();
    }
    ~thread_code_page_t() {
        platform::SetThreadAnsiCodePage(0);
        TRANS_CODE::clear_thread_code_page();
    }
};
} // namespace

TEST(TaggedCodePages, WritesTextsOfEveryShortLengthWithAndWithoutCharactersBeyondAscii) {
    thread_code_page_t cp(1252);
    // Each length from 0 to 20, plain ASCII and with an "e acute" (0xE9 in 1252, two bytes in UTF-8) at the
    // front, in the middle and at the end; after a close, whose byte the tag merges into.
    std::vector<std::string> texts;
    for (size_t n = 0; n <= 20; ++n) {
        std::string plain;
        for (size_t i = 0; i < n; ++i)
            plain += char('a' + i % 26);
        texts.push_back(plain);
        for (size_t at : {size_t(0), n / 2, n ? n - 1 : 0}) {
            if (at < n) {
                std::string accented = plain;
                accented[at] = '\xE9';
                texts.push_back(accented);
            }
        }
    }
    bytes_t doc = write_array([&](tagged_writer_t& w) {
        for (const std::string& text : texts) {
            w.begin_child(tagged_writer_t::array).end();
            w.put_string(text.c_str(), int(text.size()));
        }
    });
    auto document = read(doc);
    auto root = document.root();
    ASSERT_EQ(root.size(), 2 * texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(root.at(2 * i).size(), 0u) << i;
        EXPECT_EQ(sa(root.at(2 * i + 1).as_string().value), texts[i]) << i;
        size_t accents = std::count(texts[i].begin(), texts[i].end(), '\xE9');
        EXPECT_EQ(root.at(2 * i + 1).text_view().value.size(), texts[i].size() + accents) << i;
    }
}

TEST(TaggedCodePages, WritesAnsiTextAsUtf8AndReadsKeysBackInTheThreadCodePage) {
    {
        thread_code_page_t cp(932);
        const char hiragana_a[] = "\x82\xA0"; // U+3042 in code page 932
        bytes_t doc = write_array([&](tagged_writer_t& w) { w.put_string(hiragana_a, 2); });
        EXPECT_EQ(doc, (bytes_t{0x08, 0x17, 0x03, 0xE3, 0x81, 0x82, 0x80}));
        auto document = read(doc);
        EXPECT_EQ(sa(document.root().at(0).as_string().value), hiragana_a);
        EXPECT_EQ(sw(document.root().at(0).as_wstring().value), u"\u3042");
    }
    thread_code_page_t cp(1252);
    // {"É": 1} with an upper-case key outside ASCII: the key is held in 1252; lower-casing leaves it.
    bytes_t doc{0x09, 0x17, 0x03, 'A', 0xC3, 0x89, 0x14, 0x01, 0x80};
    auto document = read(doc);
    EXPECT_EQ(member(document.root(), "A\xC9").as_int_or(0), 1);
    EXPECT_EQ(document.root().print(), u"{\"A\u00c9\":1}");
    auto lowered = read(doc, true);
    EXPECT_EQ(member(lowered.root(), "a\xC9").as_int_or(0), 1);
}

TEST(TaggedValue, PrintsIntoTheLogStream) {
    testsupport::LogCapture log;
    bytes_t doc{0x08, 0x14, 0x01, 0x17, 0x02, 'a', 'b', 0x80};
    auto& stream = quillon::LOG::get_logstream();
    stream << u"doc ";
    auto document = read(doc);
    document.root().print(stream);
    stream << quillon::LOG::endl;
    EXPECT_EQ(log.text(), "doc [1,\"ab\"]\r\n");
}

} // namespace qdlTaggedValue_test
