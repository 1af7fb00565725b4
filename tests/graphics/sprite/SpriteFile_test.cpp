// Sprite files written by sprc and read back: the compiled command streams word by word, the versions and
// their sections, the checks against damaged files, and the cache that shares one file's data.
#include "graphics/sprite/ISprite.h"
#include "graphics/sprite/SpriteFile.h"

#include "platform/win32/byteorder.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <cstring>

namespace SpriteFile_test {

namespace {

using sprctool::Animation;
using sprctool::Cell;
using spritetest::SpriteBytes;

// Compiles the animations of a source without textures; sounds load into the next slot when `soundsLoad`.
struct Compiled {
    bool ok = false;
    std::string error;
    SpriteData* data = nullptr;
    std::vector<uint16_t> Stream(size_t i) const {
        // The words between the name and the closing 0xFFFF, counted by the block's length.
        const SpriteAnimation& a = data->animations[i];
        const uint16_t* end = a.block + a.block[0] / 2 - 1;
        EXPECT_EQ(*end, kSpriteEnd);
        return std::vector<uint16_t>(a.Commands(), end);
    }
    ~Compiled() {
        if (data)
            data->Destroy();
    }
};

std::unique_ptr<Compiled> Compile(const std::string& magic, std::vector<Animation> animations,
                                  bool soundsLoad = false, int preloadedSounds = 0) {
    auto c = std::make_unique<Compiled>();
    const std::vector<uint8_t> bytes = SpriteBytes(spritetest::Source(magic, {}, std::move(animations), ""));
    SpriteFileImage image;
    EXPECT_TRUE(ReadSpriteFile(bytes.data(), bytes.size(), &image, &c->error)) << c->error;
    c->data = SpriteData::Create();
    c->data->soundCount = preloadedSounds;
    static DSSound* const fakeSound = reinterpret_cast<DSSound*>(0x1000);
    SpriteSoundLoader loader = [soundsLoad](SpriteData& data, const std::string&) -> int {
        if (!soundsLoad)
            return -1;
        data.sounds[data.soundCount] = fakeSound;
        return data.soundCount;
    };
    c->ok = CompileSpriteAnimations(image, bytes.data(), c->data, loader, &c->error);
    // The fake sound pointers must not be released.
    for (auto& s : c->data->sounds)
        s = nullptr;
    return c;
}

using Words = std::vector<uint16_t>;

struct CompileCase {
    const char* text;
    Words stream;
    uint32_t frames, totalMs;
};

TEST(SpriteCompiler, AnimationTextsCompileToTheirStreams) {
    const CompileCase cases[] = {
        {"p1-4,8", {0xFFFD, 1, 2, 3, 4, 8, 0xFF01}, 5, 100},
        {"s50 p1-4,8", {0xFFFE, 50, 0xFFFD, 1, 2, 3, 4, 8, 0xFF01}, 5, 250},
        {"s100 p1-3", {0xFFFE, 100, 0xFFFD, 1, 2, 3, 0xFF01}, 3, 300},
        {"p1a(hit)2", {0xFFFD, 1, 0xFF03, 0, 2, 0xFF01}, 2, 40}, // no sound made: no sound word
        {"P1 Z 2", {0xFFFD, 1, 0xFF03, 25, 2, 0xFF01}, 2, 40},
        {"p1 n", {}, 1, 20},
        {"p5-3", {0xFFFD, 5, 0xFF01}, 1, 20},
        {"p2.7", {0xFFFD, 2, 0xFF01}, 1, 20},
        {"s70000 p1", {0xFFFE, 4464, 0xFFFD, 1, 0xFF01}, 1, 4464},
        {"m-1.5,2", {0xFFFC, 0xFFFF, 2}, 0, 0},
        {"p1\t7", {}, 1, 20}, // a digit at the top level spoils the stream
    };
    for (const CompileCase& c : cases) {
        auto compiled = Compile("SPA4", {{"anim", c.text}});
        ASSERT_TRUE(compiled->ok) << c.text << ": " << compiled->error;
        EXPECT_EQ(compiled->Stream(0), c.stream) << c.text;
        EXPECT_EQ(compiled->data->animations[0].frameCount, c.frames) << c.text;
        EXPECT_EQ(compiled->data->animations[0].totalMs, c.totalMs) << c.text;
    }
}

TEST(SpriteCompiler, ExtendedMovesAreThreeFloatsAtWordPositions) {
    auto compiled = Compile("SPX4", {{"a", "m-1.5,2"}});
    ASSERT_TRUE(compiled->ok);
    const Words s = compiled->Stream(0);
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s[0], 0xFFFC);
    const float expected[3] = {-1.5f, 2.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        uint8_t b[4];
        put_le_u16(b, s[1 + 2 * i]);
        put_le_u16(b + 2, s[2 + 2 * i]);
        EXPECT_EQ(le_f32(b), expected[i]);
    }
}

TEST(SpriteCompiler, SoundsAreWordsWhileSlotsRemain) {
    auto compiled = Compile("SPA4", {{"a", "p1a(hit)2"}}, true);
    ASSERT_TRUE(compiled->ok);
    EXPECT_EQ(compiled->Stream(0), (Words{0xFFFD, 1, 0xFF03, 0, 0xFF04, 0, 2, 0xFF01}));
    EXPECT_EQ(compiled->data->soundCount, 1);
    // With 64 sounds the 65th name emits nothing, and the animation still compiles.
    auto full = Compile("SPA4", {{"a", "p1(last)2"}}, true, 64);
    ASSERT_TRUE(full->ok);
    EXPECT_EQ(full->Stream(0), (Words{0xFFFD, 1, 2, 0xFF01}));
}

TEST(SpriteCompiler, BlocksHoldLengthNameAndEnd) {
    auto compiled = Compile("SPA4", {{"walk", "p1"}, {"run", "p2"}, {"WALK", "p3"}});
    ASSERT_TRUE(compiled->ok);
    const SpriteData& d = *compiled->data;
    // "walk": length word, 3 name words (4 bytes + terminator + pad), p1 (3 words), end.
    EXPECT_EQ(d.animations[0].block[0], 16);
    EXPECT_STREQ(d.animations[0].name, "walk");
    EXPECT_EQ(d.animations[1].block, d.animations[0].block + 8);
    EXPECT_STREQ(d.animations[1].name, "run");
    EXPECT_EQ(d.commands.size(), 8u + 7u + 8u);
    // Two names that differ in case: the first keeps the name.
    EXPECT_EQ(d.nameIndex.at("WALK"), 0);
}

TEST(SpriteCompiler, StreamsBeyondTheirLimitsAreRefused) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"p0-40000", "65,536 bytes"},
        {"p65300", "command word"},
        {"p1(never closed", "63 characters"},
        {"p1(0123456789012345678901234567890123456789012345678901234567890123)", "63 characters"},
    };
    for (const auto& c : cases) {
        auto compiled = Compile("SPA4", {{"a", c.text}});
        EXPECT_FALSE(compiled->ok) << c.text;
        EXPECT_NE(compiled->error.find(c.reason), std::string::npos) << c.text << ": " << compiled->error;
    }
    auto longest =
        Compile("SPA4", {{"a", "p1(012345678901234567890123456789012345678901234567890123456789012)"}});
    EXPECT_TRUE(longest->ok) << "63 characters are allowed";
}

// ---- File images ----

TEST(SpriteFileImage, VersionsCarryTheirSections) {
    sprctool::SpriteSource v3 = spritetest::Source("SPA3", {{0, 1, 0, 0, 8, 8, 0, 0}}, {{"a", "p1"}});
    v3.points = {{0x00010002}, {}};
    std::vector<uint8_t> bytes = SpriteBytes(v3);
    SpriteFileImage image;
    std::string error;
    ASSERT_TRUE(ReadSpriteFile(bytes.data(), bytes.size(), &image, &error)) << error;
    EXPECT_FALSE(image.extended);
    ASSERT_EQ(image.pointLists.size(), 2u);
    EXPECT_EQ(image.pointLists[0], std::vector<uint32_t>{0x00010002});
    EXPECT_TRUE(image.pointLists[1].empty());
    // A version-3 list that starts with the end value is empty even when a value follows it.
    const size_t lists = 12 + 256;
    put_le_u32(bytes.data() + lists, 0x7FFF7FFF);
    ASSERT_TRUE(ReadSpriteFile(bytes.data(), bytes.size(), &image, &error));
    EXPECT_TRUE(image.pointLists[0].empty());

    // Version 5: directory, counted lists and transforms; stray entries change nothing.
    sprctool::SpriteSource v5 = spritetest::Source(
        "SPX5", {{0, 1, 0, 0, 8, 8, 0, 0}, {0, 1, 8, 0, 8, 8, 0, 0}, {0, 2, 0, 8, 8, 8, 0, 0}},
        {{"a", "p1"}});
    v5.points = {{1, 2, 3}};
    v5.transforms = {{1, 1, {0, 0, 0.5f}, {2, 3, 1}}, // part 1 of frame 1: the second cell
                     {1, 2, {1, 1, 1}, {9, 9, 9}},    // runs onto frame 2's cell: ignored
                     {7, 0, {1, 1, 1}, {9, 9, 9}}};   // no such frame: ignored
    bytes = SpriteBytes(v5);
    ASSERT_TRUE(ReadSpriteFile(bytes.data(), bytes.size(), &image, &error)) << error;
    EXPECT_TRUE(image.extended);
    EXPECT_EQ(image.pointLists[0], (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(image.cells[1].angle[2], 0.5f);
    EXPECT_EQ(image.cells[1].scale[0], 2.0f);
    EXPECT_EQ(image.cells[1].scale[1], 3.0f);
    EXPECT_FALSE(image.cells[0].HasAngles());
    EXPECT_FALSE(image.cells[2].HasAngles());
    EXPECT_EQ(image.cells[2].scale[0], 1.0f);
    EXPECT_EQ(image.cells[2].right, 8);
    EXPECT_EQ(image.cells[2].bottom, 16);
}

TEST(SpriteFileImage, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good =
        SpriteBytes(spritetest::Source("SPA5", {{0, 1, 0, 0, 8, 8, 0, 0}}, {{"walk", "s100 p1"}}));
    SpriteFileImage image;
    std::string error;
    ASSERT_TRUE(ReadSpriteFile(good.data(), good.size(), &image, &error));
    const size_t animations = le_u32(good.data() + 32);
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const Damage damages[] = {
        {"SPX2", [](auto& b) { std::memcpy(b.data(), "SPX2", 4); }},
        {"SPA0", [](auto& b) { std::memcpy(b.data(), "SPA0", 4); }},
        {"negative cells", [](auto& b) { put_le_u16(b.data() + 6, 0xFFFF); }},
        {"257 textures", [](auto& b) { put_le_u16(b.data() + 4, 257); }},
        {"texture table offset", [](auto& b) { put_le_u32(b.data() + 16, 0xFFFFFFF0); }},
        {"cell table offset", [&](auto& b) { put_le_u32(b.data() + 24, (uint32_t)b.size() - 4); }},
        {"transform offset", [&](auto& b) { put_le_u32(b.data() + 28, (uint32_t)b.size() - 2); }},
        {"animation text", [&](auto& b) { put_le_u16(b.data() + animations + 34, 0xFFFF); }},
        {"texture name end", [](auto& b) { std::memset(b.data() + 36, 'a', 252); }},
        {"animation name end", [&](auto& b) { std::memset(b.data() + animations, 'w', 32); }},
        {"absolute texture", [](auto& b) { std::memcpy(b.data() + 36, "\\etc\\x.png", 11); }},
        {"climbing texture", [](auto& b) { std::memcpy(b.data() + 36, "..\\x.png", 9); }},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        EXPECT_FALSE(ReadSpriteFile(bytes.data(), bytes.size(), &image, &error)) << d.what;
    }
    // Every truncation is refused.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(ReadSpriteFile(good.data(), n, &image, &error)) << "cut at " << n;
}

// ---- Loading through the cache ----

class SpriteLoadTest : public ::testing::Test {
  protected:
    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
};

TEST_F(SpriteLoadTest, NamesDifferingInCaseShareOneData) {
    // Textures load on the headless device (SpriteDraw_gl_test); this file has none.
    folder.Write("sprite/pelo.spr", SpriteBytes(spritetest::Source("SPA4", {{0, 1, 0, 0, 8, 8, 0, 0}},
                                                                   {{"Walk", "p1"}, {"WALK", "p1-2"}}, "")));
    ISprite* a = ISprite::Create(u"pelo", 1);
    ASSERT_NE(a, nullptr) << log.text();
    ISprite* b = ISprite::Create(u"PELO", 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->data, b->data);
    EXPECT_EQ(a->data->refCount, 2);
    EXPECT_EQ(SpriteData::CacheSize(), 1u);
    EXPECT_EQ(a->FindAnimation("walk"), 0);
    EXPECT_EQ(a->FindAnimation("WALKING", 4), 0);
    EXPECT_EQ(a->FindAnimation("run"), -1);
    EXPECT_EQ(a->GetAnimation("WALK")->frameCount, 1u);
    EXPECT_EQ(a->scaleX, 1.0f);
    EXPECT_EQ(a->color, 0xFFFFFFFFu);
    EXPECT_EQ(a->filter, 1);
    EXPECT_EQ(b->id, a->id + 1);
    ISprite* copy = ISprite::CopyFrom(a);
    EXPECT_EQ(copy->data, a->data);
    EXPECT_EQ(a->data->refCount, 3);
    EXPECT_NE(copy->id, a->id);
    delete copy;
    delete a;
    EXPECT_EQ(SpriteData::CacheSize(), 1u);
    delete b;
    EXPECT_EQ(SpriteData::CacheSize(), 0u);
    EXPECT_TRUE(ISprite::Registry().empty());
}

TEST_F(SpriteLoadTest, FailedLoadsLeaveNothingBehind) {
    // Missing file, bad magic, missing texture.
    folder.Write("sprite/bad.spr", std::string("SPX2") + std::string(40, '\0'));
    folder.Write("sprite/lost.spr", SpriteBytes(spritetest::Source("SPA2", {}, {}, "absent.png")));
    for (const char16_t* name : {u"missing", u"bad", u"lost"}) {
        EXPECT_EQ(ISprite::Create(name, 1), nullptr);
        EXPECT_EQ(SpriteData::CacheSize(), 0u);
        EXPECT_TRUE(ISprite::Registry().empty());
    }
    EXPECT_TRUE(log.contains("LoadSpriteFile")) << log.text();
}

} // namespace

} // namespace SpriteFile_test
