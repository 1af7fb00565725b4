// The skill hit's cones, ring, sparks and streaks and its ground wave from a scale of 2.5, the machine gun's
// carrier, life and rectangle, the shear hit's flashes, and the blast hit's pieces.
#include "effects/EffectModel.h"
#include "effects/catalog/SkillAndShearHits.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace SkillAndShearHits_test {

namespace {

using namespace catalogtest;

TEST_F(CatalogTest, SkillHitBurstsOnceAndMakesAWaveOnlyFromScaleTwoAndAHalf) {
    struct Case {
        float requestScale;
        size_t waves;
    };
    // The factory gives 0.15 of the request's scale: a wave needs 16.67 or more.
    const Case cases[] = {{16.6f, 0}, {16.7f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requestScale);
        CEffect::ClearAll();
        EXPECT_EQ(CreateEffect(Request(185, c.requestScale)), nullptr);
        ASSERT_EQ(Live<efEffect::CSkillHit1>().size(), 1u);
        EffectRef<efEffect::CSkillHit1> hit(Live<efEffect::CSkillHit1>()[0]);
        EXPECT_FLOAT_EQ(hit->size, 7 * 0.15f * c.requestScale);
        EXPECT_EQ(Live<CEffectModel>().size(), c.waves);
        Step(0);
        EXPECT_FALSE(hit) << "everything in its first update";
        EXPECT_EQ(Live<CEffectModel>().size(), c.waves + 2) << "two cones";
        EXPECT_EQ(PiecesOf("circle_18").size(), 1u);
        size_t streaks = 0;
        for (CBillboard* b : PiecesOf("ball_05"))
            streaks += b->initial.anchor.y == 0.8f && b->anchorTrack.a.y == 1.2f;
        EXPECT_EQ(streaks, 5u) << "the star of streaks";
    }
}

TEST_F(CatalogTest, SkillHitWhoseConeFailsMakesNothingMore) {
    const D3DXVECTOR3 P(0, 0, 10);
    EffectRef<efEffect::CSkillHit1> hit(new efEffect::CSkillHit1(&P, 1));
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY); // the first cone's mesh fails
    Step(0);
    device().Fail("CreateVertexBuffer", D3D_OK);
    EXPECT_FALSE(hit);
    EXPECT_EQ(Live<CEffectModel>().size(), 0u);
    EXPECT_EQ(PiecesOf("circle_18").size(), 0u);
}

TEST_F(CatalogTest, MachineGunGrowsItsBeamUntilItsDurationWithoutJoiningTheTable) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(209, 2);
    q.SetValue(10.0f);
    q.direction.x = -1;
    CEffect* made = CreateEffect(q);
    auto* gun = dynamic_cast<efEffect::CMachineGun*>(made);
    ASSERT_NE(gun, nullptr) << "the row hands the gun back";
    EXPECT_EQ(gun->flags & EFFECT_REGISTERED, 0u);
    EXPECT_EQ(sounds.Heard(), "ef044");
    ASSERT_NE(gun->carrier, nullptr);
    EXPECT_EQ(TextureName(gun->carrier), "") << "the carrier is never handed over";
    const std::vector<CBillboard*> sparks = PiecesOf("ball_03");
    ASSERT_FALSE(sparks.empty());
    EXPECT_TRUE(Near(sparks.back()->positionTrack.a, D3DXVECTOR3(-10, 0, 10))) << "its spark runs toward -x";
    // Held by a stopped time group it neither advances nor ends.
    effectUpdateMask = 0;
    EXPECT_TRUE(gun->Update(0.1));
    EXPECT_DOUBLE_EQ(gun->carrier->time, 0);
    effectUpdateMask = kEffectMaskAll;
    gun->time = 0.1;
    EXPECT_TRUE(gun->Update(0.1));
    gun->time = 0.25;
    EXPECT_FALSE(gun->Update(0.15)) << "its duration reached";
    delete gun;
}

TEST_F(CatalogTest, MachineGunKeepsTheShootersHalfOfItsRectangle) {
    const D3DXVECTOR3 P(0, 0, 10);
    for (float direction : {0.0f, -1.0f}) {
        efEffect::CMachineGun gun(&P, 4, 0.25, 0, direction, 1);
        gun.carrier->current.size = D3DXVECTOR2(4, 1);
        float r[4];
        gun.carrier->GetScreenRect(r);
        std::vector<EffectRect> rects;
        gun.CollectRects(&rects);
        ASSERT_EQ(rects.size(), 1u);
        const float w = r[2] - r[0], h = r[3] - r[1];
        EXPECT_NEAR(rects[0].top, r[1] + 0.2f * h, 1e-3f);
        EXPECT_NEAR(rects[0].bottom, r[3] - 0.2f * h, 1e-3f);
        if (direction < 0) {
            EXPECT_NEAR(rects[0].left, r[0] + w / 2, 1e-3f);
            EXPECT_NEAR(rects[0].right, r[2], 1e-3f);
        } else {
            EXPECT_NEAR(rects[0].left, r[0], 1e-3f) << "direction 0 keeps the left half";
            EXPECT_NEAR(rects[0].right, r[2] - w / 2, 1e-3f);
        }
        delete gun.carrier;
        gun.carrier = nullptr;
        rects.clear();
        EXPECT_FALSE(gun.Update(0.01)) << "no carrier: it ends";
        gun.CollectRects(&rects);
        EXPECT_TRUE(rects.empty());
    }
}

TEST_F(CatalogTest, ShearHitsFlashRunesInTheirColours) {
    struct Case {
        int id;
        D3DCOLOR explosion;
    };
    for (const Case& c : {Case{186, 0x8CC85032}, Case{465, 0x8C32C832}}) {
        SCOPED_TRACE(c.id);
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        CreateEffect(Request(c.id, 2));
        EXPECT_EQ(sounds.Heard(), "ef073 ef060 ef061 ef704 ef803");
        const std::vector<efEffect::CExplode*> explosions = Live<efEffect::CExplode>();
        ASSERT_EQ(explosions.size(), 2u);
        EXPECT_EQ(explosions[0]->colour, c.explosion);
        EXPECT_FLOAT_EQ(explosions[1]->startRadius, 0.6f);
        ASSERT_EQ(Live<efEffect::CShearHit>().size(), 1u);
        EffectRef<efEffect::CShearHit> hit(Live<efEffect::CShearHit>()[0]);
        EXPECT_FLOAT_EQ(hit->scale, 0.4f);
        Step(0);
        EXPECT_FALSE(hit);
        EXPECT_EQ(PiecesOf("recite_0").size(), 3u);
    }
}

TEST_F(CatalogTest, BlastHitIsAFifthLargerWhenStrong) {
    for (int id : {187, 386}) {
        SCOPED_TRACE(id);
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        CreateEffect(Request(id, 2));
        EXPECT_EQ(sounds.Heard(), "ef073 ef060 ef061 ef704 ef803 ef703 ef078c");
        EXPECT_EQ(Live<efEffect::CConcentrate>().size(), id == 386 ? 2u : 1u);
        const std::vector<efEffect::CExplode*> explosions = Live<efEffect::CExplode>();
        ASSERT_EQ(explosions.size(), 3u);
        EXPECT_FLOAT_EQ(explosions[0]->endRadius, id == 386 ? 2.4f : 2.0f);
        EXPECT_EQ(PiecesOf("circle_11").size(), 2u);
        EXPECT_EQ(PiecesOf("circle_04").size(), 1u);
    }
}

} // namespace

} // namespace SkillAndShearHits_test
