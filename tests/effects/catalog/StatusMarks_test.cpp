// Status marks, the magic square and the skill aura: their phases and ends, their stop requests, and what
// the status-mark and magic-square ids make.
#include "effects/EffectModel.h"
#include "effects/catalog/StatusMarks.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace StatusMarks_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, StatusMarkTurnsFromSmokeToBubblesAndEnds) {
    effecttest::SoundRecorder sounds;
    new efEffect::CBatStatus(P, 0xA032C832, 0x7832C832, 5);
    EXPECT_EQ(sounds.Heard(), "ef072 ef098");
    Step(0);
    Step(0.1, 6);
    EXPECT_FALSE(PiecesOf("smoke_00").empty());
    EXPECT_TRUE(PiecesOf("bubble_00").empty()) << "smoke until 0.7 s";
    Step(0.1, 2);
    const std::vector<CBillboard*> bubbles = PiecesOf("bubble_00");
    ASSERT_FALSE(bubbles.empty());
    for (CBillboard* b : bubbles) {
        auto* sprite = static_cast<CBBSprite*>(b);
        EXPECT_EQ(sprite->layer, 5);
        EXPECT_EQ(sprite->sheet.frameCount, 4);
        EXPECT_GT(sprite->positionTrack.a.y, sprite->initial.position.y + 1.5f - 1e-4f) << "rises";
    }
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 1);
    Step(0.1, 4); // 1.2 s
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 0);
}

TEST_F(CatalogTest, StatusMarkWithoutHeightMakesNoSmokeColumn) {
    BuildBatStatus(P, 0xA032C832, 0, 3, 0x7832C832, 5);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 1) << "the mark alone";
    CEffect::ClearAll();
    BuildBatStatus(P, 0xA032C832, 1, 3, 0x7832C832, 5);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 2) << "a smoke column too";
}

TEST_F(CatalogTest, StatusMarkIdsAskForThreeWavesOfRisingGlows) {
    WatchingCatalog watching({CatalogOp::SpawnRisingGlows});
    SetEffectCatalog(&watching);
    CreateEffect(Request(493, 3));
    EXPECT_EQ(watching.calls,
              (std::vector<std::string>{"SpawnRisingGlows((0, 0, 10), 0x7832C832, 1.8, 5, 0)",
                                        "SpawnRisingGlows((0, 0, 10), 0x7832C832, 1.8, 5, 0.3)",
                                        "SpawnRisingGlows((0, 0, 10), 0x7832C832, 1.8, 5, 0.6)"}));
    watching.calls.clear();
    CreateEffect(Request(500, 0));
    ASSERT_EQ(watching.calls.size(), 3u);
    EXPECT_EQ(watching.calls[0], "SpawnRisingGlows((0, 0, 10), 0xF0000000, 1.8, 5, 0)")
        << "size 0 counts as 3";
    watching.calls.clear();
    CreateEffect(Request(504, 3));
    EXPECT_EQ(watching.calls.size(), 6u);
    SetEffectCatalog(&TheEffectCatalog());
}

// Id 584 makes two marks, as id 9 makes its three glows: a black one whose bubbles darken on layer 2, then a
// purple one on layer 5, each with its three waves of glows.
TEST_F(CatalogTest, Id584MakesTheBlackMarkAndThePurpleOne) {
    CreateEffect(Request(584, 3));
    std::vector<efEffect::CBatStatus*> marks;
    for (CEffect* e : CEffectTable::Get().entries)
        if (auto* mark = dynamic_cast<efEffect::CBatStatus*>(e))
            marks.push_back(mark);
    ASSERT_EQ(marks.size(), 2u);
    const struct {
        D3DCOLOR smoke, bubble;
        int layer;
    } expected[] = {{0x78000000, 0x5A000000, 2}, {0x78643296, 0x5A643296, 5}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(marks[i]->smokeColour, expected[i].smoke) << i;
        EXPECT_EQ(marks[i]->bubbleColour, expected[i].bubble) << i;
        EXPECT_EQ(marks[i]->bubbleLayer, expected[i].layer) << i;
    }
    CEffect::ClearAll();
    WatchingCatalog watching({CatalogOp::SpawnRisingGlows});
    SetEffectCatalog(&watching);
    CreateEffect(Request(584, 3));
    EXPECT_EQ(watching.calls.size(), 6u);
    ASSERT_FALSE(watching.calls.empty());
    EXPECT_EQ(watching.calls.back(), "SpawnRisingGlows((0, 0, 10), 0x5A643296, 1.8, 5, 0.6)");
    SetEffectCatalog(&TheEffectCatalog());
}

TEST_F(CatalogTest, MagicSquareLaysSpinningRingsUntilItsDurationUnlessKept) {
    auto* square = new efEffect::CMagicSquare(P, 0x286464C8, -1.0f, 0, 1.0, 2);
    Step(0);
    Step(0.1, 5);
    const std::vector<CBillboard*> rings = PiecesOf("s_ring0");
    ASSERT_EQ(rings.size(), 5u);
    EXPECT_FLOAT_EQ(rings[1]->initial.rotation, -0.2f) << "time x spin";
    EXPECT_FLOAT_EQ(rings[1]->rotationTrack.a, -0.4f);
    EXPECT_FLOAT_EQ(rings[0]->initial.position.y, 0.3f);
    square->SetAlpha(255);
    Step(0.1, 10);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 1) << "kept past its duration";
    square->SetAlpha(0);
    Step(0.1);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 0);
}

TEST_F(CatalogTest, MagicSquareIdMakesBothSquares) {
    CreateEffect(Request(9, 2));
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 2);
    Step(0);
    Step(0.1);
    const std::vector<CBillboard*> rings = PiecesOf("s_ring0");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_FLOAT_EQ(rings[0]->initial.size.x, 2.6f);
    EXPECT_FLOAT_EQ(rings[1]->initial.size.x, 2);
}

TEST_F(CatalogTest, SkillEndsWithItsFourthWaveOrAfterItIsStopped) {
    auto* skill = new efEffect::CSkill(P, 0xC86464C8, 0, 1.0, 3, 12);
    Step(0);
    Step(0.1, 3);
    EXPECT_EQ(skill->waves, 3);
    EXPECT_EQ(PiecesOf("circle_18").size(), 3u);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 1);
    Step(0.1);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 0) << "ended with its fourth wave";
    EXPECT_FALSE(PiecesOf("effect06").empty()) << "streaks";

    CEffect::ClearAll();
    skill = new efEffect::CSkill(P, 0xC86464C8, 0, 1.0, 3, 12);
    Step(0);
    skill->SetAlpha(0);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 1);
    Step(0.01);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 0);
}

TEST_F(CatalogTest, SkillConesWidenAndFlatten) {
    new efEffect::CSkill(P, 0xC86464C8, 0, 1.0, 3, 12);
    Step(0);
    Step(0.1);
    CEffectModel* cone = nullptr;
    for (CEffect* e : CEffectTable::Get().entries)
        if (auto* m = dynamic_cast<CEffectModel*>(e))
            cone = m;
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->initial.scale, D3DXVECTOR3(2.1f, 12, 2.1f));
    EXPECT_EQ(cone->scaleTrack.a, D3DXVECTOR3(3, 0, 3));
    EXPECT_EQ(cone->model.segments, 12u);
    EXPECT_EQ(cone->alphaTrack.ease.curve, &EaseSquare);
    EXPECT_EQ(cone->initial.topColor, 0x646464C8u);
    EXPECT_DOUBLE_EQ(cone->duration, 0.3);
}

} // namespace

} // namespace StatusMarks_test
