// Concentrate streaks, smoke columns, smoke balls and explosions: when each emits and ends, and what the
// builders put together.
#include "effects/EffectModel.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace SmokeAndExplosions_test {

namespace {

using namespace catalogtest;
using efEffect::CExplode;
using efEffect::CSmoke;

const D3DXVECTOR3 P(0, 0, 10);

// Updates at `dt` until `until` seconds, returning the number of new pieces after each update.
std::vector<size_t> RunCounting(double dt, int frames) {
    std::vector<size_t> made;
    size_t before = Pieces().size();
    for (int i = 0; i < frames; ++i) {
        CEffect::UpdateAll(dt);
        const size_t now = Pieces().size();
        made.push_back(now - std::min(now, before));
        before = now;
    }
    return made;
}

// The emission ticks of a clock that starts at `start` and moves by `dt` `frames` times.
int64_t Ticks(double start, double dt, int frames, double interval) {
    int64_t n = 0;
    double t = start;
    for (int i = 0; i < frames; ++i) {
        t += dt;
        n += catalogkit::Emissions(t, dt, interval);
    }
    return n;
}

TEST_F(CatalogTest, ExplosionWithoutDurationEndsAtOnceWithoutFireballs) {
    auto* blast = new CExplode(P, 5, false, 0x8CC85032, 1, 0, 0, 2, 0);
    Step(0);
    EXPECT_EQ(blast->fireballs, 0);
    EXPECT_EQ(LiveEffects(), 0u);
}

TEST_F(CatalogTest, ExplosionRunsPastItsDurationUntilAFireballIsMade) {
    // D 0.05 s with emissions every 0.1 s: the first fireballs come at 0.1 s.
    auto* blast = new CExplode(P, 5, false, 0x8CC85032, 1, 0, 0.05, 2, 0);
    Step(0);
    Step(0.06);
    EXPECT_EQ(blast->fireballs, 0);
    EXPECT_EQ(LiveEffects(), 1u) << "still waiting for its first fireball";
    Step(0.06);
    EXPECT_EQ(PiecesOf("explo_00").size(), 4u);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 0) << "ended once it had made one";
}

TEST_F(CatalogTest, ExplosionRingWidensFromTheStartToTheEndRadius) {
    effectInterfaceFlag = 0;
    new CExplode(P, 10, false, 0x8CC85032, -1, 1, 1.0, 2, 2);
    Step(0);
    Step(0.1);
    const std::vector<CBillboard*> first = PiecesOf("explo_00");
    ASSERT_EQ(first.size(), 4u);
    for (CBillboard* b : first) {
        const D3DXVECTOR3 d = b->initial.position - P;
        EXPECT_EQ(d.y, 0.0f) << "a flat ring";
        EXPECT_GE(D3DXVec3Length(&d), 0.8f * 2 - 1e-4f) << "at the start radius, 0.8 to 1.2 of it";
        EXPECT_LE(D3DXVec3Length(&d), 1.2f * 2 + 1e-4f);
        EXPECT_EQ(b->timeGroup, -1);
        EXPECT_EQ(b->drawMask, -1);
        EXPECT_EQ(b->depthTest, 1);
        EXPECT_EQ(b->current.color >> 24, 0u) << "appears from nothing";
    }
    CEffect::ClearAll();
    new CExplode(P, CExplode::kDisc, true, 0x8CC85032, 1, 0, 1.0, 2, 3);
    Step(0);
    Step(0.05);
    for (CBillboard* b : PiecesOf("explo_00")) {
        const D3DXVECTOR3 d = b->initial.position - P;
        EXPECT_LE(D3DXVec3Length(&d), 3 + 1e-4f) << "inside the ball";
    }
    EXPECT_EQ(PiecesOf("explo_00").size(), 4u);
}

TEST_F(CatalogTest, SmokeWithoutIntervalEndsEmptyAtSixTenths) {
    new CSmoke(P, 2, 0xA0F0F0F0, nullptr, 0, 1, 0);
    Step(0);
    Step(0.1, 5);
    EXPECT_EQ(LiveEffects(), 1u);
    EXPECT_TRUE(Pieces().empty());
    Step(0.1);
    EXPECT_EQ(LiveEffects(), 0u);
}

TEST_F(CatalogTest, ShortSmokeEmitsOnlyBetweenTwoAndSixTenths) {
    CSmoke* smoke = SpawnSmokeShort(P, 0xA0C8C8C8, 2);
    EXPECT_DOUBLE_EQ(smoke->time, 0.2);
    Step(0);
    const std::vector<size_t> made = RunCounting(0.1, 5);
    // One puff per 0.012 s tick its clock crosses from 0.2 s to 0.6 s, then nothing.
    EXPECT_GT(made[0], 0u);
    EXPECT_EQ(made[0] + made[1] + made[2] + made[3], (size_t)Ticks(0.2, 0.1, 4, 0.012));
    EXPECT_EQ(made[4], 0u);
    EXPECT_EQ(LiveEffects(), 1u) << "only the layer-2 manager is left";
    for (CBillboard* puff : PiecesOf("smoke")) {
        EXPECT_EQ(puff->layer, 2);
        EXPECT_EQ(puff->colorTrack.ease.curve, &EaseSquare) << "darkens as it ages";
        EXPECT_FLOAT_EQ(puff->colorTrack.a.w, 0xA0 / 255.0f);
    }
}

TEST_F(CatalogTest, DustSmokeEmitsFromFourTenthsToSixTenths) {
    BuildSmokeColumn(P, 0xA0F0F0F0, 2, nullptr, 0.4);
    Step(0);
    const std::vector<size_t> made = RunCounting(0.1, 3);
    EXPECT_EQ(made[0] + made[1], (size_t)Ticks(0.4, 0.1, 2, 0.015));
    EXPECT_EQ(made[2], 0u);
    for (CBillboard* puff : PiecesOf("smoke"))
        EXPECT_GE(puff->initial.position.y, 0.5f - 1e-4f) << "a quarter of the size above";
}

TEST_F(CatalogTest, SmokeBallAtOneAndAHalfEmitsEveryFortyFifthOfASecond) {
    auto* ball = new efEffect::CSmokeBall(P, 0, 0, 1.5);
    Step(0);
    Step(0.1);
    EXPECT_EQ(PiecesOf("smoke_00").size(), 3u * 7) << "0.1 / 0.013333: seven bursts of three puffs";
    EXPECT_EQ(ball->toggle, 1) << "alternates light and mid grey";
    Step(0.1, 5);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 1) << "at 0.6 s still running";
    Step(0.1);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 0) << "ended at 0.6667 s";
}

TEST_F(CatalogTest, ConcentrateBurstsStreaksOutOfItsPoint) {
    new efEffect::CConcentrate(P, 0x786464C8, 0, 5, 0.15, 0.005, 3, 0.2f);
    Step(0);
    Step(0.05);
    const std::vector<CBillboard*> streaks = Pieces();
    ASSERT_EQ(streaks.size(), 10u);
    for (CBillboard* b : streaks) {
        const std::string texture = TextureName(b);
        EXPECT_TRUE(texture == "ball_03" || texture == "ball_05") << texture;
        EXPECT_GE(b->initial.anchor.y, 1.1f);
        EXPECT_LT(b->initial.anchor.y, 1.8f);
        EXPECT_GE(b->initial.color >> 24, 0x78u * 200 / 255);
        EXPECT_LE(b->sizeTrack.a.y, 3.0f);
        EXPECT_EQ(b->depthTest, 0);
    }
    Step(0.05, 2);
    EXPECT_EQ(CEffectTable::Get().layerCounts[kEffectLogicLayer], 0) << "0.15 s";
}

TEST_F(CatalogTest, ExplosionBuilderIsWavesSmokeAndFireballs) {
    effecttest::SoundRecorder sounds;
    const size_t before = LiveEffects();
    BuildExplosion(P, 0xC8C85032, 4);
    EXPECT_EQ(LiveEffects(), before + 5) << "two waves, two smoke columns, the blast";
    EXPECT_EQ(sounds.Heard(), "ef060 ef061");
    size_t waves = 0;
    for (CEffect* e : CEffectTable::Get().entries)
        if (auto* wave = dynamic_cast<CEffectModel*>(e)) {
            ++waves;
            EXPECT_FLOAT_EQ(wave->scaleTrack.a.x, 9.6f);
        }
    EXPECT_EQ(waves, 2u);
}

} // namespace

} // namespace SmokeAndExplosions_test
