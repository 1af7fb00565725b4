// The upward blow (sparks, rainbow, height scale), the combo burst (its ring, cones and end), dust puffs,
// dust smoke and the shikigami's flight curve.
#include "effects/EffectModel.h"
#include "effects/catalog/ComboBurst.h"
#include "effects/catalog/DustPuffs.h"
#include "effects/catalog/UpwardBlow.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace BurstsAndDust_test {

namespace {

using namespace catalogtest;
using efEffect::CCombo;
using efEffect::CUpper;

const D3DXVECTOR3 P(0, 0, 10);

std::vector<CEffectModel*> Models() {
    std::vector<CEffectModel*> out;
    for (CEffect* e : CEffectTable::Get().entries)
        if (auto* m = dynamic_cast<CEffectModel*>(e))
            out.push_back(m);
    return out;
}

TEST_F(CatalogTest, UpwardBlowThrowsSixtySparksThenEnds) {
    auto* blow = new CUpper(&P, 2, 0xC8C85032, 1.0f, 0, 5);
    Step(0);
    Step(0.1);
    EXPECT_EQ(blow->sparks, 20u);
    EXPECT_EQ(Models().size(), 2u) << "a cone every 0.05 s";
    // One long frame: sparks only up to the sixtieth, and the end in the same call.
    Step(0.5);
    EXPECT_EQ(PiecesOf("ball_02").size(), 60u);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 0);
    for (CBillboard* b : PiecesOf("ball_02")) {
        const auto* spark = static_cast<CPrimitive*>(b);
        EXPECT_GT(spark->positionTrack.a.y, P.y + 2) << "flies up";
        EXPECT_EQ(spark->faceCamera, 1);
    }
}

TEST_F(CatalogTest, UpwardBlowCyclesTheRainbowAcrossBlowsButNotOnTheDarkLayer) {
    const int cones = UpperRainbowConeIndex(), sparks = UpperRainbowSparkIndex();
    new CUpper(&P, 2, 0xC8000000, 1.0f, 0, 5);
    Step(0);
    Step(0.05);
    EXPECT_EQ(UpperRainbowConeIndex(), (cones + 1) % 7);
    EXPECT_EQ(UpperRainbowSparkIndex(), (sparks + 10) % 7);
    std::vector<CEffectModel*> models = Models();
    ASSERT_EQ(models.size(), 1u);
    static constexpr uint32_t rainbow[7] = {0xC83232, 0xC86432, 0x969632, 0x32C832,
                                            0x5FBEFF, 0x3232C8, 0x643296};
    EXPECT_EQ(models[0]->initial.bottomColor & 0xFFFFFF, rainbow[cones]);
    EXPECT_EQ(models[0]->initial.bottomColor >> 24, 0xA0u) << "alpha x 0.8";
    // The next blow goes on where this one left the rainbow.
    CEffect::ClearAll();
    new CUpper(&P, 2, 0xC8000000, 1.0f, 0, 5);
    Step(0);
    Step(0.05);
    EXPECT_EQ(UpperRainbowConeIndex(), (cones + 2) % 7);
    models = Models();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->initial.bottomColor & 0xFFFFFF, rainbow[(cones + 1) % 7]);
    // On layer 2 black stays black and the rainbow stands still.
    CEffect::ClearAll();
    const int before = UpperRainbowConeIndex();
    new CUpper(&P, 2, 0xC8000000, 1.0f, 0, 2);
    Step(0);
    Step(0.05);
    EXPECT_EQ(UpperRainbowConeIndex(), before);
    for (CBillboard* b : PiecesOf("ball_02"))
        EXPECT_EQ(b->initial.color, 0xC8000000u);
}

TEST_F(CatalogTest, UpwardBlowHeightScaleZeroActsAsOne) {
    effecttest::SoundRecorder sounds;
    auto* flat = new CUpper(&P, 2, 0xC8C85032, 0, 1, 5);
    EXPECT_EQ(flat->heightScale, 1.0f);
    EXPECT_EQ(sounds.Heard(), "ef064 ef109 ef802");
    auto* low = new CUpper(&P, 2, 0xC8C85032, 0.5f, 0, 5);
    Step(0);
    Step(0.05);
    std::vector<CEffectModel*> models = Models();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_FLOAT_EQ(models[0]->initial.scale.y, 8);
    EXPECT_FLOAT_EQ(models[1]->initial.scale.y, 4);
    (void)low;
}

TEST_F(CatalogTest, ComboStartsWithItsRingThenConesAndEndsAtFourTenths) {
    effecttest::SoundRecorder sounds;
    auto* combo = new CCombo(P, 0x64C85050, 0x78C83232, 0, 5, 2);
    Step(0);
    EXPECT_EQ(Outline(Pieces()), "circle_02") << "the first update makes only the ring";
    EXPECT_EQ(sounds.Heard(), "") << "mode 0 is silent";
    // A frame with a large step: never more than four narrow and three wide cones.
    Step(1.0);
    EXPECT_EQ(combo->narrowCones, 4);
    EXPECT_EQ(combo->wideCones, 3);
    EXPECT_EQ(Models().size(), 7u);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 0);
    EXPECT_EQ(PiecesOf("circle_18").size(), 7u)
        << "a spreading plane per narrow cone, a ground ring per wide one";

    CEffect::ClearAll();
    combo = new CCombo(P, 0x64C85050, 0x78C83232, 1, 2, 2);
    EXPECT_FLOAT_EQ(combo->position.y, 0.3f);
    Step(0);
    EXPECT_EQ(sounds.Heard(), "ef802");
    Step(0.1, 3);
    EXPECT_EQ(combo->narrowCones, 3);
    EXPECT_EQ(combo->wideCones, 3);
    Step(0.1);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 0) << "ends with its fourth narrow cone";
    for (CBillboard* b : Pieces())
        EXPECT_EQ(b->layer, 2);
}

TEST_F(CatalogTest, ComboEntriesPickTheirPairs) {
    const struct {
        int id;
        size_t combos;
    } cases[] = {{7, 2}, {8, 2}, {10, 2}, {178, 1}, {179, 1}, {331, 1}, {673, 1}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        CreateEffect(Request(c.id));
        size_t combos = 0;
        for (CEffect* e : CEffectTable::Get().entries)
            combos += dynamic_cast<CCombo*>(e) != nullptr;
        EXPECT_EQ(combos, c.combos) << c.id;
    }
}

TEST(DustCurves, OvershootRiseGoesThreeUpAndSettles) {
    EXPECT_NEAR(EaseOvershootRise(0.15), 2.1213f, 1e-4f);
    EXPECT_FLOAT_EQ(EaseOvershootRise(0.3), 3);
    EXPECT_FLOAT_EQ(EaseOvershootRise(0.6), 1);
    EXPECT_FLOAT_EQ(EaseOvershootRise(0.9), 1);
    EXPECT_FLOAT_EQ(EaseOvershootRise(0), 0);
}

TEST_F(CatalogTest, DustPuffsOfNoSizeAreStillTwoPuffs) {
    SpawnDustPuffs(P, 0);
    EXPECT_EQ(Outline(Pieces()), "smoke x2");
    for (CBillboard* b : Pieces())
        EXPECT_EQ(b->initial.color, 0xA0F0F0F0u);
}

TEST_F(CatalogTest, PuppetSmokeEventsReachTheDustOperations) {
    const CatalogArg args[] = {CatalogArg::Position(), CatalogArg::Float(2)};
    EffectCatalog().Call(CatalogOp::SpawnDustPuffs, Request(2), args);
    EXPECT_EQ(Outline(Pieces()), "smoke x2");
    EffectCatalog().Call(CatalogOp::BuildDustSmoke, Request(3), args);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 1) << "a smoke column";
}

TEST_F(CatalogTest, ShikigamiFliesUpThenTheCombosFollow) {
    effecttest::SoundRecorder sounds;
    BuildShikigami(P, 2);
    const std::vector<CBillboard*> figure = PiecesOf("shikigami");
    ASSERT_EQ(figure.size(), 1u);
    EXPECT_EQ(figure[0]->positionTrack.ease.curve, &EaseOvershootRise);
    EXPECT_TRUE(Near(figure[0]->positionTrack.a, P + D3DXVECTOR3(0, 2, 0)));
    EXPECT_EQ(sounds.Heard(), "ef082+0.7 ef109+0.7");
    size_t combos = 0;
    for (CEffect* e : CEffectTable::Get().entries)
        if (e && dynamic_cast<CCombo*>(e)) {
            ++combos;
            EXPECT_DOUBLE_EQ(e->time, -0.7);
        }
    EXPECT_EQ(combos, 2u);
    Step(0);
    Step(0.15);
    EXPECT_GT(figure[0]->current.position.y, 4.0f) << "past its target early on";
}

} // namespace

} // namespace BurstsAndDust_test
