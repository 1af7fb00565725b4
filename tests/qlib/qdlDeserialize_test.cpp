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

namespace qdlDeserialize_test {

using namespace quillon::data;
using namespace testsupport::tagged;

TEST(TaggedReader, ReadsEmptyForNothingAPoolOnlyOrAScalarRoot) {
    EXPECT_TRUE(read({}).empty());
    EXPECT_TRUE(read({0x00, 0x01, 'a', 0x00}).empty());
    EXPECT_TRUE(read({0x00, 0x05, 'a'}).empty());
    EXPECT_TRUE(read({0x14, 0x01}).empty());
    EXPECT_TRUE(read({0x80}).empty());
    const uint8_t* null_cursor = nullptr;
    EXPECT_TRUE(deserialize(null_cursor, nullptr, false).empty());
    tagged_document_t nothing;
    EXPECT_TRUE(nothing.root().empty());
}

// A gone document's node table serves the next document read on the same thread, unless it is far larger
// than that document needs; documents read from it read the same.
TEST(TaggedReader, ReusesTheNodeTableOfAGoneDocument) {
    const bytes_t large = write_array([](auto& root) {
        for (int i = 0; i < 5000; ++i)
            root.write_int(i * 3);
    });
    const bytes_t small = write_array([](auto& root) { root.write_int(7); });
    auto sum = [](const tagged_document_t& doc) {
        int64_t total = 0;
        for (tagged_value_t v : doc.root())
            total += v.as_int_or(0);
        return total;
    };
    const int64_t expected = int64_t(3) * 4999 * 5000 / 2;
    // A thread of its own starts without a kept table.
    std::thread([&] {
        EXPECT_EQ(tagged_spare_node_bytes(), 0u);
        { EXPECT_EQ(sum(read(large)), expected); }
        const size_t kept = tagged_spare_node_bytes();
        EXPECT_GE(kept, large.size() * 4);
        {
            tagged_document_t doc = read(large);
            EXPECT_EQ(tagged_spare_node_bytes(), 0u) << "the kept table is taken";
            EXPECT_EQ(sum(doc), expected);
            {
                const tagged_document_t copy = doc;
                EXPECT_EQ(sum(copy), expected);
            }
            EXPECT_LT(tagged_spare_node_bytes(), kept) << "a copy's smaller table is kept meanwhile";
            const tagged_document_t second = read(large);
            EXPECT_EQ(sum(second), expected);
        }
        const size_t largest = tagged_spare_node_bytes();
        EXPECT_GE(largest, kept) << "the largest table stays";
        const tagged_document_t tiny = read(small);
        EXPECT_EQ(sum(tiny), 7);
        EXPECT_EQ(tagged_spare_node_bytes(), largest) << "a tiny document does not hold the large table";
    }).join();
}

TEST(TaggedReader, IgnoresBytesAfterTheRootAndStopsThere) {
    bytes_t doc{0x08, 0x14, 0x05, 0x80, 0xFF, 0x13};
    const uint8_t* cursor = doc.data();
    auto document = deserialize(cursor, doc.data() + doc.size(), false);
    ASSERT_TRUE(document.root().is_array());
    EXPECT_EQ(document.root().size(), 1u);
    EXPECT_EQ(cursor, doc.data() + 4);
}

TEST(TaggedReader, ReadsACutShortDocumentAsItsPartialTree) {
    bytes_t doc{0x08, 0x14, 0x05, 0x08, 0x14};
    auto document = read(doc);
    auto root = document.root();
    ASSERT_TRUE(root.is_array());
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root.at(0).as_int_or(0), 5);
    ASSERT_TRUE(root.at(1).is_array());
    // The cut-off integer is kept but does not convert.
    EXPECT_FALSE(root.at(1).at(0).as_int().valid);
}

// The tag offsets of a document's scalars in document order, each with its key.
std::vector<std::pair<std::string, size_t>> scalar_offsets(tagged_value_t node, const uint8_t* base) {
    std::vector<std::pair<std::string, size_t>> out;
    for (tagged_value_t m : node) {
        if (m.is_scalar()) {
            out.emplace_back(std::string(m.key()), size_t(m.tag() - base));
        } else {
            auto inner = scalar_offsets(m, base);
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

TEST(TaggedReader, EveryCutOfADocumentKeepsExactlyTheScalarsWhoseTagsComeBeforeIt) {
    // Records of short keys, numbers, reals, flags and texts (pooled or not), as saves write them; a cut
    // anywhere, also inside a key or a number, keeps every scalar whose tag byte precedes it.
    for (bool pool : {false, true}) {
        auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
        if (pool)
            root.attach_pool();
        for (int i = 0; i < 6; ++i) {
            auto rec = root.begin_child(tagged_writer_t::object);
            rec.put_string("id");
            rec.write_int(i * 70000 - 3);
            rec.put_string("rate");
            rec.write_double(i * 0.37);
            rec.put_string("on");
            rec.write_bool(i % 2 == 0);
            rec.put_string("name");
            std::string name = "n" + std::to_string(i);
            rec.put_string(name.c_str());
            rec.put_string("stats");
            auto stats = rec.begin_child(tagged_writer_t::array);
            for (int k = 0; k < 3; ++k)
                stats.write_int(i * k - 1);
        }
        bytes_t doc;
        root.finish(doc);
        auto full_document = read(doc);
        auto full = scalar_offsets(full_document.root(), doc.data());
        ASSERT_EQ(full.size(), 6u * 7u) << pool;
        for (size_t n = 1; n <= doc.size(); ++n) {
            const uint8_t* cursor = doc.data();
            auto cut_document = deserialize(cursor, doc.data() + n, false);
            auto cut = scalar_offsets(cut_document.root(), doc.data());
            decltype(full) expected;
            for (const auto& s : full)
                if (s.second < n)
                    expected.push_back(s);
            EXPECT_EQ(cut, expected) << "pool " << pool << " cut " << n;
        }
    }
}

TEST(TaggedReader, RepeatedKeysKeepTheFirstScalarWhereverTheyComeInALongObject) {
    // Keys that repeat early, after the object has grown large, or only once lower-cased, each among
    // plain members under short keys; with and without a pool.
    struct case_t {
        const char* what;
        std::vector<std::string> keys; // each member's key; member i holds i
        bool lower;
        std::vector<std::pair<std::string, int>> expected; // key, value; -1 for none
        uint32_t size;
    };
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i)
        many.push_back("k" + std::to_string(i));
    auto with = [&](std::vector<std::string> keys, std::initializer_list<std::string> tail) {
        keys.insert(keys.end(), tail);
        return keys;
    };
    const case_t cases[] = {
        {"early repeat", {"a", "b", "a", "c"}, false, {{"a", 0}, {"b", 1}, {"c", 3}}, 3},
        {"repeat of the 16th key as the 17th",
         with({many.begin(), many.begin() + 16}, {"k15", "x"}),
         false,
         {{"k15", 15}, {"x", 17}},
         17},
        {"repeat after the object grew large",
         with(many, {"k3", "k19", "y"}),
         false,
         {{"k3", 3}, {"k19", 19}, {"y", 22}},
         21},
        {"repeat once lower-cased", {"Ab", "x", "aB", "AB"}, true, {{"ab", 0}, {"x", 1}, {"AB", -1}}, 2},
        {"upper-case keys kept as they are", {"Ab", "x", "aB"}, false, {{"Ab", 0}, {"aB", 2}, {"ab", -1}}, 3},
    };
    for (const case_t& c : cases) {
        for (bool pool : {false, true}) {
            auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
            if (pool)
                root.attach_pool();
            auto object = root.begin_child(tagged_writer_t::object);
            for (size_t i = 0; i < c.keys.size(); ++i) {
                object.put_string(c.keys[i].c_str());
                object.write_int(int32_t(i));
            }
            object.end();
            root.write_int(-7); // the document goes on past the object
            bytes_t doc;
            root.finish(doc);
            auto document = read(doc, c.lower);
            auto read_object = document.root().at(0);
            ASSERT_TRUE(read_object.is_object()) << c.what;
            EXPECT_EQ(read_object.size(), c.size) << c.what << " pool " << pool;
            for (const auto& [key, value] : c.expected) {
                if (value < 0)
                    EXPECT_TRUE(read_object.member(key).empty()) << c.what << " " << key << " pool " << pool;
                else
                    EXPECT_EQ(read_object.member(key).as_int_or(-1), value)
                        << c.what << " " << key << " pool " << pool;
            }
            EXPECT_EQ(document.root().at(1).as_int_or(0), -7) << c.what;
        }
    }
}

TEST(TaggedReader, RepeatedKeysKeepTheFirstScalarAndMergeContainers) {
    // {"a":1, "a":2, "l":[1], "l":[2], "o":{"x":1}, "o":{"y":2}}
    bytes_t doc{0x09, 0x17, 0x01, 'a',  0x14, 0x01, 0x17, 0x01, 'a',  0x14, 0x02,       //
                0x17, 0x01, 'l',  0x08, 0x14, 0x01, 0x97, 0x01, 'l',  0x08, 0x14, 0x02, //
                0x97, 0x01, 'o',  0x09, 0x17, 0x01, 'x',  0x14, 0x01,                   //
                0x97, 0x01, 'o',  0x09, 0x17, 0x01, 'y',  0x14, 0x02, 0x80, 0x80};
    auto document = read(doc);
    auto root = document.root();
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(member(root, "a").as_int_or(0), 1);
    ASSERT_TRUE(member(root, "l").is_array());
    EXPECT_EQ(member(root, "l").print(), u"[1,2]");
    ASSERT_TRUE(member(root, "o").is_object());
    EXPECT_EQ(member(member(root, "o"), "x").as_int_or(0), 1);
    EXPECT_EQ(member(member(root, "o"), "y").as_int_or(0), 2);
}

TEST(TaggedReader, FindsEveryMemberOfLargeObjectsAlsoAtTheRoot) {
    // Objects past sixteen members are looked up through the index; the root object is node 0.
    for (bool nested : {false, true}) {
        auto root = tagged_writer_t::begin_root(nested ? tagged_writer_t::array : tagged_writer_t::object);
        auto write_members = [](tagged_writer_t& object) {
            for (int i = 0; i < 40; ++i) {
                std::string key = "k" + std::to_string(i);
                object.put_string(key.c_str());
                object.write_int(i + 100);
            }
            object.put_string("k3");
            object.write_int(-1); // a repeated key keeps the first value
        };
        if (nested) {
            auto object = root.begin_child(tagged_writer_t::object);
            write_members(object);
            object.end();
        } else {
            write_members(root);
        }
        bytes_t bytes;
        root.finish(bytes);
        auto document = read(bytes);
        tagged_value_t object = nested ? document.root().at(0) : document.root();
        ASSERT_TRUE(object.is_object()) << nested;
        EXPECT_EQ(object.size(), 40u);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(member(object, "k" + std::to_string(i)).as_int_or(0), i + 100) << nested << " " << i;
        EXPECT_TRUE(member(object, "k40").empty());
    }
}

// Every member reaches its container's iteration, its position and its key.
void expect_consistent_members(tagged_value_t node, const std::string& what) {
    if (node.is_scalar())
        return;
    uint32_t count = 0;
    for (tagged_value_t m : node) {
        ASSERT_LE(count, node.size()) << what << ": the members do not end";
        EXPECT_EQ(node.at(count), m) << what;
        if (node.is_object()) {
            tagged_value_t first = node.member(m.key());
            EXPECT_FALSE(first.empty()) << what << " " << m.key();
        }
        expect_consistent_members(m, what);
        ++count;
    }
    EXPECT_EQ(count, node.size()) << what;
}

// An object written by `body` as the first element of a root array, read with and without a pool and with
// 0 or 200 elements after it (read one way while much of the document follows, another near its end).
struct object_case_t {
    const char* what;
    std::function<void(tagged_writer_t&)> body;
    std::u16string expected; // the object's print
};

void expect_objects_read(const object_case_t* cases, size_t count) {
    for (const object_case_t& c : std::span(cases, count)) {
        for (bool pool : {false, true}) {
            for (int padding : {0, 200}) {
                auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
                if (pool)
                    root.attach_pool();
                {
                    auto object = root.begin_child(tagged_writer_t::object);
                    c.body(object);
                }
                for (int i = 0; i < padding; ++i)
                    root.write_int(i);
                bytes_t doc;
                root.finish(doc);
                auto document = read(doc);
                std::string what = std::string(c.what) + (pool ? ", pooled" : "") +
                                   (padding ? ", far from the end" : ", near the end");
                ASSERT_EQ(document.root().size(), uint32_t(1 + padding)) << what;
                expect_consistent_members(document.root(), what);
                if (::testing::Test::HasFatalFailure())
                    return;
                EXPECT_EQ(document.root().at(0).print(), c.expected) << what;
            }
        }
    }
}

TEST(TaggedReader, ReadsTheSameTreeFarFromTheEndOfADocumentAsNearIt) {
    // Objects whose members are read one way while much of the document follows and another way near its
    // end: containers joined again under a repeated key before further members, closes merged into the
    // next key or element, keys of eight and nine bytes, empty containers; with and without a pool.
    const object_case_t cases[] = {
        {"an array joined again before other members",
         [](tagged_writer_t& o) {
             o.put_string("a");
             o.begin_child(tagged_writer_t::array).write_int(1);
             o.put_string("b");
             o.write_int(2);
             o.put_string("a");
             o.begin_child(tagged_writer_t::array).write_int(3);
             o.put_string("c");
             o.write_int(4);
         },
         u"{\"a\":[1,3],\"b\":2,\"c\":4}"},
        {"an object joined again before other members",
         [](tagged_writer_t& o) {
             o.put_string("o");
             {
                 auto x = o.begin_child(tagged_writer_t::object);
                 x.put_string("x");
                 x.write_int(1);
             }
             o.put_string("n");
             o.write_int(5);
             o.put_string("o");
             {
                 auto y = o.begin_child(tagged_writer_t::object);
                 y.put_string("y");
                 y.write_int(2);
             }
             o.put_string("m");
             o.write_int(6);
         },
         u"{\"o\":{\"x\":1,\"y\":2},\"n\":5,\"m\":6}"},
        {"closes merged into the next key and element",
         [](tagged_writer_t& o) {
             o.put_string("a");
             {
                 auto a = o.begin_child(tagged_writer_t::object);
                 a.put_string("b");
                 auto b = a.begin_child(tagged_writer_t::array);
                 b.write_int(1);
                 b.begin_child(tagged_writer_t::array).write_int(2);
                 b.end();
                 a.put_string("c");
                 a.write_int(3);
             }
             o.put_string("d");
             auto d = o.begin_child(tagged_writer_t::array);
             d.begin_child(tagged_writer_t::array).write_int(4);
             d.write_int(5);
         },
         u"{\"a\":{\"b\":[1,[2]],\"c\":3},\"d\":[[4],5]}"},
        {"keys of eight and nine bytes and a repeated scalar key",
         [](tagged_writer_t& o) {
             o.put_string("abcdefgh");
             o.write_int(1);
             o.put_string("abcdefghi");
             o.write_int(2);
             o.put_string("abcdefgh");
             o.write_int(3);
         },
         u"{\"abcdefgh\":1,\"abcdefghi\":2}"},
        {"empty containers",
         [](tagged_writer_t& o) {
             o.put_string("e");
             o.begin_child(tagged_writer_t::array).end();
             o.put_string("f");
             o.begin_child(tagged_writer_t::object).end();
             o.put_string("g");
             auto g = o.begin_child(tagged_writer_t::array);
             g.begin_child(tagged_writer_t::array).end();
             g.begin_child(tagged_writer_t::object).end();
         },
         u"{\"e\":[],\"f\":{},\"g\":[[],{}]}"},
    };
    expect_objects_read(cases, std::size(cases));
}

// A member "name" holding an object of the given keys with the values 1, 2, ...
void record(tagged_writer_t& o, const char* name, const std::vector<const char*>& keys) {
    o.put_string(name);
    auto r = o.begin_child(tagged_writer_t::object);
    int value = 0;
    for (const char* key : keys) {
        r.put_string(key);
        r.write_int(++value);
    }
}

// The members "r1", "r2", ... holding objects of the given keys.
std::function<void(tagged_writer_t&)> records(std::vector<std::vector<const char*>> objects) {
    return [objects](tagged_writer_t& o) {
        int n = 0;
        for (const auto& keys : objects)
            record(o, ("r" + std::to_string(++n)).c_str(), keys);
    };
}

TEST(TaggedReader, ReadsEachObjectsKeysWhateverKeysTheObjectBeforeItHad) {
    // Objects after an object at the same depth whose keys they share in part: in another order, one key
    // other, fewer or more keys, a key repeated where the one before had another, nested objects, a close
    // taken with the next key, keys of seven to nine bytes, objects of sixteen and seventeen keys.
    const object_case_t cases[] = {
        {"the same keys in the same order", records({{"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}}),
         u"{\"r1\":{\"a\":1,\"b\":2,\"c\":3},\"r2\":{\"a\":1,\"b\":2,\"c\":3},"
         u"\"r3\":{\"a\":1,\"b\":2,\"c\":3}}"},
        {"one key other, then the first keys again",
         records({{"a", "b", "c"}, {"a", "x", "c"}, {"a", "b", "c"}, {"a", "b", "x"}}),
         u"{\"r1\":{\"a\":1,\"b\":2,\"c\":3},\"r2\":{\"a\":1,\"x\":2,\"c\":3},"
         u"\"r3\":{\"a\":1,\"b\":2,\"c\":3},\"r4\":{\"a\":1,\"b\":2,\"x\":3}}"},
        {"the same keys in another order", records({{"a", "b", "c"}, {"b", "a", "c"}, {"a", "c", "b"}}),
         u"{\"r1\":{\"a\":1,\"b\":2,\"c\":3},\"r2\":{\"b\":1,\"a\":2,\"c\":3},"
         u"\"r3\":{\"a\":1,\"c\":2,\"b\":3}}"},
        {"fewer and more keys",
         records({{"a", "b", "c"}, {"a", "b"}, {"a", "b", "c", "d"}, {"a"}, {}, {"a", "b", "c", "d"}}),
         u"{\"r1\":{\"a\":1,\"b\":2,\"c\":3},\"r2\":{\"a\":1,\"b\":2},"
         u"\"r3\":{\"a\":1,\"b\":2,\"c\":3,\"d\":4},\"r4\":{\"a\":1},\"r5\":{},"
         u"\"r6\":{\"a\":1,\"b\":2,\"c\":3,\"d\":4}}"},
        {"a key repeated where the object before had another",
         records({{"a", "b", "c"}, {"a", "b", "a"}, {"b"}, {"b", "b", "c"}, {"a", "a", "b"}}),
         u"{\"r1\":{\"a\":1,\"b\":2,\"c\":3},\"r2\":{\"a\":1,\"b\":2},\"r3\":{\"b\":1},"
         u"\"r4\":{\"b\":1,\"c\":3},\"r5\":{\"a\":1,\"b\":3}}"},
        {"nested objects",
         [](tagged_writer_t& o) {
             for (const char* name : {"r1", "r2", "r3"}) {
                 o.put_string(name);
                 auto r = o.begin_child(tagged_writer_t::object);
                 record(r, "a", {"x", "y"});
                 r.put_string("b");
                 r.write_int(3);
             }
             o.put_string("r4");
             auto r = o.begin_child(tagged_writer_t::object);
             record(r, "a", {"y", "x"});
             record(r, "b", {"x", "x"});
         },
         u"{\"r1\":{\"a\":{\"x\":1,\"y\":2},\"b\":3},\"r2\":{\"a\":{\"x\":1,\"y\":2},\"b\":3},"
         u"\"r3\":{\"a\":{\"x\":1,\"y\":2},\"b\":3},\"r4\":{\"a\":{\"y\":1,\"x\":2},\"b\":{\"x\":1}}}"},
        {"a close taken with the next key",
         [](tagged_writer_t& o) {
             // r1's "b" shares its first byte with r1's array close; r2 closes where r1 had "b", and the
             // close comes with the key "b" of the object around them.
             for (const char* name : {"r1", "r2"}) {
                 o.put_string(name);
                 auto r = o.begin_child(tagged_writer_t::object);
                 r.put_string("a");
                 r.begin_child(tagged_writer_t::array).write_int(1);
                 if (name[1] == '1') {
                     r.put_string("b");
                     r.write_int(2);
                 }
             }
             o.put_string("b");
             o.write_int(5);
         },
         u"{\"r1\":{\"a\":[1],\"b\":2},\"r2\":{\"a\":[1]},\"b\":5}"},
        {"keys of seven to nine bytes",
         records({{"abcdefg", "abcdefgh", "abcdefghi"},
                  {"abcdefg", "abcdefgh", "abcdefghi"},
                  {"abcdefgh", "abcdefgh", "abcdefg"}}),
         u"{\"r1\":{\"abcdefg\":1,\"abcdefgh\":2,\"abcdefghi\":3},"
         u"\"r2\":{\"abcdefg\":1,\"abcdefgh\":2,\"abcdefghi\":3},\"r3\":{\"abcdefgh\":1,\"abcdefg\":3}}"},
        {"sixteen and seventeen keys",
         [] {
             std::vector<const char*> sixteen = {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7",
                                                 "k8", "k9", "kA", "kB", "kC", "kD", "kE", "kF"};
             auto with = [&](const char* key) {
                 auto keys = sixteen;
                 keys.push_back(key);
                 return keys;
             };
             return records({with("kG"), with("k0"), sixteen, with("kG")});
         }(),
         [] {
             // The first sixteen keys, then r1's and r4's seventeenth.
             std::u16string sixteen;
             const char16_t* names[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7",
                                        u"8", u"9", u"A", u"B", u"C", u"D", u"E", u"F"};
             for (int i = 0; i < 16; ++i)
                 sixteen += (i ? u",\"k" : u"\"k") + std::u16string(names[i]) + u"\":" +
                            std::u16string(1, char16_t(u'0' + (i + 1) / 10)).substr((i + 1) < 10) +
                            std::u16string(1, char16_t(u'0' + (i + 1) % 10));
             return u"{\"r1\":{" + sixteen + u",\"kG\":17},\"r2\":{" + sixteen + u"},\"r3\":{" + sixteen +
                    u"},\"r4\":{" + sixteen + u",\"kG\":17}}";
         }()},
    };
    expect_objects_read(cases, std::size(cases));
}

TEST(TaggedReader, SkipsTheWholeContainerOfARepeatedKeyWhoseFirstValueIsAScalar) {
    // {"a":1, "a":{"x":[1,{"k":2}],"y":3}, "b":4}
    bytes_t doc{0x09, 0x17, 0x01, 'a',  0x14, 0x01, //
                0x17, 0x01, 'a',  0x09, 0x17, 0x01, 'x',  0x08,
                0x14, 0x01, 0x09, 0x17, 0x01, 'k',  0x14, 0x02, //
                0x80, 0x97, 0x01, 'y',  0x14, 0x03,             //
                0x97, 0x01, 'b',  0x14, 0x04, 0x80};
    auto document = read(doc);
    auto root = document.root();
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(root.size(), 2u);
    EXPECT_EQ(member(root, "a").as_int_or(0), 1);
    EXPECT_EQ(member(root, "b").as_int_or(0), 4);
    EXPECT_TRUE(member(root, "y").empty());
}

TEST(TaggedReader, TurnsKeysIntoTheirTextFormAndLowerCasesOnRequest) {
    // {12: true, "AbC": null, 1.5: 0}
    bytes_t doc{0x09, 0x14, 0x0C, 0x03, 0x17, 0x03, 'A',  'b', 'C',
                0x01, 0x36, 0x00, 0x00, 0xC0, 0x3F, 0x04, 0x80};
    auto document = read(doc);
    auto root = document.root();
    EXPECT_TRUE(member(root, "12").as_bool_or(false));
    EXPECT_FALSE(member(root, "AbC").empty());
    EXPECT_FALSE(member(root, "1.5").empty());
    auto lowered_doc = read(doc, true);
    auto lowered = lowered_doc.root();
    EXPECT_FALSE(member(lowered, "abc").empty());
    EXPECT_TRUE(member(lowered, "AbC").empty());
}

TEST(TaggedReader, TakesTheByteAfterAKeyAsItsValueEvenWhenItIsAClose) {
    // {"a" <close>} : the close byte is the member's value (type 0) and the object stays open.
    bytes_t doc{0x09, 0x17, 0x01, 'a', 0x80, 0x17, 0x01, 'b', 0x14, 0x02, 0x80};
    auto document = read(doc);
    auto root = document.root();
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(member(root, "a").print(), u"(unknown)");
    EXPECT_FALSE(member(root, "a").to_text().valid);
    EXPECT_EQ(member(root, "b").as_int_or(0), 2);
}

TEST(TaggedReader, StopsAtTheNestingLimitWithoutCrashing) {
    // Arrays in arrays, and objects under a text key or a pooled key in objects.
    bytes_t objects_under_text{0x09};
    bytes_t objects_under_pooled{0x00, 0x01, 'a', 0x00, 0x09};
    for (int i = 0; i < 50000; ++i) {
        objects_under_text.insert(objects_under_text.end(), {0x17, 0x01, 'a', 0x09});
        objects_under_pooled.insert(objects_under_pooled.end(), {0x1B, 0x00, 0x09});
    }
    for (const bytes_t& doc : {bytes_t(200000, 0x08), objects_under_text, objects_under_pooled}) {
        auto document = read(doc);
        ASSERT_FALSE(document.empty());
        size_t depth = 0;
        tagged_value_t node = document.root();
        while (!node.is_scalar() && node.size() > 0) {
            node = node.at(0);
            ++depth;
        }
        EXPECT_EQ(depth + 1, max_nesting) << doc[0];
        tagged_document_t copy = document;
        EXPECT_EQ(copy.root().print(), document.root().print());
    }
}

TEST(TaggedReader, LargeObjectsKeepTheRepeatedKeyRulesAndFindEveryMember) {
    // {"big": {k0: 0 .. k39: 39, "k5": 500, "list": [1], "list": [2]}, "big": {"k40": 40, "k3": 300}}:
    // past a handful of members an object is looked up through the document's index, also while it is
    // read and when a repeated key enters it again.
    auto root = tagged_writer_t::begin_root(tagged_writer_t::object);
    {
        root.put_string("big");
        auto big = root.begin_child(tagged_writer_t::object);
        for (int i = 0; i < 40; ++i) {
            big.put_string(("k" + std::to_string(i)).c_str());
            big.write_int(i);
        }
        big.put_string("k5");
        big.write_int(500);
        for (int i = 1; i <= 2; ++i) {
            big.put_string("list");
            big.begin_child(tagged_writer_t::array).write_int(i);
        }
    }
    {
        root.put_string("big");
        auto again = root.begin_child(tagged_writer_t::object);
        again.put_string("k40");
        again.write_int(40);
        again.put_string("k3");
        again.write_int(300);
    }
    bytes_t doc;
    root.finish(doc);
    for (bool lower : {false, true}) {
        auto document = read(doc, lower);
        ASSERT_EQ(document.root().size(), 1u);
        auto big = document.root().member("big");
        ASSERT_EQ(big.size(), 42u);
        for (int i = 0; i <= 40; ++i)
            EXPECT_EQ(big.member("k" + std::to_string(i)).as_int_or(-1), i) << i;
        EXPECT_EQ(big.member("list").print(), u"[1,2]");
        EXPECT_TRUE(big.member("k41").empty());
        // Document order, the members of the repeated key last.
        int i = 0;
        for (tagged_value_t m : big) {
            std::string expected = i < 40 ? "k" + std::to_string(i) : i == 40 ? "list" : "k40";
            EXPECT_EQ(m.key(), expected);
            EXPECT_EQ(big.at(size_t(i)), m);
            ++i;
        }
        EXPECT_EQ(i, 42);
    }

    // The same rules on a large root object.
    auto flat = tagged_writer_t::begin_root(tagged_writer_t::object);
    for (int i = 0; i < 20; ++i) {
        flat.put_string(("k" + std::to_string(i % 18)).c_str());
        flat.write_int(i);
    }
    bytes_t flat_doc;
    flat.finish(flat_doc);
    auto flat_document = read(flat_doc);
    ASSERT_EQ(flat_document.root().size(), 18u);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(flat_document.root().member("k" + std::to_string(i)).as_int_or(-1), i) << i;
}

TEST(TaggedReader, FuzzFindingsReadWithEveryMemberFoundUnderItsKey) {
    // Inputs the fuzz target once failed on, kept under tests/qlib/regressions.
    const char* source = std::getenv("VELMORRA_TEST_SOURCE");
    ASSERT_NE(source, nullptr);
    for (const char* name : {"tagged_large_root_object.bin"}) {
        std::ifstream in(std::string(source) + "/tests/qlib/regressions/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        bytes_t doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (bool lower : {false, true}) {
            auto document = read(doc, lower);
            auto root = document.root();
            ASSERT_TRUE(root.is_object()) << name;
            uint32_t count = 0;
            for (tagged_value_t m : root) {
                EXPECT_EQ(root.member(m.key()), m) << name << " " << m.key();
                EXPECT_EQ(root.at(count++), m) << name;
            }
            EXPECT_EQ(count, root.size()) << name;
        }
    }
}

TEST(TaggedReader, FindGivesAnIteratorOverTheMembersFromThere) {
    bytes_t doc{0x09, 0x17, 0x01, 'a',  0x14, 0x01, 0x17, 0x01, 'b',
                0x14, 0x02, 0x17, 0x01, 'c',  0x14, 0x03, 0x80};
    auto document = read(doc);
    auto root = document.root();
    auto it = root.find("b");
    ASSERT_NE(it, root.end());
    EXPECT_EQ(it->as_int_or(0), 2);
    ++it;
    ASSERT_NE(it, root.end());
    EXPECT_EQ((*it).key(), "c");
    EXPECT_EQ(++it, root.end());
    EXPECT_EQ(root.find("z"), root.end());
    EXPECT_EQ(root.at(0).find("a"), root.at(0).end()); // not an object
}

TEST(TaggedReader, NodesStayValidWhenTheirDocumentMoves) {
    bytes_t doc{0x08, 0x14, 0x07, 0x08, 0x14, 0x08, 0x80, 0x80};
    auto document = read(doc);
    tagged_value_t inner = document.root().at(1);
    tagged_document_t moved = std::move(document);
    EXPECT_EQ(inner.at(0).as_int_or(0), 8);
    EXPECT_EQ(moved.root().at(1), inner);
    std::vector<tagged_document_t> kept;
    kept.push_back(std::move(moved));
    kept.resize(8);
    EXPECT_EQ(inner.print(), u"[8]");
}

TEST(TaggedReader, CopiesContainersDeeplyAndSharesThePool) {
    bytes_t doc{0x00, 0x01, 'p', 0x00, 0x08, 0x08, 0x0B, 0x80, 0x80};
    auto root = read(doc);
    tagged_document_t copy = root;
    EXPECT_NE(copy.root(), root.root());
    EXPECT_EQ(*copy.pool(), *root.pool());
    EXPECT_EQ(copy.root().print(), u"[[\"p\"]]");
    root = tagged_document_t();
    EXPECT_EQ(copy.root().print(), u"[[\"p\"]]");
}

} // namespace qdlDeserialize_test
