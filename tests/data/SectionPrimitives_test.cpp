// Byte-exact section writers: size classes, the merged end marks, the real-number rules.
#include "data/SectionPrimitives.h"
#include "data/StatusRecords.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace SectionPrimitives_test {

using namespace quillon::data;

namespace {

// The body bytes written by `write` inside a root array, without the root's opening tag and end mark.
std::vector<uint8_t> written(const std::function<void(tagged_writer_t&)>& write) {
    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    write(root);
    std::vector<uint8_t> out;
    root.finish(out);
    EXPECT_GE(out.size(), 2u);
    EXPECT_EQ(out.front(), 0x08);
    return std::vector<uint8_t>(out.begin() + 1, out.end() - 1);
}

using bytes_t = std::vector<uint8_t>;

} // namespace

TEST(SectionWriters, IntegersTakeTheirSmallestClass) {
    struct case_t {
        std::function<void(tagged_writer_t&)> write;
        bytes_t bytes;
    } cases[] = {
        {[](auto& w) { w.write_int(0); }, {0x04}},
        {[](auto& w) { w.write_int(127); }, {0x14, 0x7F}},
        {[](auto& w) { w.write_int(-128); }, {0x14, 0x80}},
        {[](auto& w) { w.write_int(128); }, {0x24, 0x80, 0x00}},
        {[](auto& w) { w.write_int(-129); }, {0x24, 0x7F, 0xFF}},
        {[](auto& w) { w.write_int(32768); }, {0x34, 0x00, 0x80, 0x00, 0x00}},
        {[](auto& w) { w.write_uint(0u); }, {0x05}},
        {[](auto& w) { w.write_uint(200u); }, {0x15, 0xC8}},
        {[](auto& w) { w.write_uint(0x100u); }, {0x25, 0x00, 0x01}},
        {[](auto& w) { w.write_uint(0xFFFFFFFFu); }, {0x35, 0xFF, 0xFF, 0xFF, 0xFF}},
        {[](auto& w) {
             uint32_t id = 0xFFFFFFFFu;
             write_id(w, &id);
         },
         {0x35, 0xFF, 0xFF, 0xFF, 0xFF}},
        {[](auto& w) { write_int64(w, -5); }, {0x14, 0xFB}},
        {[](auto& w) { write_int64(w, int64_t(1) << 32); }, {0x44, 0, 0, 0, 0, 1, 0, 0, 0}},
        {[](auto& w) { write_uint64(w, 7); }, {0x15, 0x07}},
        {[](auto& w) {
             const uint32_t words[2] = {2, 1};
             write_pair(w, words);
         },
         {0x45, 2, 0, 0, 0, 1, 0, 0, 0}},
        {[](auto& w) {
             const uint32_t words[2] = {0x1234, 0};
             write_pair(w, words);
         },
         {0x25, 0x34, 0x12}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(written(cases[i].write), cases[i].bytes) << i;
}

TEST(SectionWriters, ClosedContainersMergeIntoTheNextTag) {
    // A closed child then int 3: the end mark and the tag share one byte.
    EXPECT_EQ(written([](auto& w) {
                  auto child = w.begin_child(tagged_writer_t::array);
                  child.write_int(1);
                  child.end();
                  w.write_int(3);
              }),
              (bytes_t{0x08, 0x14, 0x01, 0x94, 0x03}));
    // Two closes in a row: the first end mark stays a byte, the second merges.
    EXPECT_EQ(written([](auto& w) {
                  auto outer = w.begin_child(tagged_writer_t::array);
                  auto inner = outer.begin_child(tagged_writer_t::array);
                  inner.end();
                  outer.end();
                  w.write_int(0);
              }),
              (bytes_t{0x08, 0x08, 0x80, 0x84}));
    // Closing twice writes nothing more; an end mark followed by an opening array is 0x88.
    EXPECT_EQ(written([](auto& w) {
                  auto a = w.begin_child(tagged_writer_t::array);
                  a.end();
                  a.end();
                  auto b = w.begin_child(tagged_writer_t::array);
                  b.end();
                  w.write_null();
              }),
              (bytes_t{0x08, 0x88, 0x81}));
}

TEST(SectionWriters, RealsAsIntegersOrTheNarrowestReal) {
    struct case_t {
        std::function<void(tagged_writer_t&)> write;
        bytes_t bytes;
    } cases[] = {
        {[](auto& w) { w.write_double(2.5); }, {0x36, 0x00, 0x00, 0x20, 0x40}},
        {[](auto& w) { w.write_double(3.0); }, {0x14, 0x03}},
        {[](auto& w) { w.write_double(-0.0); }, {0x04}},
        {[](auto& w) { w.write_double(std::numeric_limits<double>::infinity()); },
         {0x36, 0x00, 0x00, 0x80, 0x7F}},
        {[](auto& w) { w.write_double(4294967296.0); }, {0x44, 0, 0, 0, 0, 1, 0, 0, 0}},
        {[](auto& w) { w.write_float(-0.0f); }, {0x04}},
        {[](auto& w) { w.write_float(1.5f); }, {0x36, 0x00, 0x00, 0xC0, 0x3F}},
        {[](auto& w) { w.write_float(-7.0f); }, {0x14, 0xF9}},
        {[](auto& w) { write_named_pair(w, "k", 9); }, {0x17, 0x01, 'k', 0x15, 0x09}},
        {[](auto& w) { write_named_pair(w, nullptr, 0); }, {0x07, 0x05}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(written(cases[i].write), cases[i].bytes) << i;
    bytes_t tenth = written([](auto& w) { w.write_double(0.1); });
    ASSERT_EQ(tenth.size(), 9u);
    EXPECT_EQ(tenth[0], 0x46); // class 4: 0.1 is not exact as a float
    bytes_t nan = written([](auto& w) { w.write_double(std::nan("")); });
    ASSERT_EQ(nan.size(), 5u);
    EXPECT_EQ(nan[0], 0x36);
}

namespace {

std::vector<uint8_t> doc_bytes(const std::string& json) {
    std::string bytes = testsupport::tagged_from_json(json);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

TEST(SectionReaders, MembersSpansAndArrays) {
    std::vector<uint8_t> bytes =
        doc_bytes(R"({"n": 5, "a": [1, 2], "b": {"$binary": "0a0b"}, "e": {"$binary": ""}})");
    parsed_document_t parsed(bytes.data(), bytes.size());
    const tagged_value_t& root = parsed.root();
    EXPECT_FALSE(find_array(root, "n").valid()); // a number is not an array
    EXPECT_FALSE(find_array(root, "missing").valid());
    element_cursor_t a = find_array(root, "a");
    ASSERT_TRUE(a.valid());
    EXPECT_EQ(a.remaining(), 2u);
    EXPECT_EQ(a.next().as_int_or(0), 1);
    byte_span_t b = find_span(root, "b");
    EXPECT_EQ(std::vector<uint8_t>(b.first, b.last), (std::vector<uint8_t>{0x0A, 0x0B}));
    EXPECT_TRUE(find_span(root, "missing").empty());
    EXPECT_TRUE(find_span(root, "n").empty());
    EXPECT_TRUE(find_span(root, "e").empty());
    ASSERT_FALSE(find_member(root, "n").empty());
    EXPECT_TRUE(find_member(root, "missing").empty());
    EXPECT_EQ(section_reader_t::read_int(find_member(root, "n")), 5);
    EXPECT_EQ(section_reader_t::read_int(find_member(root, "a")), std::nullopt);
    EXPECT_TRUE(find_member(find_member(root, "a"), "x").empty()); // not an object

    // A binary whose count runs past the document is no span.
    std::vector<uint8_t> cut = {0x08, 0x1A, 0x09, 0x01, 0x02};
    parsed_document_t truncated(cut.data(), cut.size());
    element_cursor_t elements(truncated.root());
    if (!elements.at_end()) {
        EXPECT_TRUE(section_reader_t::read_pair(elements.next()).empty());
    }
}

TEST(SectionReaders, SharedGenerators) {
    using generator_t = std::shared_ptr<quillon::Xorshift::xorshift_t<64>>;
    std::vector<uint8_t> bytes = doc_bytes(R"([null, 42, "x", 7, [1]])");
    parsed_document_t parsed(bytes.data(), bytes.size());
    element_cursor_t c(parsed.root());
    generator_t g = std::make_shared<quillon::Xorshift::xorshift_t<64>>();
    EXPECT_TRUE(section_reader_t::read_shared_generator(c, g)); // null: emptied
    EXPECT_EQ(g, nullptr);
    EXPECT_TRUE(section_reader_t::read_shared_generator(c, g)); // 42: made
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state(), 42u);
    auto* same = g.get();
    EXPECT_FALSE(section_reader_t::read_shared_generator(c, g)); // "x": kept unchanged
    EXPECT_EQ(g.get(), same);
    EXPECT_EQ(g->state(), 42u);
    EXPECT_TRUE(section_reader_t::read_shared_generator(c, g)); // 7: into the same generator
    EXPECT_EQ(g.get(), same);
    EXPECT_EQ(g->state(), 7u);
    generator_t none;
    EXPECT_FALSE(section_reader_t::read_shared_generator(c, none)); // an array: nothing made
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(section_reader_t::read_shared_generator(c, g)); // at the end
    EXPECT_EQ(g->state(), 7u);
}

TEST(SectionReaders, ReservationsFromArrays) {
    struct case_t {
        const char* json;
        int kind;
        int32_t a, b, c, d, e;
    } cases[] = {
        {"[1, 2, 3]", 3, 1, 2, 3, -1, -1},
        {R"([null, "x", 5, 6, 7])", 3, 0, 0, 5, 6, 7},
        {"[1, 2]", 2, 1, 2, 0, 0, 0},
        {"[4, 5, 6, 7]", 1, 4, 5, 6, 0, 0},
    };
    for (const auto& t : cases) {
        std::vector<uint8_t> bytes = doc_bytes(t.json);
        parsed_document_t parsed(bytes.data(), bytes.size());
        element_cursor_t values(parsed.root());
        auto record = make_reserve(t.kind);
        record->read(values);
        EXPECT_EQ(record->a, t.a) << t.json;
        EXPECT_EQ(record->b, t.b) << t.json;
        EXPECT_EQ(record->c, t.c) << t.json;
        if (t.kind == 2) {
            EXPECT_EQ(static_cast<reserve_t<2>*>(record.get())->d, t.d) << t.json;
        }
        if (t.kind == 3) {
            EXPECT_EQ(static_cast<reserve_t<3>*>(record.get())->d, t.d) << t.json;
            EXPECT_EQ(static_cast<reserve_t<3>*>(record.get())->e, t.e) << t.json;
        }
    }
}

} // namespace SectionPrimitives_test
