#include "tools/tagc/TagcJson.h"

#include "qlib/qdlDeserialize.h"
#include "tests/support/DataFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

using quillon::data::deserialize;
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

tagged_value_t read(const bytes_t& doc) {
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

int run(const std::string& tool, const std::string& args) {
    auto bin = std::filesystem::read_symlink("/proc/self/exe").parent_path() / tool;
    int status = std::system((bin.string() + " " + args + " 2>/dev/null").c_str());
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
        auto root = read(doc);
        ASSERT_TRUE(root.is_object());
        const auto& list = *root.object()->at("list").array();
        EXPECT_EQ(list[1].as_double(), -2.5);
        EXPECT_EQ(list[7].as_int64(), -9007199254740993ll);
        EXPECT_EQ(list[8].as_uint64(), 18446744073709551615ull);
    }
    // A value that does not convert shows as its rendering.
    EXPECT_EQ(compact(decode(bytes_t{0x08, 0x0E, 0x54, 0x80})),
              R"j([{"$invalid":"(error)"},{"$invalid":"0"}])j");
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
