// The sprite writer: the byte layout of each version, the checks on its source, and the program's exit
// status.
#include "tools/sprc/SpriteWriter.h"

#include "platform/win32/byteorder.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/wait.h>

namespace sprc_test {

namespace {

using sprctool::BuildSprite;

int run(const std::string& args) {
    auto bin = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sprc";
    const int status = std::system((bin.string() + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* kSource = R"({
  "magic": "SPA5",
  "textures": [{"file": "sheet.png", "blend": 2}],
  "cells": [{"texture": 0, "frame": 1, "x": 4, "y": 8, "width": 32, "height": 48, "ox": -16, "oy": -48}],
  "points": [[7, 8]],
  "transforms": [{"frame": 1, "part": 0, "angle": [0, 0, 0.5], "scale": [2, 1, 1]}],
  "animations": [{"name": "walk", "text": "s100 p1"}]
})";

TEST(SpriteWriter, VersionFiveLaysOutItsDirectoryAndSections) {
    std::vector<uint8_t> b;
    std::string error;
    ASSERT_TRUE(BuildSprite(kSource, b, error)) << error;
    EXPECT_EQ(std::memcmp(b.data(), "SPA5", 4), 0);
    EXPECT_EQ(le_u16(b.data() + 4), 1);
    EXPECT_EQ(le_u16(b.data() + 8), 1);
    const uint32_t textures = le_u32(b.data() + 16), lists = le_u32(b.data() + 20),
                   cells = le_u32(b.data() + 24), transforms = le_u32(b.data() + 28),
                   animations = le_u32(b.data() + 32);
    EXPECT_EQ(textures, 36u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + textures), "sheet.png");
    EXPECT_EQ(le_i32(b.data() + textures + 252), 2);
    EXPECT_EQ(lists, textures + 256);
    EXPECT_EQ(le_u32(b.data() + lists), 2u);
    EXPECT_EQ(le_u32(b.data() + lists + 8), 8u);
    EXPECT_EQ(cells, lists + 12);
    EXPECT_EQ(le_i16(b.data() + cells + 4), 4);
    EXPECT_EQ(le_i16(b.data() + cells + 12), -16);
    EXPECT_EQ(transforms, cells + 16);
    EXPECT_EQ(le_u32(b.data() + transforms), 1u);
    EXPECT_EQ(le_f32(b.data() + transforms + 4 + 12), 0.5f);
    EXPECT_EQ(animations, transforms + 4 + 28);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + animations), "walk");
    const uint16_t text = le_u16(b.data() + animations + 32), length = le_u16(b.data() + animations + 34);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + text), length), "s100 p1");
    EXPECT_EQ(text + length, b.size());
}

TEST(SpriteWriter, OlderVersionsPlaceTheirSectionsBackToBack) {
    sprctool::SpriteSource s;
    s.magic = "SPX3";
    s.textures = {{"a.png", 0}};
    s.points = {{5}, {}};
    s.cells = {{0, 1, 0, 0, 8, 8, 0, 0}};
    s.animations = {{"idle", "p1"}};
    std::vector<uint8_t> b;
    std::string error;
    ASSERT_TRUE(sprctool::WriteSprite(s, b, error)) << error;
    const size_t lists = 12 + 256;
    EXPECT_EQ(le_u32(b.data() + lists), 5u);
    EXPECT_EQ(le_u32(b.data() + lists + 4), 0x7FFF7FFFu);
    EXPECT_EQ(le_u32(b.data() + lists + 8), 0x7FFF7FFFu);
    const size_t animations = lists + 16 + 16;
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + animations), "idle");
    EXPECT_EQ(b.size(), animations + 36 + 2);
    s.magic = "SPA2";
    s.points.clear();
    ASSERT_TRUE(sprctool::WriteSprite(s, b, error));
    EXPECT_EQ(b.size(), 12u + 256 + 16 + 36 + 2);
}

TEST(SpriteWriter, SourcesOutsideTheFormatAreRefused) {
    const struct {
        const char* json;
        const char* reason;
    } cases[] = {
        {R"({"magic": "SPX2"})", "unknown magic"},
        {R"({"magic": "SPA2", "points": [[1]]})", "version 3"},
        {R"({"magic": "SPA4", "transforms": [{"frame": 1}]})", "version 5"},
        {R"({"magic": "SPA3", "points": [[1, 2, 3]]})", "at most two"},
        {R"({"magic": "SPA5", "cells": [{"frame": 1, "width": 70000, "height": 1}]})", "width"},
        {R"({"magic": "SPA5", "cells": [{"frame": 1, "height": 1}]})", "\"width\" is missing"},
        {R"({"magic": "SPA5", "textures": [{"file": ""}]})", "texture file"},
        {R"({"magic": "SPA5", "animations": [{"name": "a_name_that_is_far_too_long_here", "text": "p1"}]})",
         "at most 31"},
        {R"({"magic": "SPA5", "animations": [{"name": "x"}]})", "must be a text"},
        {R"({"magic": "SPA5", "cells": 3})", "must be a list"},
        {R"([1, 2])", "one object"},
        {R"({"magic": "SPA5"} trailing)", "after"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b;
        std::string error;
        EXPECT_FALSE(BuildSprite(c.json, b, error)) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << ": " << error;
    }
    // Texts that would lie beyond 64 KiB cannot be addressed.
    sprctool::SpriteSource big;
    big.magic = "SPA4";
    big.textures.assign(256, {"t.png", 0});
    big.animations = {{"a", "p1"}};
    std::vector<uint8_t> b;
    std::string error;
    EXPECT_FALSE(sprctool::WriteSprite(big, b, error));
    EXPECT_NE(error.find("64 KiB"), std::string::npos) << error;
}

TEST(SpriteWriterProgram, WritesTheFileOrExitsWithOne) {
    testsupport::TempDir dir;
    const auto source = dir.write("demo.json", kSource);
    const auto out = dir.path() / "demo.spr";
    EXPECT_EQ(run(source.string() + " " + out.string()), 0);
    EXPECT_TRUE(std::filesystem::exists(out));
    const auto bad = dir.write("bad.json", "{\"magic\": \"SPA9\"}");
    EXPECT_EQ(run(bad.string() + " " + (dir.path() / "bad.spr").string()), 1);
    EXPECT_EQ(run((dir.path() / "missing.json").string() + " x.spr"), 1);
    EXPECT_EQ(run(""), 1);
}

} // namespace

} // namespace sprc_test
