// Material extension texts: record defaults, every keyword with its values and errors, lookup by material
// and texture name, the companion file beside a mesh and sibling paths.
#include "graphics/text/XFileExtend.h"

#include "platform/win32/paths.h"
#include "qlib/File.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace XFileExtend_test {

namespace {

struct Parsed {
    bool ok;
    CXFileExtend reader;
};

Parsed Read(const std::string& text) {
    Parsed p{false, {}};
    p.ok = p.reader.Parse(text.data(), text.size());
    return p;
}

TEST(XFileExtendTest, AnEmptyTextGivesNoRecordsAndEveryMaterialTheDefault) {
    Parsed p = Read("  // nothing here\n");
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.reader.records.empty());
    const SXFileMaterialExtend& d = FindMaterialExtend(&p.reader, "stone", u"mesh\\map\\stone.png");
    EXPECT_EQ(d.keyKind, SXFileMaterialExtend::kDefault);
    EXPECT_EQ(d.blend, 1);
    EXPECT_EQ(d.layer, 0);
    EXPECT_EQ(d.flags, 0x3001u);
    EXPECT_EQ(d.zEnable, SCommonMaterialExtend::kUnset);
    EXPECT_EQ(d.zWrite, SCommonMaterialExtend::kUnset);
    EXPECT_EQ(d.cull, SCommonMaterialExtend::kUnset);
    EXPECT_FLOAT_EQ(d.transFirst, 4.0f);
    EXPECT_FLOAT_EQ(d.transMinAlpha, 0.4f);
    EXPECT_FLOAT_EQ(d.waterValues[0], 0.06f);
    EXPECT_EQ(d.bumpValue, 255);
}

// One keyword line after "@material m": the flags, a value to check and whether the text parses.
TEST(XFileExtendTest, MaterialKeywordsSetTheirValues) {
    struct Case {
        const char* body;
        bool ok;
        uint32_t flags;
        std::function<void(const SXFileMaterialExtend&)> check;
    };
    const Case cases[] = {
        {"@blend add", true, 0x3001, [](auto& r) { EXPECT_EQ(r.blend, 13); }},
        {"@BLEND Alpha0", true, 0x3001, [](auto& r) { EXPECT_EQ(r.blend, 8); }},
        {"@blend wrong", false, 0x3001, [](auto& r) { EXPECT_EQ(r.blend, 1); }},
        {"@layer 15", true, 0x3001, [](auto& r) { EXPECT_EQ(r.layer, 15); }},
        {"@layer 16", false, 0x3001, [](auto& r) { EXPECT_EQ(r.layer, 0); }},
        {"@layer -1", false, 0x3001, [](auto& r) { EXPECT_EQ(r.layer, 0); }},
        {"@zenable usew @zwrite only @cull ccw_cw", true, 0x3001,
         [](auto& r) {
             EXPECT_EQ(r.zEnable, 2);
             EXPECT_EQ(r.zWrite, 2);
             EXPECT_EQ(r.cull, 13);
         }},
        {"@cull none", true, 0x3001, [](auto& r) { EXPECT_EQ(r.cull, 1); }},
        {"@zbias 20", true, 0x3001, [](auto& r) { EXPECT_FLOAT_EQ(r.zBias, 16.0f); }},
        {"@zbias -3", true, 0x3001, [](auto& r) { EXPECT_FLOAT_EQ(r.zBias, 0.0f); }},
        {"@poket @clip", true, 0x3006, nullptr},
        {"@trans", true, 0x3008,
         [](auto& r) {
             EXPECT_FLOAT_EQ(r.transFirst, 4.0f);
             EXPECT_FLOAT_EQ(r.transMinAlpha, 0.4f);
             EXPECT_EQ(r.transThird, 0);
         }},
        {"@trans 2.5 51 7", true, 0x3008,
         [](auto& r) {
             EXPECT_FLOAT_EQ(r.transFirst, 2.5f);
             EXPECT_FLOAT_EQ(r.transMinAlpha, 0.2f);
             EXPECT_EQ(r.transThird, 7);
         }},
        {"@trans 2 x", false, 0x3008, [](auto& r) { EXPECT_FLOAT_EQ(r.transFirst, 2.0f); }},
        {"@water 0.1 0", true, 0x3011,
         [](auto& r) {
             EXPECT_FLOAT_EQ(r.waterValues[0], 0.1f);
             EXPECT_FLOAT_EQ(r.waterValues[1], 0.0f);
         }},
        {"@water", true, 0x4003011,
         [](auto& r) {
             EXPECT_FLOAT_EQ(r.waterValues[0], 0.06f);
             EXPECT_FLOAT_EQ(r.waterValues[1], 0.02f);
         }},
        {"@water 0.1 0 @water 0.2 0.5", true, 0x4003011, nullptr},
        {"@reflect @reflect_caster 0", true, 0x3421, nullptr},
        {"@reflect_caster 3", true, 0x3201, nullptr},
        {"@bump @blend add", false, 0x3081, nullptr},
        {"@bumpmap b.png 40", true, 0x3081,
         [](auto& r) {
             EXPECT_EQ(r.bumpName, u"b.png");
             EXPECT_EQ(r.bumpValue, 40);
         }},
        {"@normalmap n.png 0.5", true, 0x3101,
         [](auto& r) {
             EXPECT_EQ(r.normalMapName, u"n.png");
             EXPECT_FLOAT_EQ(r.normalMapValue, 0.5f);
         }},
        {"@cubemap", false, 0x3801, nullptr},
        {"@multi second.png 4 2", true, 0x3041,
         [](auto& r) {
             EXPECT_EQ(r.multiName, u"second.png");
             EXPECT_FLOAT_EQ(r.multiValues[0], 4.0f);
             EXPECT_FLOAT_EQ(r.multiValues[1], 2.0f);
         }},
        {"@scroll 2 0.5", true, 0x3001,
         [](auto& r) {
             EXPECT_EQ(r.scrollKind, 2);
             EXPECT_FLOAT_EQ(r.scrollValues[0], 0.5f);
             EXPECT_FLOAT_EQ(r.scrollValues[1], 0.0f);
         }},
        {"@scroll 3", false, 0x3001, nullptr},
        {"@anime 4 0.25", true, 0x3001,
         [](auto& r) {
             EXPECT_EQ(r.animeFrames.size(), 4u);
             EXPECT_FLOAT_EQ(r.animeInterval, 0.25f);
         }},
        {"@anime -1 0.25", false, 0x3001, [](auto& r) { EXPECT_TRUE(r.animeFrames.empty()); }},
        {"@anime 257 0.25", false, 0x3001, [](auto& r) { EXPECT_TRUE(r.animeFrames.empty()); }},
        {"@caster 0 @receiver 0", true, 0x0001, nullptr},
        {"@trace 1 0 1", true, 0xA3001, nullptr},
        {"@trace 1 0", false, 0x3001, nullptr},
        {"@effect_only @normal_light @fog_disable @light_disable", true, 0x11F001, nullptr},
        {"copy", false, 0x3001, nullptr},
        {"@bg_color 1 2 3", false, 0x3001, nullptr},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log;
        Parsed p = Read(std::string("@material m ") + c.body);
        EXPECT_EQ(p.ok, c.ok) << c.body;
        ASSERT_EQ(p.reader.records.size(), 1u) << c.body;
        const SXFileMaterialExtend& r = p.reader.records[0];
        EXPECT_EQ(r.flags, c.flags) << c.body;
        if (c.check)
            c.check(r);
        EXPECT_EQ(log.contains("CXFileExtend: error: "), !c.ok) << c.body;
    }
}

TEST(XFileExtendTest, ErrorsNameTheTokenOrNull) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"@texture", "CXFileExtend: error: file(*): line(1): 名前の指定がありません。"},
        {"@blend add", "line(1): 拡張データの記述が間違ってます。@blend"},
        {"@material m\n@layer", "line(2): レイヤーの指定が間違ってます。null"},
        {"@material m\n@anime 2 x", "line(2): アニメーションの指定が間違ってます。x"},
        {"@material m @multi", "マルチレイヤ－の指定が間違ってます。null"},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        Parsed p = Read(c.text);
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_TRUE(log.contains(c.message)) << c.text << " -> " << log.text();
    }
    Parsed p = Read("@texture");
    ASSERT_EQ(p.reader.records.size(), 1u);
    EXPECT_EQ(p.reader.records[0].name, "");
}

TEST(XFileExtendTest, RecordsAreFoundByMaterialNameFirstThenByTextureFile) {
    Parsed p = Read("@texture Stone.PNG @blend add\n"
                    "@material Rock @layer 3\n"
                    "@material rock @layer 4\n"
                    "@texture water.png @water\n");
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.reader.records.size(), 4u);
    EXPECT_EQ(FindMaterialExtend(&p.reader, "ROCK", u"mesh\\stone.png").layer, 3)
        << "first record, name first";
    EXPECT_EQ(FindMaterialExtend(&p.reader, "other", u"mesh\\map\\stone.png").blend, 13);
    EXPECT_EQ(FindMaterialExtend(&p.reader, nullptr, u"water.png").flags & 0x10, 0x10u);
    EXPECT_EQ(FindMaterialExtend(&p.reader, "other", nullptr).keyKind, SXFileMaterialExtend::kDefault);
    EXPECT_EQ(FindMaterialExtend(nullptr, "rock", u"stone.png").keyKind, SXFileMaterialExtend::kDefault);
    EXPECT_EQ(p.reader.Find(SXFileMaterialExtend::kTexture, "rock"), nullptr) << "key kinds are kept apart";
}

TEST(XFileExtendTest, RecordsBeforeAnErrorStay) {
    Parsed p = Read("@material a @layer 2 @material b @blend add @layer 99 @material c");
    EXPECT_FALSE(p.ok);
    ASSERT_EQ(p.reader.records.size(), 2u);
    EXPECT_EQ(p.reader.records[1].blend, 13);
    EXPECT_EQ(p.reader.records[1].layer, 0);
}

TEST(XFileExtendTest, SiblingPathsStayInTheBaseFolder) {
    WCHAR out[64];
    EXPECT_EQ(std::u16string(MakeSiblingPath(out, 64, u"mesh\\map\\sea1.png", u"bump.png")),
              u"mesh\\map\\bump.png");
    EXPECT_EQ(std::u16string(MakeSiblingPath(out, 64, u"mesh\\map\\sea1.png", u"..\\..\\x.png")),
              u"mesh\\map\\x.png");
    EXPECT_EQ(MakeSiblingPath(out, 64, u"mesh\\map\\sea1.png", u".."), nullptr);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(MakeSiblingPath(out, 64, u"mesh\\map\\sea1.png", u""), nullptr);
    EXPECT_EQ(std::u16string(MakeSiblingPath(out, 64, u"a.png", u"100%d.png")), u"100%d.png");
    EXPECT_EQ(MakeSiblingPath(out, 8, u"mesh\\map\\a.png", u"b.png"), nullptr) << "too long for the buffer";
}

TEST(XFileExtendTest, TheCompanionTextIsReadBesideTheMesh) {
    testsupport::TempDir dir;
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    const std::u16string root = GamePathFromHostPath(dir.path().string()) + u"\\";
    dir.write("mesh/map/field.txt", "@texture ground.png @layer 2\n@material broken @layer 77\n");
    dir.write("mesh/map/none.x", "");
    {
        testsupport::LogCapture log;
        std::unique_ptr<CXFileExtend> x = CreateXFileExtend((root + u"mesh\\map\\field.x").c_str());
        ASSERT_TRUE(x);
        ASSERT_EQ(x->records.size(), 2u) << "kept though the text has an error";
        EXPECT_EQ(x->records[0].layer, 2);
        EXPECT_TRUE(log.contains("file(")) << log.text();
        EXPECT_TRUE(log.contains("field.txt): line(2)")) << log.text();
    }
    EXPECT_EQ(CreateXFileExtend((root + u"mesh\\map\\none.x").c_str()), nullptr);
    unsetenv("VELMORRA_PROGRAM_DIR");
}

} // namespace

} // namespace XFileExtend_test
