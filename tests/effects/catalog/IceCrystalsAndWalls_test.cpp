// Ice crystals, the cross twinkle, the glaciation, the ice wall and the crystal builders: the dome's
// directions, counts, placement, carriers, sounds and the faults guarded against.
#include "effects/EffectModel.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/catalog/IceWall.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace IceCrystalsAndWalls_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

size_t Count(const std::string& heard, const std::string& name) {
    size_t n = 0;
    for (size_t at = heard.find(name); at != std::string::npos; at = heard.find(name, at + 1))
        ++n;
    return n;
}

TEST_F(CatalogTest, GlaciationDomeRisesInFourBands) {
    const D3DXVECTOR3* d = GlaciationDirections();
    EXPECT_EQ(d[0], D3DXVECTOR3(0, 1, 0));
    const struct {
        int first, last;
        float elevation;
    } bands[] = {{1, 3, kEffectPi * 3 / 8}, {4, 9, kEffectPi / 4}, {10, 18, kEffectPi / 8}, {19, 24, 0}};
    for (const auto& band : bands)
        for (int i = band.first; i <= band.last; ++i) {
            EXPECT_NEAR(std::asin(d[i].y), band.elevation, 1e-5f) << i;
            EXPECT_NEAR(D3DXVec3Length(&d[i]), 1, 1e-5f) << i;
        }
    EXPECT_EQ(GlaciationDirections(), d) << "filled once";
}

TEST_F(CatalogTest, GlaciationBurstsTwentyFiveCrystalsInTableOrderAndClosesOnce) {
    effecttest::SoundRecorder sounds;
    auto* glaciation = new efEffect::CGlaciation(&P, 1.3, 0, 1);
    EffectRef<efEffect::CGlaciation> held(glaciation);
    Step(0);
    Step(0.1); // ten crystals in one frame
    EXPECT_EQ(glaciation->crystals, 10);
    Step(1.0); // a long frame owes many more but the dome has 25
    EXPECT_EQ(glaciation->crystals, 25);
    const std::vector<CEffectModel*> crystals = Live<CEffectModel>();
    ASSERT_EQ(crystals.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(Near(crystals[i]->rotationAxis, GlaciationDirections()[i])) << i;
        EXPECT_TRUE(crystals[i]->tiltToAxis);
    }
    EXPECT_EQ(crystals[0]->scaleTrack.a.y, 24.0f) << "the upright one grows to twice 12";
    // The closing sounds come once, in the frame that passes the duration; the effect ends 1.9 s later.
    sounds.Clear();
    Step(0.25); // 1.35 s
    EXPECT_EQ(Count(sounds.Heard(), "ef806"), 1u);
    std::vector<EffectRect> rects;
    glaciation->CollectRects(&rects);
    EXPECT_TRUE(rects.empty()) << "no rectangle after the duration";
    Step(0.25, 7);
    EXPECT_EQ(Count(sounds.Heard(), "ef806"), 1u);
    EXPECT_TRUE(held);
    Step(0.25);
    EXPECT_FALSE(held) << "3.2 s";
}

TEST_F(CatalogTest, GlaciationCarrierIsFixedFromScaleOneAndGrowsBelow) {
    for (float scale : {1.0f, 0.5f}) {
        CEffect::ClearAll();
        auto* glaciation = new efEffect::CGlaciation(&P, 1.3, 0, scale);
        ASSERT_NE(glaciation->carrier, nullptr);
        const CBillboard& c = *glaciation->carrier;
        if (scale >= 1) {
            EXPECT_EQ(c.initial.size, D3DXVECTOR2(100, 100));
            EXPECT_TRUE(c.sizeTrack.IsNone());
        } else {
            EXPECT_EQ(c.initial.size, D3DXVECTOR2(0, 0));
            EXPECT_EQ(c.initial.anchor, D3DXVECTOR2(0, 1));
            EXPECT_EQ(c.sizeTrack.a, D3DXVECTOR2(6, 6));
        }
        EXPECT_TRUE(Pieces().empty()) << "the carrier is never handed over";
    }
}

TEST_F(CatalogTest, GlaciationCrystalsWithoutMeshLoseOnlyTheirGlows) {
    auto* glaciation = new efEffect::CGlaciation(&P, 1.3, 0, 1);
    EffectRef<> held(glaciation);
    Step(0);
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    Step(0.3);
    device().Fail("CreateVertexBuffer", D3D_OK);
    EXPECT_TRUE(Live<CEffectModel>().empty());
    EXPECT_TRUE(PiecesOf("ball_02").empty());
    EXPECT_EQ(PiecesOf("cross_01").size(), 25u) << "the twinkles stay";
    EXPECT_FALSE(PiecesOf("wind_00").empty()) << "so do the swirls";
}

TEST_F(CatalogTest, CrossTwinkleGlowsWithAThirdOfItsAlphaAfterItsDelay) {
    SpawnCrossTwinkle(&P, 0xFF6464C8, 1.0, 2, kEffectPi / 4, 0.3);
    ASSERT_EQ(Outline(Pieces()), "cross_01 circle_01");
    const std::vector<CBillboard*> pieces = Pieces();
    EXPECT_EQ(pieces[1]->initial.color, 0x556464C8u);
    EXPECT_EQ(pieces[1]->sizeTrack.a, D3DXVECTOR2(0.8f, 0.8f));
    for (CBillboard* b : pieces) {
        EXPECT_DOUBLE_EQ(b->time, -0.3);
        EXPECT_EQ(b->depthTest, 0);
    }
}

TEST_F(CatalogTest, ShatteredCrystalsStreakOnlyWithPower) {
    for (uint32_t power : {0u, 5u}) {
        CEffect::ClearAll();
        IceCrystalShape shape;
        shape.place = P;
        shape.width = 1;
        shape.height = 4;
        shape.power = power;
        CEffectModel* crystal = MakeIceCrystal(shape);
        ASSERT_NE(crystal, nullptr);
        EXPECT_FALSE(crystal->finish(crystal));
        EXPECT_EQ(PiecesOf("cross_00").size(), power ? 2u : 0u);
        EXPECT_TRUE(PiecesOf("ice_01").empty());
    }
}

TEST_F(CatalogTest, IceWallRaisesSixRowsAndClosesBySize) {
    const struct {
        float scale;
        size_t sounds;
    } cases[] = {{0.45f, 2}, {0.6f, 3}, {0.75f, 4}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        BuildIceWall(&P, 0, c.scale, 4.5f);
        const std::vector<efEffect::CIce*> walls = Live<efEffect::CIce>();
        ASSERT_EQ(walls.size(), 1u);
        efEffect::CIce* wall = walls[0];
        EffectRef<> held(wall);
        EXPECT_TRUE(Near(wall->side, D3DXVECTOR3(1, 0, 0))) << "the side of +z is +x";
        Step(0);
        Step(0.005);
        EXPECT_EQ(wall->rows, 0) << "no 0.01 s step yet";
        Step(0.03);
        EXPECT_EQ(wall->rows, 3);
        Step(0.2);
        EXPECT_EQ(wall->rows, 6) << "never more";
        EXPECT_EQ(Live<CEffectModel>().size(), 6u * 3 * 4);
        sounds.Clear();
        while (held)
            Step(0.1);
        EXPECT_EQ(Count(sounds.Heard(), "ef"), c.sounds) << c.scale << ": " << sounds.Heard();
    }
}

TEST_F(CatalogTest, FallingCrystalsLandOnThePlaceAndAlternateSides) {
    SpawnFallingIceCrystals(&P, 3, 0);
    const std::vector<CEffectModel*> crystals = Live<CEffectModel>();
    ASSERT_EQ(crystals.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        const D3DXVECTOR3 target = crystals[k]->positionTrack.a;
        EXPECT_GT(crystals[k]->initial.position.y, target.y) << "falls from the sky";
        if (k == 0) {
            EXPECT_TRUE(Near(target, P));
        } else {
            EXPECT_EQ(target.x < P.x, k % 2 == 1) << k;
        }
        EXPECT_EQ(crystals[k]->model.segments, 5u);
    }
}

TEST_F(CatalogTest, IceBuildersOfTheirIds) {
    const struct {
        int id;
        size_t models;
    } cases[] = {{488, 5}, {336, 5}, {337, 9}, {669, 5}, {688, 2}, {535, 0}, {146, 0}, {671, 24 * 5}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        const size_t unread = TheEffectCatalog().UnreadCallCount();
        CEffect* made = CreateEffect(Request(c.id, 1.5f));
        EXPECT_EQ(made != nullptr, c.id == 146) << c.id;
        EXPECT_EQ(Live<CEffectModel>().size(), c.models) << c.id;
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << c.id;
        Step(0);
        for (int i = 0; i < 60 && (LiveEffects() > 0 || !Pieces().empty()); ++i)
            Step(0.1);
        EXPECT_EQ(LiveEffects(), 0u) << c.id;
    }
}

TEST_F(CatalogTest, IceEases) {
    EXPECT_FLOAT_EQ(EaseSquareToHalf(0), 0);
    EXPECT_FLOAT_EQ(EaseSquareToHalf(0.25), 0.25f);
    EXPECT_FLOAT_EQ(EaseSquareToHalf(0.5), 1);
    EXPECT_FLOAT_EQ(EaseSquareToHalf(0.9), 1);
}

} // namespace

} // namespace IceCrystalsAndWalls_test
