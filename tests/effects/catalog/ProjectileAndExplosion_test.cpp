// The projectile (its two arcs, spin, trail, launch sound, arrival by kind, unlit draw and factory rows) and
// the explosions (the fireball's first update and swirls, its colour schemes, the impact builders and the
// storm field's cells).
#include "effects/EffectGraphics.h"
#include "effects/EffectModel.h"
#include "effects/Lightning.h"
#include "effects/catalog/Explosion.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/catalog/Projectile.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <limits>

namespace ProjectileAndExplosion_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10), T(20, 0, 10);

D3DXVECTOR3 Row(const D3DXMATRIX& m, int r) {
    return D3DXVECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]);
}

// A mesh found under every key; records the lighting each render saw.
class MeshGraphics : public IEffectGraphics {
  public:
    D3DObject* FindMeshObject(const WCHAR*) override { return reinterpret_cast<D3DObject*>(&token); }
    void RenderMeshObject(D3DObject*) override {
        DWORD lighting = 99;
        D3DApplication::Get()->device->GetRenderState(D3DRS_LIGHTING, &lighting);
        renders.push_back(lighting);
    }
    std::vector<DWORD> renders;
    int token = 0;
};

// One update of a projectile at its time t (after a frame of dt).
bool At(efEffect::CProjectile& p, double t, double dt = 1.0 / 60) {
    p.time = t;
    return p.Update(dt);
}

TEST_F(CatalogTest, ProjectilePathPassesTheApexAlongTheChord) {
    const D3DXVECTOR3 apex(10, 6, 10);
    efEffect::CProjectile arrow(0, &P, &apex, &T, 1, 1.0);
    EXPECT_TRUE(Near(arrow.PathPoint(0), P));
    EXPECT_TRUE(Near(arrow.PathPoint(0.5f), apex));
    EXPECT_TRUE(Near(arrow.PathPoint(1), T));
    // Both arcs meet at the apex along the chord, so the heading does not jump there.
    for (float e : {1e-3f, -1e-3f}) {
        D3DXVECTOR3 d = arrow.PathPoint(0.5f + e) - arrow.PathPoint(0.5f);
        D3DXVec3Normalize(&d, &d);
        EXPECT_NEAR(std::fabs(d.x), 1.0f, 1e-4f) << e;
    }
    EXPECT_TRUE(Near(arrow.Heading(0.4999f), arrow.Heading(0.5f), 0.01f));
    EXPECT_GT(arrow.Heading(0.1f).y, 0.1f) << "climbing before the apex";
    EXPECT_LT(arrow.Heading(0.9f).y, -0.1f) << "falling after it";
    // A path of no length has no heading; the model stays unturned.
    efEffect::CProjectile still(0, &P, &P, &P, 1, 1.0);
    EXPECT_TRUE(Near(still.Heading(0.3f), D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(At(still, 0.3));
    EXPECT_TRUE(Near(Row(still.world, 1), D3DXVECTOR3(0, 1, 0)));
}

TEST_F(CatalogTest, ProjectileSpinsWholeHalfTurnsPerFlight) {
    const D3DXVECTOR3 apex = (P + T) * 0.5f;
    struct Case {
        double flight;
        float quarter; // cos of the spin at progress 1/64 (a quarter turn for a 0.5 s flight)
        float half;    // at progress 1/32
    };
    const Case cases[] = {{0.5, 0.0f, -1.0f}, {0.01, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        efEffect::CProjectile arrow(0, &P, &apex, &T, 2, c.flight);
        ASSERT_TRUE(At(arrow, 0, 0));
        const D3DXVECTOR3 x0 = Row(arrow.world, 0) / 2;
        ASSERT_TRUE(At(arrow, c.flight / 64));
        EXPECT_NEAR(D3DXVec3Dot(&x0, &(Row(arrow.world, 0) /= 2)), c.quarter, 1e-3f) << c.flight;
        ASSERT_TRUE(At(arrow, c.flight / 32));
        EXPECT_NEAR(D3DXVec3Dot(&x0, &(Row(arrow.world, 0) /= 2)), c.half, 1e-3f) << c.flight;
        EXPECT_TRUE(Near(Row(arrow.world, 1) / 2, D3DXVECTOR3(1, 0, 0), 1e-3f)) << "its length along +x";
    }
}

TEST_F(CatalogTest, ProjectileKindsArriveTheirOwnWay) {
    effecttest::SoundRecorder sounds;
    const D3DXVECTOR3 apex = (P + T) * 0.5f;
    // Plain and glowing arrows rest at the end for 0.2 s, raised by a fifth of their lift.
    for (uint32_t kind : {0u, 1u}) {
        efEffect::CProjectile arrow(kind, &P, &apex, &T, 1, 1.0);
        EXPECT_TRUE(At(arrow, 1.1));
        EXPECT_TRUE(Near(Row(arrow.world, 3), T + D3DXVECTOR3(0.2f * 3, 0, 0), 1e-3f)) << kind;
        EXPECT_FALSE(At(arrow, 1.2)) << kind;
        EXPECT_EQ(arrow.glow != nullptr, kind == 1);
    }
    // A flight of 0 rests at the end from its first update.
    {
        efEffect::CProjectile instant(0, &P, &apex, &T, 1, 0);
        EXPECT_TRUE(At(instant, 0, 0));
        EXPECT_TRUE(Near(Row(instant.world, 3), T + D3DXVECTOR3(0.6f, 0, 0), 1e-3f));
    }
    // The bursting arrow bursts on arrival and ends; so does one that never flies.
    for (double flight : {1.0, 0.0}) {
        sounds.Clear();
        auto* burst = new efEffect::CProjectile(2, &P, &apex, &T, 1, flight);
        EffectRef<CEffect> ref(burst);
        if (flight > 0) {
            EXPECT_TRUE(At(*burst, 0.99));
        }
        EXPECT_TRUE(Live<efEffect::CExplode>().empty());
        EXPECT_FALSE(At(*burst, flight, flight > 0 ? 1.0 / 60 : 0));
        EXPECT_EQ(Live<efEffect::CExplode>().size(), 1u) << flight;
        EXPECT_EQ(PiecesOf("circle_04").size(), 1u);
        EXPECT_EQ(sounds.Heard(), "ef803");
        ref.destroy();
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, GlowingArrowLeavesOneGroupPerFrameAndSoundsOnce) {
    effecttest::SoundRecorder sounds;
    const D3DXVECTOR3 apex = (P + T) * 0.5f;
    new efEffect::CProjectile(1, &P, &apex, &T, 1, 2.0);
    Step(0, 3);
    EXPECT_EQ(sounds.Heard(), "") << "frames of dt 0 play nothing";
    EXPECT_TRUE(PiecesOf("cross_00").empty());
    Step(0.05);
    EXPECT_EQ(sounds.Heard(), "ef933 ef037");
    EXPECT_EQ(PiecesOf("ball_02").size(), 1u) << "one group for 2.5 marks crossed";
    EXPECT_EQ(PiecesOf("cross_00").size(), 2u);
    Step(0.05, 3);
    EXPECT_EQ(sounds.Heard(), "ef933 ef037") << "launched once";
    EXPECT_EQ(PiecesOf("ball_02").size(), 4u);
    EXPECT_EQ(PiecesOf("cross_00").size(), 8u);
    const CBillboard* spark = PiecesOf("cross_00")[0];
    EXPECT_EQ(spark->alphaTrack.ease.curve, &EaseFlicker);
    EXPECT_EQ(spark->depthTest, 0);
    // The bursting kind launches with its own sound; the plain one silently.
    sounds.Clear();
    new efEffect::CProjectile(2, &P, &apex, &T, 1, 2.0);
    new efEffect::CProjectile(0, &P, &apex, &T, 1, 2.0);
    Step(0);
    Step(0.02);
    EXPECT_EQ(sounds.Heard(), "ef044 ef037");
}

TEST_F(CatalogTest, ProjectileDrawsItsModelUnlitAndItsGlowOverEverything) {
    MeshGraphics graphics;
    SetEffectGraphics(&graphics);
    device().SetRenderState(D3DRS_LIGHTING, TRUE);
    device().SetRenderState(D3DRS_ZENABLE, TRUE);
    {
        const D3DXVECTOR3 apex = (P + T) * 0.5f;
        efEffect::CProjectile arrow(1, &P, &apex, &T, 1, 1.0);
        ASSERT_NE(arrow.model, nullptr);
        ASSERT_TRUE(At(arrow, 0.5));
        device().ClearCalls();
        EXPECT_TRUE(arrow.Draw());
        EXPECT_EQ(graphics.renders, std::vector<DWORD>{FALSE});
        DWORD lighting = 0, z = 0;
        device().GetRenderState(D3DRS_LIGHTING, &lighting);
        device().GetRenderState(D3DRS_ZENABLE, &z);
        EXPECT_EQ(lighting, (DWORD)TRUE);
        EXPECT_EQ(z, (DWORD)TRUE);
        EXPECT_TRUE(Near(arrow.glow->current.position, Row(arrow.world, 3), 1e-4f)) << "the glow at the head";
    }
    SetEffectGraphics(nullptr);
}

TEST_F(CatalogTest, ArrowIdsMakeProjectilesAndReturnNothing) {
    struct Case {
        int id;
        uint32_t kind;
        float scale;
        float apexY;
    };
    const Case cases[] = {{19, 0, 3.0f, 4.0f}, {68, 1, 3.0f, 0.0f}, {73, 2, 3.0f, 4.0f}};
    for (const Case& c : cases) {
        SEffectRequest q = Request(c.id, 2);
        q.target = T;
        q.SetValue(std::numeric_limits<float>::quiet_NaN());
        q.SetValue2(4.0f);
        EXPECT_EQ(CreateEffect(q), nullptr) << c.id;
        const std::vector<efEffect::CProjectile*> made = Live<efEffect::CProjectile>();
        ASSERT_EQ(made.size(), 1u) << c.id;
        EXPECT_EQ(made[0]->kind, c.kind);
        EXPECT_FLOAT_EQ(made[0]->scale, c.scale);
        EXPECT_FLOAT_EQ(made[0]->apex.y, c.apexY) << c.id;
        EXPECT_EQ(made[0]->duration, 0.0) << "a flight time that is not finite reads 0";
        Step(0, 1);
        Step(0.25);
        EXPECT_TRUE(Live<efEffect::CProjectile>().empty()) << c.id << " ends";
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, ExplosionFirstUpdateMakesSpheresRingConesAndFlash) {
    effecttest::SoundRecorder sounds;
    struct Case {
        bool sound;
        float flash;
        size_t models; // six spheres, three cones, the wave with a flash
        size_t flashRings;
        const char* heard;
    };
    const Case cases[] = {{true, 1.0f, 10, 1, "ef929b ef078b ef079"}, {false, 0.0f, 9, 0, ""}};
    for (const Case& c : cases) {
        sounds.Clear();
        new efEffect::CExplosion(2, &P, c.sound, c.flash, 1);
        Step(0);
        EXPECT_EQ(Live<CEffectModel>().size(), c.models);
        EXPECT_EQ(PiecesOf("circle_18").size(), 1u) << "the ground ring";
        EXPECT_EQ(PiecesOf("circle_11").size(), c.flashRings);
        EXPECT_TRUE(PiecesOf("wind_00").empty()) << "no step crossed yet";
        EXPECT_EQ(sounds.Heard(), c.heard);
        CEffect::ClearAll();
    }
    // The spheres grow to the size and fade from 60 %; the fourth takes the scheme's core colour.
    new efEffect::CExplosion(2, &P, false, 1.0f, 7);
    Step(0);
    const std::vector<CEffectModel*> models = Live<CEffectModel>();
    ASSERT_GE(models.size(), 6u);
    EXPECT_TRUE(Near(models[0]->scaleTrack.a, D3DXVECTOR3(2, 2, 2)));
    EXPECT_FLOAT_EQ(models[0]->alphaTrack.b, 0.6f);
    EXPECT_EQ(models[3]->initial.topColor, 0xC887CDEBu);
    EXPECT_EQ(models[3]->initial.bottomColor, 0x0087CDEBu);
}

TEST_F(CatalogTest, ExplosionSwirlsOncePerStepUntilThreeQuartersOfASecond) {
    auto* boom = new efEffect::CExplosion(1, &P, false, 0, 1);
    EffectRef<CEffect> ref(boom);
    Step(0);
    Step(0.0625);
    EXPECT_TRUE(PiecesOf("wind_00").empty());
    Step(0.0625);
    EXPECT_EQ(PiecesOf("wind_00").size(), 2u) << "one pair for the step to 0.1 s";
    Step(0.25);
    EXPECT_EQ(PiecesOf("wind_00").size(), 6u) << "two steps crossed in one frame";
    Step(0.25);
    EXPECT_TRUE(ref) << "still swirling at 0.625 s";
    Step(0.125);
    EXPECT_FALSE(ref) << "ended at 0.75 s";
}

TEST_F(CatalogTest, ExplosionSchemesFallBackToGreen) {
    const efEffect::ExplosionColours green = efEffect::ExplosionPalette(99);
    EXPECT_EQ(green.core, 0xC864FA14u);
    for (int32_t palette : {0, 2, 3, 6, -1})
        EXPECT_EQ(efEffect::ExplosionPalette(palette).cone, green.cone) << palette;
    EXPECT_EQ(efEffect::ExplosionPalette(1).swirl, 0x64C89664u);
    EXPECT_EQ(efEffect::ExplosionPalette(4).core, 0xC8FFD700u);
    EXPECT_EQ(efEffect::ExplosionPalette(5).sixth, 0x7D28143Cu);
}

TEST_F(CatalogTest, ImpactExplosionsBurstWithTheirSounds) {
    effecttest::SoundRecorder sounds;
    struct Case {
        int id;
        const char* heard;
    };
    const Case cases[] = {{288, "sb002 sb005 ef061"}, {289, "sb002 sb005 ef061 ef060"}};
    for (const Case& c : cases) {
        sounds.Clear();
        CreateEffect(Request(c.id, 2));
        const std::vector<efEffect::CExplode*> bursts = Live<efEffect::CExplode>();
        ASSERT_EQ(bursts.size(), 1u) << c.id;
        EXPECT_FLOAT_EQ(bursts[0]->endRadius, 1.6f);
        EXPECT_FLOAT_EQ(bursts[0]->fireballSize, 0.6f);
        EXPECT_TRUE(bursts[0]->shell) << "a burst every 0.05 s";
        EXPECT_EQ(PiecesOf("ball_02").size(), 20u + 2u) << "the embers and the glow";
        EXPECT_EQ(sounds.Heard(), c.heard);
        CEffect::ClearAll();
    }
    // The explosion ids: rings and plates under an orange explosion of the request's size.
    CreateEffect(Request(383, 3));
    const std::vector<efEffect::CExplosion*> explosions = Live<efEffect::CExplosion>();
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_FLOAT_EQ(explosions[0]->size, 3.0f);
    EXPECT_EQ(explosions[0]->palette, 1);
    EXPECT_EQ(PiecesOf("ball_03").size(), 2u);
    EXPECT_EQ(PiecesOf("circle_11").size(), 1u);
}

TEST_F(CatalogTest, StormFieldFillsItsDiamondOfCells) {
    effecttest::SoundRecorder sounds;
    WatchingCatalog catalog({CatalogOp::CFireStorm, CatalogOp::CCrush});
    SetEffectCatalog(&catalog);
    CreateEffect(Request(88, 5));
    ASSERT_EQ(catalog.calls.size(), 14u);
    EXPECT_EQ(catalog.calls[0], "efEffect::CFireStorm((0, 0, 10), 2, 0)");
    // The rocks: on the rim of distance 3 (z outer, x inner) and the larger one at the centre.
    EXPECT_EQ(catalog.calls[1], "efEffect::CCrush((0, -0.8, -5), (1.6, 3.2, 1.6))");
    EXPECT_EQ(catalog.calls[7], "efEffect::CCrush((0, -1.2, 10), (2.4, 4.8, 2.4))");
    EXPECT_EQ(catalog.calls[13], "efEffect::CCrush((0, -0.8, 25), (1.6, 3.2, 1.6))");
    // The eight cells at distance 2 strike 0.3 s late; the four at distance 1 stay empty.
    const std::vector<CLightningVolt*> volts = Live<CLightningVolt>();
    ASSERT_EQ(volts.size(), 24u);
    for (const CLightningVolt* v : volts)
        EXPECT_DOUBLE_EQ(v->time, -0.3);
    std::vector<CThunderBall*> balls = Live<CThunderBall>();
    ASSERT_EQ(balls.size(), 8u);
    for (const CThunderBall* b : balls)
        EXPECT_DOUBLE_EQ(b->time, -0.3);
    const std::vector<CBillboard*> rings = PiecesOf("circle_11");
    ASSERT_EQ(rings.size(), 8u);
    for (const CBillboard* r : rings) {
        const D3DXVECTOR3 d = r->initial.position - P;
        EXPECT_EQ(std::fabs(d.x) + std::fabs(d.z), 10.0f);
        EXPECT_DOUBLE_EQ(r->time, -0.3);
    }
    EXPECT_EQ(PiecesOf("wind_03").size(), 8u);
    EXPECT_EQ(Live<efEffect::CGlaciation>().size(), 1u);
    const std::string storm =
        "ef077 ef121 ef153+0.3 ef931+0.3 ef930+0.3 ef803+0.3 ef073+0.3 ef810+0.3 ef806+0.3";
    const std::string heard = sounds.Heard();
    EXPECT_EQ(heard.find(storm), heard.size() - storm.size()) << heard << " (the ice plays its own first)";
}

} // namespace

} // namespace ProjectileAndExplosion_test
