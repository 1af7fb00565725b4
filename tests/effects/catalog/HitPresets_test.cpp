// Hit presets and element colour sets: the six lookups by element type (words read as floats and
// truncated), the sets the factory's rows read, the five presets, the element flash of id 292, the cross
// flash and its curve.
#include "effects/catalog/CatalogSpawners.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace HitPresets_test {

namespace {

using namespace catalogtest;

TEST(ElementColours, TheSixLookupsByType) {
    const struct {
        float word; // the request word, read as a float and truncated
        uint32_t spark, shine, shineFade, flashCore, hitGlow, faintGlow, faintRing;
    } cases[] = {
        {0, 0xC8C86432, 0xC86432, 0x00C85032, 0x8C6464C8, 0xDCC85032, 0xDCC85032, 0x506464C8},
        {1, 0xC8C85032, 0xC85032, 0x00C83232, 0xB4C83232, 0xDCC85032, 0xDCC85032, 0x78C83232},
        {2, 0xC86464C8, 0x6464C8, 0x003232C8, 0xB43232C8, 0xC86464C8, 0xC86464C8, 0x783232C8},
        {3, 0xC832C832, 0x32C832, 0x00145014, 0x7864F064, 0xC832C832, 0xC832C832, 0x5A64F064},
        {4, 0xC8969632, 0x969632, 0x00969632, 0x64969632, 0xC8C86432, 0xC8C86432, 0x5A969632},
        {5, 0xC8643296, 0xC86496, 0x0028143C, 0xA0643296, 0xDCC86496, 0xDCC86496, 0x6E643296},
        {6, 0xC8C86432, 0xC86432, 0x00C86432, 0x6EC86432, 0x8C502814, 0xDC502814, 0x64C86432},
        {7, 0xC8C86432, 0xC86432, 0x00C85032, 0x8C6464C8, 0xDCC85032, 0xDCC85032, 0x506464C8},
        {6.9f, 0xC8C86432, 0xC86432, 0x00C86432, 0x6EC86432, 0x8C502814, 0xDC502814, 0x64C86432},
        {0.5f, 0xC8C86432, 0xC86432, 0x00C85032, 0x8C6464C8, 0xDCC85032, 0xDCC85032, 0x506464C8},
        {NAN, 0xC8C86432, 0xC86432, 0x00C85032, 0x8C6464C8, 0xDCC85032, 0xDCC85032, 0x506464C8},
    };
    CatalogEffects& catalog = TheEffectCatalog();
    for (const auto& c : cases) {
        SEffectRequest q;
        q.SetValue(c.word);
        const int32_t type = catalogkit::WordAsInt(q.value);
        EXPECT_EQ(GetElementSparkColour(type), c.spark) << c.word;
        EXPECT_EQ(GetElementShineColour(type), c.shine) << c.word;
        EXPECT_EQ(GetElementShineFadeColour(type), c.shineFade) << c.word;
        uint32_t core = 0, glow = 0, faintGlow = 0, faintRing = 0;
        GetElementFlashColours(type, &core, nullptr, nullptr, nullptr);
        GetElementHitColours(type, nullptr, nullptr, &glow, nullptr);
        GetElementHitColoursFaint(type, nullptr, &faintRing, &faintGlow, nullptr);
        EXPECT_EQ(core, c.flashCore) << c.word;
        EXPECT_EQ(glow, c.hitGlow) << c.word;
        EXPECT_EQ(faintGlow, c.faintGlow) << c.word;
        EXPECT_EQ(faintRing, c.faintRing) << c.word;
        // What the factory's rows ask for under their lookup names.
        EXPECT_EQ(catalog.LookUpColour(CatalogOp::GetHitColor, type), c.spark);
        EXPECT_EQ(catalog.LookUpColour(CatalogOp::GetHitGlowColor, type), c.shine);
        EXPECT_EQ(catalog.LookUpColour(CatalogOp::GetHitShadeColor, type), c.shineFade);
        EXPECT_EQ(catalog.LookUpColours(CatalogOp::GetHitColorSet, type)[0], c.flashCore);
        EXPECT_EQ(catalog.LookUpColours(CatalogOp::GetHitColorSet2, type)[2], c.hitGlow);
        EXPECT_EQ(catalog.LookUpColours(CatalogOp::GetHitColorSet3, type)[1], c.faintRing);
    }
}

TEST(ElementColours, SetsFillEveryPointerGivenAndSkipNull) {
    uint32_t a = 1, b = 2, c = 3, d = 4;
    GetElementFlashColours(2, &a, &b, &c, &d);
    EXPECT_EQ(a, 0xB43232C8u);
    EXPECT_EQ(b, 0xFF3232C8u);
    EXPECT_EQ(c, 0xA06464C8u);
    EXPECT_EQ(d, 0xF03232C8u);
    GetElementHitColours(5, nullptr, nullptr, nullptr, nullptr);
    GetElementHitColours(5, &a, nullptr, nullptr, &d);
    EXPECT_EQ(a, 0xA0643296u);
    EXPECT_EQ(d, 0xF0643296u);
}

TEST(ElementColours, CrossCurveShrinksOverTheFirstThirtyPercent) {
    EXPECT_FLOAT_EQ(EaseRoot4First30(0), 0);
    EXPECT_NEAR(EaseRoot4First30(0.15), 0.8409f, 1e-4f);
    EXPECT_FLOAT_EQ(EaseRoot4First30(0.3), 1);
    EXPECT_FLOAT_EQ(EaseRoot4First30(0.9), 1);
}

TEST_F(CatalogTest, PresetsDifferInColoursStretchStarAndFan) {
    const struct {
        const char* name;
        void (*spawn)(const D3DXVECTOR3&, float, float);
        const char* outline;
        D3DCOLOR core;
        float stretch;
    } cases[] = {
        {"orange small", &SpawnOrangeHitSmall, "ball_03 ball_02 x2 hit1 hit2 x2 ball_03 x8", 0xA0C85032,
         1.2f},
        {"crimson", &SpawnCrimsonHit, "ball_03 ball_02 x2 hit1 ball_03 x6 hit2 x12", 0x78DC4669, 2.0f},
        {"blue small", &SpawnBlueHitSmall, "ball_03 ball_02 x2 hit1 hit2 x2 ball_03 x4", 0x8C5A5AE6, 1.0f},
        {"standard", &SpawnStandardHit, "ball_03 ball_02 x2 hit1 hit2 x2 ball_03 x8 hit2 x12", 0x8C5A5AE6,
         1.0f},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        c.spawn(D3DXVECTOR3(0, 0, 10), 2, 0.25f);
        const std::vector<CBillboard*> pieces = Pieces();
        ASSERT_EQ(Outline(pieces), c.outline) << c.name;
        EXPECT_EQ(pieces[0]->initial.color, c.core) << c.name;
        EXPECT_FLOAT_EQ(pieces[0]->initial.size.x, 0.6f * c.stretch) << c.name;
        EXPECT_EQ(pieces[0]->initial.rotation, 0.25f) << c.name;
        for (CBillboard* b : pieces)
            EXPECT_LE(b->time, 0.0) << c.name << ": starts at once";
    }
    CEffect::ClearAll();
    SpawnOrangeHit(D3DXVECTOR3(0, 0, 10), 2, 0, 0.3);
    const std::vector<CBillboard*> delayed = Pieces();
    ASSERT_EQ(Outline(delayed), "ball_03 ball_02 x2 hit1 hit2 x2 ball_03 x8 hit2 x12");
    for (CBillboard* b : delayed)
        EXPECT_LE(b->time, -0.3) << "every piece waits for the delay";
}

TEST_F(CatalogTest, ElementFlashReadsItsAngleInDegreesAndItsTypeFromTheThirdWord) {
    SEffectRequest q = Request(292, 2);
    q.SetValue(-90.0f); // -90 + 360 = 270, mirrored: 90 degrees
    q.SetValue2(2.0f);  // blue
    q.direction.x = -1; // the other way
    effecttest::SoundRecorder sounds;
    CreateEffect(q);
    const std::vector<CBillboard*> pieces = Pieces();
    ASSERT_EQ(Outline(pieces), "ball_03 ball_02 x2 hit1 hit2 x2 ball_03 x8");
    EXPECT_EQ(pieces[0]->initial.color, 0xB43232C8u);
    EXPECT_FLOAT_EQ(pieces[0]->initial.rotation, 1.5707963f);
    EXPECT_FLOAT_EQ(pieces[0]->initial.size.x, 0.3f * 2 * 1.2f);
    EXPECT_EQ(pieces[1]->initial.color, 0xFF3232C8u);
    EXPECT_EQ(pieces[6]->initial.color, 0xA06464C8u) << "streak colour";
    EXPECT_EQ(sounds.Heard(), "sb020");
}

TEST_F(CatalogTest, CrossFlashShrinksThreeCrossesOntoThePoint) {
    effecttest::SoundRecorder sounds;
    BuildCrossFlash(D3DXVECTOR3(0, 0, 10), 2);
    const std::vector<CBillboard*> crosses = Pieces();
    ASSERT_EQ(Outline(crosses), "cross_01 x3");
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(crosses[i]->initial.size.x, 12);
        EXPECT_FLOAT_EQ(crosses[i]->sizeTrack.a.x, 2);
        EXPECT_EQ(crosses[i]->sizeTrack.ease.curve, &EaseRoot4First30);
        EXPECT_EQ(crosses[i]->initial.color, 0x78C85032u);
        EXPECT_EQ(crosses[i]->duration, 1.2);
        EXPECT_DOUBLE_EQ(crosses[i]->time, -0.1 * (double)i);
    }
    EXPECT_EQ(sounds.Heard(), "ef014@90 ef044 ef109b ef044+0.1 ef044+0.2");
}

} // namespace

} // namespace HitPresets_test
