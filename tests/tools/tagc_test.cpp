#include "tools/tagc/TagcJson.h"

#include "qlib/qdlDeserialize.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace tagc_test {

using quillon::data::deserialize;
using quillon::data::tagged_document_t;
using quillon::data::tagged_value_t;

namespace {

using bytes_t = std::vector<uint8_t>;

bytes_t encode(const std::string& json, bool pool = false) {
    bytes_t out;
    std::string error;
    EXPECT_TRUE(tagctool::encode_json(json, out, error, pool)) << error;
    return out;
}

std::string decode(const bytes_t& doc) {
    std::string json, error;
    EXPECT_TRUE(tagctool::decode_to_json(doc.data(), doc.size(), json, error)) << error;
    return json;
}

tagged_document_t read(const bytes_t& doc) {
    const uint8_t* cursor = doc.data();
    return deserialize(cursor, doc.data() + doc.size(), false);
}

std::string compact(const std::string& json) {
    std::string out;
    for (char c : json)
        if (c != ' ' && c != '\n')
            out.push_back(c);
    return out;
}

// Runs a tool; its error stream is dropped unless args redirect it.
int run(const std::string& tool, const std::string& args) {
    auto bin = std::filesystem::read_symlink("/proc/self/exe").parent_path() / tool;
    const bool redirected = args.find(" 2>") != std::string::npos;
    int status = std::system((bin.string() + " " + args + (redirected ? "" : " 2>/dev/null")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(Tagc, EncodesWithTheWriterRules) {
    EXPECT_EQ(encode(R"([1, "ab"])"), (bytes_t{0x08, 0x14, 0x01, 0x17, 0x02, 0x61, 0x62, 0x80}));
    EXPECT_EQ(encode(R"([2.0, 0.5, -129, 3000000000])"),
              (bytes_t{0x08, 0x14, 0x02, 0x36, 0x00, 0x00, 0x00, 0x3F, 0x24, 0x7F, 0xFF,
                       0x44, 0x00, 0x5E, 0xD0, 0xB2, 0x00, 0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(encode(R"({"a": [], "b": 0})"),
              (bytes_t{0x09, 0x17, 0x01, 0x61, 0x08, 0x97, 0x01, 0x62, 0x04, 0x80}));
    EXPECT_EQ(encode(R"([{"$uint": 200}, {"$binary": "0aff"}, {"$float": 0.1}, {"$real": "nan"}])"),
              (bytes_t{0x08, 0x15, 0xC8, 0x1A, 0x02, 0x0A, 0xFF, 0x36, 0xCD, 0xCC, 0xCC, 0x3D, 0x36, 0x00,
                       0x00, 0xC0, 0x7F, 0x80}));
    EXPECT_EQ(encode(R"(["ab", "ab"])", true), (bytes_t{0x00, 0x02, 'a', 'b', 0x00, 0x08, 0x0B, 0x0B, 0x80}));
}

TEST(Tagc, DecodesWhatTheReaderReads) {
    std::string json =
        R"({"list":[1,-2.5,true,null,"x",{"$uint":7},{"$binary":"00ff"},{"$int":"-9007199254740993"},{"$uint":"18446744073709551615"},{"$real":"-inf"}]})";
    for (bool pool : {false, true}) {
        bytes_t doc = encode(json, pool);
        EXPECT_EQ(compact(decode(doc)), json);
        auto document = read(doc);
        ASSERT_TRUE(document.root().is_object());
        auto list = document.root().member("list");
        EXPECT_EQ(list.at(1).as_double(), -2.5);
        EXPECT_EQ(list.at(7).as_int64(), -9007199254740993ll);
        EXPECT_EQ(list.at(8).as_uint64(), 18446744073709551615ull);
    }
}

TEST(Tagc, DamagedDocumentsDecodeAsFarAsTheyReadAndFail) {
    std::string json, error;
    // A value that does not convert shows as its rendering; the 16-byte integer also runs past the end.
    bytes_t bad{0x08, 0x0E, 0x54, 0x80};
    EXPECT_FALSE(tagctool::decode_to_json(bad.data(), bad.size(), json, error));
    EXPECT_EQ(compact(json), R"j([{"$invalid":"(error)"},{"$invalid":"0"}])j");
    EXPECT_EQ(error, "a value runs past the end");
    bytes_t unknown{0x08, 0x0E, 0x14, 0x01, 0x80};
    EXPECT_FALSE(tagctool::decode_to_json(unknown.data(), unknown.size(), json, error));
    EXPECT_EQ(compact(json), R"j([{"$invalid":"(error)"},1])j");
    EXPECT_EQ(error, "1 value could not be read (shown as $invalid)");

    // Every cut of a whole document fails, most with the part that was read.
    for (bool pool : {false, true}) {
        const bytes_t doc = encode(R"({"a": [1, {"b": "text"}], "c": [[]], "d": "text"})", pool);
        ASSERT_TRUE(tagctool::decode_to_json(doc.data(), doc.size(), json, error)) << error;
        for (size_t cut = 0; cut < doc.size(); ++cut) {
            error.clear();
            EXPECT_FALSE(tagctool::decode_to_json(doc.data(), cut, json, error)) << cut;
            EXPECT_FALSE(error.empty()) << cut;
        }
        EXPECT_FALSE(tagctool::decode_to_json(doc.data(), doc.size() - 1, json, error));
        EXPECT_EQ(error, "cut short: 1 container is not closed");
        EXPECT_EQ(compact(json), R"({"a":[1,{"b":"text"}],"c":[[]],"d":"text"})");
    }

    // Deeper than the reader goes: it stops there, and so does the decoding.
    bytes_t deep(quillon::data::max_nesting + 1, 0x08);
    deep.insert(deep.end(), deep.size(), 0x80);
    EXPECT_FALSE(tagctool::decode_to_json(deep.data(), deep.size(), json, error));
    EXPECT_EQ(error, "containers nest deeper than 1024 levels");
}

TEST(Tagc, RefusesBadInput) {
    bytes_t out;
    std::string error;
    for (const char* bad : {"", "[1,", "3", "\"x\"", "[1] x", R"([{"$uint": -1}])", R"([{"$binary": "0"}])",
                            R"({"$uint": 1})", R"([{"$real": "big"}])"}) {
        error.clear();
        EXPECT_FALSE(tagctool::encode_json(bad, out, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::string json;
    EXPECT_FALSE(tagctool::decode_to_json(nullptr, 0, json, error));
    bytes_t scalar{0x14, 0x01};
    EXPECT_FALSE(tagctool::decode_to_json(scalar.data(), scalar.size(), json, error));
}

TEST(Tagc, CommandLineEncodesDecodesAndFailsWithStatusOne) {
    testsupport::TempDir dir;
    auto in = dir.write("in.json", R"({"k": [1, 2.5, "t"]})");
    auto out = dir.path() / "doc.dat";
    auto back = dir.path() / "back.json";
    ASSERT_EQ(run("tagc", "encode " + in.string() + " " + out.string()), 0);
    EXPECT_EQ(slurp(out), testsupport::tagged_from_json(R"({"k": [1, 2.5, "t"]})"));
    ASSERT_EQ(run("tagc", "decode " + out.string() + " " + back.string()), 0);
    EXPECT_EQ(compact(slurp(back)), R"({"k":[1,2.5,"t"]})");
    ASSERT_EQ(run("tagc", "encode --pool " + in.string() + " " + out.string()), 0);
    EXPECT_EQ(slurp(out)[0], '\0');

    auto bad = dir.write("bad.json", "[1,");
    EXPECT_EQ(run("tagc", "encode " + bad.string() + " " + out.string()), 1);
    EXPECT_EQ(run("tagc", "decode " + bad.string() + " " + back.string()), 1);
    EXPECT_EQ(run("tagc", "decode " + (dir.path() / "missing").string() + " " + back.string()), 1);
    EXPECT_EQ(run("tagc", "frobnicate a b"), 1);
}

TEST(Tagc, CommandLineRefusesHostileInputWithAMessage) {
    testsupport::TempDir dir;
    auto out = dir.path() / "doc.dat";
    auto err = dir.path() / "stderr.txt";
    std::string deep_objects;
    for (int i = 0; i < 60000; ++i)
        deep_objects += "{\"a\":";
    deep_objects += "1" + std::string(60000, '}');
    const struct {
        std::string json;
        std::string message;
    } cases[] = {
        {deep_objects, "bad JSON: nesting deeper than 100 levels at line 1"},
        {std::string(100000, '[') + std::string(100000, ']'), "bad JSON: nesting deeper than 100 levels"},
        {"[1e400]", "bad JSON: A number is out of range."},
        {R"({"a": {"$float": -1e400}})", "bad JSON: A number is out of range."},
    };
    for (const auto& c : cases) {
        auto in = dir.write("in.json", c.json);
        EXPECT_EQ(run("tagc", "encode " + in.string() + " " + out.string() + " 2>" + err.string()), 1);
        EXPECT_NE(slurp(err).find(c.message), std::string::npos) << slurp(err);
    }

    // A cut document: the partial JSON is written, the message says what was missing, the status is 1.
    auto doc = dir.write("cut.dat", testsupport::tagged_from_json(R"({"k": [1, 2.5, "t"]})"));
    std::string bytes = slurp(doc);
    doc = dir.write("cut.dat", bytes.substr(0, bytes.size() - 2));
    auto back = dir.path() / "back.json";
    EXPECT_EQ(run("tagc", "decode " + doc.string() + " " + back.string() + " 2>" + err.string()), 1);
    EXPECT_EQ(compact(slurp(back)), R"({"k":[1,2.5,"t"]})");
    EXPECT_NE(slurp(err).find("cut short: 2 containers are not closed"), std::string::npos) << slurp(err);
}

} // namespace tagc_test
