// mkfuzzseeds OUT SOURCE: writes the fuzz targets' seed inputs into OUT/fuzz_<target>/ (make fuzz hands them
// to the fuzzers beside their corpora). Seeds are made in code (or taken from the demo data in SOURCE), so
// the fuzzers start from inputs that pass the formats' outer checks and reach the program's own code.
#include "tests/support/platform/SoundFixtures.h"
#include "tools/tagc/TagcJson.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool g_ok = true;

void Write(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    if (!out) {
        std::fprintf(stderr, "mkfuzzseeds: cannot write %s\n", (folder / name).c_str());
        g_ok = false;
    }
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string out;
    for (int i = 0; i < depth; ++i)
        out += open;
    out += inner;
    for (int i = 0; i < depth; ++i)
        out += close;
    return out;
}

void OggSeeds(const fs::path& out) {
    using namespace soundfixtures;
    const fs::path folder = out / "fuzz_ogg";
    Write(folder, "mono_8k.ogg", Ogg(1, 8000, Tone(440, 8000, 1, 1600, 0.5)));
    Write(folder, "stereo_22k.ogg", Ogg(2, 22050, Tone(220, 22050, 2, 2205, 0.3)));
    Write(folder, "stereo_44k.ogg", Ogg(2, 44100, Tone(880, 44100, 2, 4410, 0.8)));
    Write(folder, "silence_mono_44k.ogg", Ogg(1, 44100, std::vector<int16_t>(441, 0)));
}

// The language files: the demo's own, and texts at the nesting bound (100 levels) and just past it.
void JsonSeeds(const fs::path& out, const fs::path& source) {
    const fs::path folder = out / "fuzz_localize_json";
    Write(folder, "localize.json", Read(source / "demo" / "localize.json"));
    for (const char* language : {"en-US", "ja-JP", "zh-CN", "zh-TW"})
        Write(folder, std::string("local_") + language + ".json",
              Read(source / "demo" / language / "data" / "local.json"));
    Write(folder, "arrays_100.json", "{\"app\": " + Nested(99, "[", "\"x\"", "]") + "}");
    Write(folder, "objects_100.json", Nested(100, "{\"app\":", "[]", "}"));
    Write(folder, "mixed_102.json", Nested(51, "{\"a\":[", "1", "]}") + " ");
    Write(folder, "numbers.json", "{\"app\": [1e308, -1e-308, 9223372036854775807, 1.5e309, -0]}");
}

// X files: the demo's own meshes (a figure and two maps) for every target that reads X files; without them
// these fuzzers spend their time getting past the file header.
void XFileSeeds(const fs::path& out, const fs::path& source) {
    const fs::path mesh = source / "demo" / "mesh";
    const std::pair<const char*, fs::path> files[] = {
        {"figure.x", mesh / "figure.x"},
        {"demo01.x", mesh / "map" / "demo01.x"},
        {"demo01wayB.x", mesh / "map" / "demo01wayB.x"},
    };
    for (const char* target : {"fuzz_xfile", "fuzz_xfile_extend", "fuzz_mesh_hierarchy", "fuzz_collision"})
        for (const auto& [name, path] : files)
            Write(out / target, name, Read(path));
}

// Tagged documents: ordinary ones through the tool's encoder, with and without a string pool, and nesting at
// the reader's bound.
void TaggedSeeds(const fs::path& out) {
    std::vector<std::pair<std::string, std::string>> docs;
    const char* json[] = {
        R"({"name": "seed", "list": [1, -2, 2.5, true, null, "text", {"$uint": 4000000000}], "sub": {"a": []}})",
        R"([{"$binary": "00ff10"}, {"$float": 0.25}, {"$real": "nan"}, {"$int": "-9007199254740993"}])",
        R"({"unit": [{"id": 1, "hp": 30}, {"id": 2, "hp": 45}], "flags": [0, 1, 0, 1]})",
    };
    for (int i = 0; i < 3; ++i)
        for (bool pool : {false, true}) {
            std::vector<uint8_t> doc;
            std::string error;
            if (!tagctool::encode_json(json[i], doc, error, pool)) {
                std::fprintf(stderr, "mkfuzzseeds: %s\n", error.c_str());
                g_ok = false;
                continue;
            }
            docs.emplace_back("doc" + std::to_string(i) + (pool ? "_pool" : "") + ".dat",
                              std::string(doc.begin(), doc.end()));
        }
    docs.emplace_back("arrays_1024.dat", std::string(1024, '\x08') + std::string(1024, '\x80'));
    docs.emplace_back("arrays_1025.dat", std::string(1025, '\x08') + "\x14\x01" + std::string(1025, '\x80'));
    for (const char* target : {"fuzz_tagged_value", "fuzz_btconfig"})
        for (const auto& [name, bytes] : docs)
            Write(out / target, name, bytes);
}

// The puppet data: the demo's own, encoded as the build encodes it.
void PuppetSeeds(const fs::path& out, const fs::path& source) {
    std::vector<uint8_t> doc;
    std::string error;
    if (!tagctool::encode_json(Read(source / "demo" / "tables" / "btPuppet.json"), doc, error)) {
        std::fprintf(stderr, "mkfuzzseeds: btPuppet: %s\n", error.c_str());
        g_ok = false;
        return;
    }
    Write(out / "fuzz_bt_puppet", "btPuppet.dat", std::string(doc.begin(), doc.end()));
}

// The battle texts: the demo's own, encoded with and without a string pool.
void BattleTextSeeds(const fs::path& out, const fs::path& source) {
    for (bool pool : {false, true}) {
        std::vector<uint8_t> doc;
        std::string error;
        if (!tagctool::encode_json(Read(source / "demo" / "tables" / "btText.json"), doc, error, pool)) {
            std::fprintf(stderr, "mkfuzzseeds: btText: %s\n", error.c_str());
            g_ok = false;
            return;
        }
        Write(out / "fuzz_bttext", pool ? "btText_pool.dat" : "btText.dat",
              std::string(doc.begin(), doc.end()));
    }
}

// Ranges: the demo's table, and a long chain of aliases listed against their key order.
void RangeSeeds(const fs::path& out, const fs::path& source) {
    std::string chain = "{";
    for (int id = 1; id <= 64; ++id)
        chain += "\"" + std::to_string(id) + "\": {\"1\": {\"id\": " + std::to_string(id + 1) +
                 ", \"option\": 3}}, ";
    chain += "\"65\": {\"1\": [4864, [0, 0, 1, 0, 1, 1, 0, 1, 2, 2], [1, -1]]}}";
    const std::pair<const char*, std::string> docs[] = {
        {"btRange.dat", Read(source / "demo" / "tables" / "btRange.json")}, {"alias_chain.dat", chain}};
    for (const auto& [name, json] : docs) {
        std::vector<uint8_t> doc;
        std::string error;
        if (!tagctool::encode_json(json, doc, error)) {
            std::fprintf(stderr, "mkfuzzseeds: btRange %s: %s\n", name, error.c_str());
            g_ok = false;
            return;
        }
        Write(out / "fuzz_btrange", name, std::string(doc.begin(), doc.end()));
    }
}

// Enemy states: carried items as none, one and a list, an older form naming an item by id, a short array.
void EnemyStateSeeds(const fs::path& out) {
    const char* states[][2] = {
        {"full.dat", "[3, 5, 42.5, 0, 536875010, [[33554433, 1, 2, 0.0], [33554449, 1]], 2, 7]"},
        {"one_item.dat", "[1, 1, 10.0, 0, 0, [33554449, 3, 536870913, 2], 1, null]"},
        {"no_items.dat", "[60, 60, 1.0e9, 0, 0, null, 60, null]"},
        {"older.dat", "[2, 2, 5.0, 33554433, 0]"},
        {"short.dat", "[7]"},
    };
    for (const auto& [name, json] : states) {
        std::vector<uint8_t> doc;
        std::string error;
        if (!tagctool::encode_json(json, doc, error)) {
            std::fprintf(stderr, "mkfuzzseeds: enemy state %s: %s\n", name, error.c_str());
            g_ok = false;
            return;
        }
        Write(out / "fuzz_enemy_state", name, std::string(doc.begin(), doc.end()));
    }
}

// One effect request as the effect target reads it (72 bytes, little-endian).
struct RequestSeed {
    int32_t id;
    float s = 1;
    uint32_t value = 0, value2 = 0;
    int32_t variant = 0;
    double start = 0;
};

std::string RequestRecord(const RequestSeed& r) {
    std::string out;
    auto put = [&out](const void* p, size_t n) { out.append((const char*)p, n); };
    put(&r.id, 4);
    put(&r.start, 8);
    const float fields[12] = {0, 0, 10, 5, 0, 10, 0.5f, 0, 0, r.s, r.s, r.s};
    put(fields, sizeof fields);
    put(&r.variant, 4);
    put(&r.value, 4);
    put(&r.value2, 4);
    return out;
}

uint32_t FloatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Requests of the catalog's ids with the words that broke readers before: NaN, infinities, huge counts and
// sizes, negative and denormal values.
void EffectRequestSeeds(const fs::path& out) {
    const fs::path folder = out / "fuzz_effect_request";
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float words[] = {nan, inf, -inf, 3.4e38f, 1e9f, -90, 2.5f, 1e-40f};
    const int ids[] = {12,  18,  154, 166, 171, 173, 174, 290, 291, 292, 293, 295, 296, 297, 300,
                       302, 320, 343, 591, 615, 97,  462, 527, 574, 99,  104, 107, 684, 146, 348,
                       671, 688, 551, 76,  136, 190, 409, 618, 713, 155, 209, 210, 463,
                       400, 429};
    for (int id : ids) {
        std::string all;
        for (float w : words) {
            RequestSeed r{id};
            r.value = FloatWord(w);
            r.value2 = FloatWord(w);
            all += RequestRecord(r);
        }
        Write(folder, "id" + std::to_string(id) + "_words.bin", all);
        std::string sizes;
        for (float s : {nan, inf, 0.0f, 1e6f}) {
            RequestSeed r{id};
            r.s = s;
            sizes += RequestRecord(r);
        }
        Write(folder, "id" + std::to_string(id) + "_sizes.bin", sizes);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkfuzzseeds OUT SOURCE\n");
        return 1;
    }
    const fs::path out = argv[1];
    OggSeeds(out);
    JsonSeeds(out, argv[2]);
    XFileSeeds(out, argv[2]);
    TaggedSeeds(out);
    PuppetSeeds(out, argv[2]);
    BattleTextSeeds(out, argv[2]);
    EffectRequestSeeds(out);
    EnemyStateSeeds(out);
    RangeSeeds(out, argv[2]);
    return g_ok ? 0 : 1;
}
