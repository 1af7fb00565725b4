// The set-trap web marker, the ground fire, the glyph emitters and the leaf showers: their owned parts,
// fades, emission counts per crossed step, prewarming, stopping and pausing.
#include "effects/catalog/FallingLeaves.h"
#include "effects/catalog/GlyphEmitters.h"
#include "effects/catalog/SetTrapAndGroundFire.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <limits>
#include <memory>

namespace GroundEmitters_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

uint32_t AlphaOf(const CBillboard* b) {
    return b->initial.color >> 24;
}

// ---- Set trap ----

TEST_F(CatalogTest, SetTrapOwnsThreePartsAndFlashesItsWebAfterASecond) {
    effecttest::SoundRecorder sounds;
    CEffect* made = CreateEffect(Request(278, 2));
    auto* trap = dynamic_cast<efEffect::CSetTrap*>(made);
    ASSERT_NE(trap, nullptr);
    EXPECT_TRUE(trap->flags & EFFECT_REGISTERED);
    EXPECT_EQ(sounds.Heard(), "ef109b ef075 ef107+1");
    ASSERT_EQ(trap->parts.size(), 3u);
    EXPECT_EQ(trap->parts[0]->layer, 6);
    EXPECT_EQ(trap->parts[0]->initial.color, 0x64FFFFFFu);
    EXPECT_FLOAT_EQ(trap->parts[2]->sizeTrack.a.x, 2.4f);
    for (CPrimitive* part : trap->parts)
        EXPECT_FALSE(part->flags & BILLBOARD_IN_MANAGER) << "the trap draws its own parts";
    EXPECT_EQ(Outline(Pieces()), "s_spiderweb circle_17");
    for (CBillboard* flash : Pieces())
        EXPECT_DOUBLE_EQ(flash->time, -1.0);
}

TEST_F(CatalogTest, SetTrapFadesForHalfASecondFromTheFirstRequest) {
    EffectRef<efEffect::CSetTrap> trap(static_cast<efEffect::CSetTrap*>(CreateEffect(Request(278))));
    Step(0);
    Step(1.0);
    EXPECT_TRUE(trap) << "an unfaded trap stays";
    trap->SetAlpha(255);
    EXPECT_EQ(trap->fadeDuration, 0) << "only alpha 0 fades";
    trap->SetAlpha(0);
    Step(0.3);
    EXPECT_EQ(AlphaOf(trap->parts[0]), 40u);
    EXPECT_EQ(AlphaOf(trap->parts[1]), 80u);
    EXPECT_EQ(trap->parts[1]->current.color >> 24, 80u);
    EXPECT_FLOAT_EQ(trap->parts[1]->startAlpha, 80 / 255.0f);
    trap->SetAlpha(0); // keeps the time already faded
    Step(0.1);
    EXPECT_TRUE(trap);
    Step(0.1);
    EXPECT_FALSE(trap) << "0.5 s after the first request";
}

TEST_F(CatalogTest, PausedSetTrapNeitherFadesNorAnimatesButIsDrawn) {
    EffectRef<efEffect::CSetTrap> trap(static_cast<efEffect::CSetTrap*>(CreateEffect(Request(278))));
    Step(0);
    Step(0.05);
    const double partTime = trap->parts[0]->time;
    trap->SetAlpha(0);
    effectUpdateMask = ~kEffectGroupNormal;
    Step(0.3, 3);
    EXPECT_DOUBLE_EQ(trap->parts[0]->time, partTime);
    EXPECT_EQ(trap->fadeElapsed, 0);
    device().ClearCalls();
    EXPECT_TRUE(trap->Draw());
    EXPECT_EQ(device().Count("DrawPrimitiveUP"), 3u);
    effectUpdateMask = kEffectMaskAll;
}

TEST_F(CatalogTest, SetTrapShadowDarkensAndPutsTheBlendStatesBack) {
    auto* trap = static_cast<efEffect::CSetTrap*>(CreateEffect(Request(278)));
    device().renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    device().renderStates[D3DRS_DESTBLEND] = D3DBLEND_ONE;
    device().ClearCalls();
    trap->Draw();
    EXPECT_TRUE(device().Called("SetRenderState(19, 1)"));
    EXPECT_TRUE(device().Called("SetRenderState(20, 4)"));
    EXPECT_EQ(device().renderStates[D3DRS_SRCBLEND], (DWORD)D3DBLEND_SRCALPHA);
    EXPECT_EQ(device().renderStates[D3DRS_DESTBLEND], (DWORD)D3DBLEND_ONE);
    EXPECT_EQ(device().Count("SetRenderState"), 4u) << "only the shadow changes states";
    // A state that could not be read is not written back.
    device().Fail("GetRenderState", E_FAIL);
    device().ClearCalls();
    trap->Draw();
    EXPECT_EQ(device().Count("SetRenderState"), 2u);
    device().Fail("GetRenderState", D3D_OK);
}

// ---- Ground fire ----

TEST_F(CatalogTest, GroundFireShowsAsIfBurningFromItsFirstFrame) {
    const struct {
        int id;
        size_t puffs;
        int layer;
        double life;
        double oldest, newest;
    } cases[] = {{282, 10, 5, 0.6, 0.55, 1 / 60.0},
                 {283, 49, 2, 3.0, 2.95, 4 / 60.0}}; // 283's clock stops just short of 3 s
    for (const auto& c : cases) {
        CEffect::ClearAll();
        std::unique_ptr<CEffect> fire(CreateEffect(Request(c.id, 2)));
        ASSERT_NE(dynamic_cast<efEffect::CGroundFire*>(fire.get()), nullptr) << c.id;
        EXPECT_FALSE(fire->flags & EFFECT_REGISTERED) << "its owner updates it";
        const std::vector<CBillboard*> puffs = PiecesOf("smoke_00");
        ASSERT_EQ(puffs.size(), c.puffs) << c.id;
        EXPECT_NEAR(puffs.front()->time, c.oldest, 1e-6);
        EXPECT_NEAR(puffs.back()->time, c.newest, 1e-6);
        EXPECT_EQ(puffs[0]->layer, c.layer);
        EXPECT_DOUBLE_EQ(puffs[0]->duration, c.life);
        EXPECT_EQ(static_cast<efEffect::CGroundFire*>(fire.get())->prewarmAge, 0.0f);
    }
}

TEST_F(CatalogTest, GroundFireMakesAPuffPerBoundaryAndStopsLeavingItsPuffs) {
    std::unique_ptr<efEffect::CGroundFire> fire(
        static_cast<efEffect::CGroundFire*>(CreateEffect(Request(282, 2))));
    const size_t warm = PiecesOf("smoke_00").size();
    EXPECT_TRUE(fire->Update(0));
    EXPECT_EQ(PiecesOf("smoke_00").size(), warm);
    fire->time += 0.25; // 0.6 to 0.85: 0.66, 0.72, 0.78, 0.84
    EXPECT_TRUE(fire->Update(0.25));
    EXPECT_EQ(PiecesOf("smoke_00").size(), warm + 4);
    CBillboard* puff = PiecesOf("smoke_00").back();
    EXPECT_EQ(puff->positionTrack.func, &TrackBallistic);
    EXPECT_FLOAT_EQ(puff->positionTrack.a.y, 2 / 0.6f);
    EXPECT_GE(puff->positionTrack.b.y, 0.75f * 8 / 0.36f - 1e-3f);
    EXPECT_LE(puff->positionTrack.b.y, 1.25f * 8 / 0.36f + 1e-3f);
    EXPECT_DOUBLE_EQ(puff->time, 0);
    fire->SetColor(0x01000000);
    EXPECT_TRUE(fire->Update(0)) << "a colour with alpha keeps it burning";
    fire->SetColor(0x00FFFFFF);
    EXPECT_FALSE(fire->Update(0));
    fire.reset();
    EXPECT_EQ(PiecesOf("smoke_00").size(), warm + 4) << "the puffs live on";
}

// ---- Glyph emitters ----

TEST_F(CatalogTest, SquareRuneAlphasAndStepCounts) {
    EffectRef<> rune(CreateEffect(Request(598)));
    ASSERT_TRUE(rune);
    Step(0);
    EXPECT_TRUE(Pieces().empty()) << "the first update makes nothing";
    Step(0.91);
    EXPECT_EQ(PiecesOf("square01").size(), 4u);
    EXPECT_EQ(PiecesOf("square03").size(), 9u);
    ASSERT_EQ(PiecesOf("square02").size(), 1u);
    EXPECT_EQ(PiecesOf("square01")[0]->initial.color, 94u << 24);
    EXPECT_EQ(PiecesOf("square03")[0]->initial.color, 0x3C32C832u);
    EXPECT_EQ(PiecesOf("square02")[0]->initial.color, 0x8C32C832u);
    EXPECT_EQ(PiecesOf("square01")[0]->layer, 2);
}

TEST_F(CatalogTest, PausedGlyphResumesWithoutABurstAndStopsOnAlphaZero) {
    const struct {
        int id;
        size_t madeAt2_1; // the parts of the 0.1 s steps
    } cases[] = {{598, 1}, {402, 4}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        EffectRef<> glyph(CreateEffect(Request(c.id)));
        Step(0);
        Step(0.05);
        glyph->SetEmit(false, 0);
        Step(0.5, 4);
        EXPECT_TRUE(Pieces().empty()) << c.id;
        glyph->SetEmit(true, 0);
        Step(0.02);
        EXPECT_TRUE(Pieces().empty()) << "2.07 s: nothing missed is made up";
        Step(0.05);
        EXPECT_EQ(Pieces().size(), c.madeAt2_1) << c.id << ": " << Outline(Pieces());
        glyph->SetAlpha(0);
        glyph->SetAlpha(128); // takes the stop back
        Step(0.01);
        EXPECT_TRUE(glyph);
        glyph->SetAlpha(0);
        Step(0.01);
        EXPECT_FALSE(glyph) << c.id;
    }
}

TEST_F(CatalogTest, FlowerLightPairsFlatAndUprightRingsWithRisingLight) {
    EffectRef<> flower(CreateEffect(Request(402, 2)));
    Step(0);
    Step(0.15);
    EXPECT_EQ(Outline(Pieces()), "circle_02 x2 ball_03 ball_02");
    const auto* streak = static_cast<const CPrimitive*>(PiecesOf("ball_03")[0]);
    EXPECT_EQ(streak->axisFlag, 1);
    EXPECT_EQ(streak->faceCamera, 1);
    EXPECT_EQ(streak->initial.color, 0x78969632u);
    const float rise = streak->positionTrack.a.y - streak->initial.position.y;
    EXPECT_GE(rise, 1.8f - 1e-4f);
    EXPECT_LE(rise, 2.7f + 1e-4f);
}

TEST_F(CatalogTest, YinyangAlternatesDarkAndLightParts) {
    EffectRef<efEffect::CYinyang> sign(static_cast<efEffect::CYinyang*>(CreateEffect(Request(721))));
    ASSERT_TRUE(sign);
    Step(0);
    Step(1.41);
    // Pieces are listed layer by layer: each kind pairs its dark layer 6 with one alpha, layer 5 with
    // another.
    const struct {
        const char* texture;
        double life;
        uint32_t darkAlpha, lightAlpha;
        size_t atLeast;
    } kinds[] = {{"circle_04", 2.4, 224, 112, 2},
                 {"ball_03", 1.2, 240, 96, 28},
                 {"ball_03", 1.4, 90, 0, 14},
                 {"ball_02", 1.4, 0, 60, 14}};
    for (const auto& k : kinds) {
        size_t dark = 0, light = 0;
        for (CBillboard* b : PiecesOf(k.texture)) {
            if (b->duration != k.life)
                continue;
            const bool isDark = b->layer == 6;
            (isDark ? dark : light) += 1;
            EXPECT_EQ(AlphaOf(b), isDark ? k.darkAlpha : k.lightAlpha) << k.texture << " layer " << b->layer;
        }
        EXPECT_GE(dark + light, k.atLeast) << k.texture;
        if (k.darkAlpha && k.lightAlpha) {
            EXPECT_EQ(dark, light) << k.texture;
        }
    }
    const std::vector<CBillboard*> signs = PiecesOf("yinyang");
    ASSERT_GE(signs.size(), 2u);
    EXPECT_NEAR(signs[1]->initial.rotation - signs[0]->initial.rotation, 0.015f, 1e-5f);
    EXPECT_FLOAT_EQ(signs[0]->rotationTrack.a, signs[0]->initial.rotation + 0.1f);
    sign->SetAlpha(0);
    Step(0.01);
    EXPECT_TRUE(sign) << "only its owner ends it";
}

// ---- Leaves ----

TEST_F(CatalogTest, LeafShowerMakesTenLeavesPerStepAndEnds) {
    EXPECT_EQ(CreateEffect(Request(716, 2)), nullptr);
    ASSERT_EQ(Live<efEffect::CSakura>().size(), 1u);
    EffectRef<> shower(Live<efEffect::CSakura>()[0]);
    Step(0);
    Step(0.0105, 11);
    EXPECT_TRUE(shower);
    EXPECT_EQ(PiecesOf("sakura").size(), 110u);
    Step(0.0105);
    EXPECT_FALSE(shower);
    const std::vector<CBillboard*> leaves = PiecesOf("sakura");
    ASSERT_EQ(leaves.size(), 120u);
    for (CBillboard* leaf : leaves) {
        EXPECT_GE(leaf->duration, 1.8 - 1e-6) << "value 0 gives 2 s leaves";
        EXPECT_LT(leaf->duration, 2.2 + 1e-6);
        EXPECT_EQ(leaf->positionTrack.func, &TrackLeapThreePhase);
        EXPECT_FLOAT_EQ(leaf->positionTrack.b.y, 0.0f) << "down to the position's height";
        EXPECT_GE(leaf->initial.position.y, 4.0f) << "one unit out of the origin, never below it";
        EXPECT_EQ(leaf->sizeTrack.func, &TrackSwingThreePhase);
        EXPECT_FLOAT_EQ(leaf->sizeTrack.a.x, 0.0f);
        EXPECT_FLOAT_EQ(leaf->sizeTrack.a.y, leaf->initial.size.x);
        EXPECT_GE(leaf->sizeTrack.b.x, -0.3f * kEffectPi - 1e-5f);
        EXPECT_LE(leaf->sizeTrack.b.x, 0.3f * kEffectPi + 1e-5f);
        EXPECT_GE(leaf->sizeTrack.b.y, -8 * kEffectPi - 1e-4f);
        EXPECT_LE(leaf->sizeTrack.b.y, 8 * kEffectPi + 1e-4f);
        EXPECT_FLOAT_EQ(leaf->alphaTrack.b, 0.9f);
    }
}

TEST_F(CatalogTest, LeafCountsEndTheShower) {
    const struct {
        int32_t count;
        double frame;
        size_t leaves;
    } cases[] = {{0, 0.0105, 1}, {-3, 0.0105, 1}, {25, 0.105, 25}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        EffectRef<> shower(
            new efEffect::CSakura(u"maple", P, 0xFFFFFFFF, 5, c.count, 0, 2, true, 1.0, 0, 0.5f));
        Step(0);
        Step(c.frame);
        EXPECT_FALSE(shower) << c.count;
        EXPECT_EQ(PiecesOf("maple").size(), c.leaves) << c.count;
    }
}

TEST_F(CatalogTest, LeafTimeWordsThatAreNotFiniteReadZero) {
    SEffectRequest q = Request(717);
    q.SetValue(std::numeric_limits<float>::quiet_NaN());
    q.SetValue2(std::numeric_limits<float>::infinity());
    CreateEffect(q);
    ASSERT_EQ(Live<efEffect::CSakura>().size(), 1u);
    const efEffect::CSakura* shower = Live<efEffect::CSakura>()[0];
    EXPECT_DOUBLE_EQ(shower->life, 2.0);
    EXPECT_DOUBLE_EQ(shower->time, 0.0);
}

TEST_F(CatalogTest, BladePetalsDriftDownAtTheTargetWhenTheBladeArrives) {
    SEffectRequest q = Request(587, 3);
    q.target = D3DXVECTOR3(4, 6, 20);
    q.SetValue(0.4f);
    CreateEffect(q);
    const std::vector<efEffect::CSakura*> showers = Live<efEffect::CSakura>();
    ASSERT_EQ(showers.size(), 1u);
    const efEffect::CSakura& s = *showers[0];
    EXPECT_TRUE(Near(s.origin, q.target));
    EXPECT_FLOAT_EQ(s.ground, 1.0f);
    EXPECT_EQ(s.count, 100);
    EXPECT_EQ(s.burstPath, 0);
    EXPECT_FLOAT_EQ(s.leafSize, 0.4f);
    EXPECT_FLOAT_EQ(s.spread, 12.0f);
    EXPECT_EQ(s.layer, 5);
    EXPECT_NEAR(s.time, -0.4, 1e-6);
    Step(0);
    Step(0.5); // reaches its start
    EXPECT_TRUE(PiecesOf("sakura").empty());
    Step(0.05);
    ASSERT_FALSE(PiecesOf("sakura").empty());
    EXPECT_EQ(PiecesOf("sakura")[0]->positionTrack.func, &TrackLeapTwoPhase);
}

} // namespace

} // namespace GroundEmitters_test
