// The small strikes through their factory ids: the frying pan's fall and double burst, the heart pop, the
// rows of red hits and the rotating ring, the charge circle's funnels and wind rings, the fire rings after
// the fast flame spiral, and the flame spiral at its two speeds.
#include "effects/EffectModel.h"
#include "effects/catalog/Catastrophe.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/SkillAndRotateHits.h"
#include "effects/catalog/SmallStrikes.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <algorithm>
#include <cmath>

namespace SmallStrikes_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

// The texture names of the pieces, sorted: what a burst made, whatever the managers' order.
std::vector<std::string> Made() {
    std::vector<std::string> names;
    for (const CBillboard* b : Pieces())
        names.push_back(TextureName(b));
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CatalogTest, FryingPanFallsFortyUnitsInHalfASecondWhateverTheScale) {
    for (float s : {1.0f, 4.0f}) {
        CEffect::ClearAll();
        EXPECT_EQ(CreateEffect(Request(95, s)), nullptr);
        const std::vector<CBillboard*> pan = PiecesOf("frypan");
        ASSERT_EQ(pan.size(), 1u);
        EXPECT_TRUE(Near(pan[0]->initial.position, P + D3DXVECTOR3(0, 40, 0)));
        EXPECT_TRUE(Near(pan[0]->positionTrack.a, P));
        EXPECT_DOUBLE_EQ(pan[0]->duration, 0.5);
        EXPECT_FLOAT_EQ(pan[0]->initial.size.x, 3.0f) << s;
        EXPECT_EQ(pan[0]->layer, 0);
        Step(0);
        Step(0.5);
        EXPECT_TRUE(PiecesOf("frypan").empty()) << "gone as it lands";
        const std::vector<CBillboard*> rings = PiecesOf("circle_04");
        ASSERT_EQ(rings.size(), 2u);
        EXPECT_FLOAT_EQ(rings[0]->sizeTrack.a.x, 2.6f * 15) << "the burst factor is 15 for any scale";
    }
}

TEST_F(CatalogTest, FryingPanFrameCrossingBothMomentsMakesBothBurstsAndEnds) {
    effecttest::SoundRecorder sounds;
    const D3DXVECTOR3 at = P;
    EffectRef<efEffect::CMorningShot> split(new efEffect::CMorningShot(&at, 3.0f));
    Step(0);
    Step(0.5);
    EXPECT_TRUE(split);
    EXPECT_EQ(sounds.Heard(), "sb005 sb001 sb000 sb006 ef909 ef044 ef703");
    const size_t first = Pieces().size();
    Step(0.12);
    EXPECT_FALSE(split) << "ends with the second burst";
    const std::vector<std::string> twoFrames = Made();
    EXPECT_GT(twoFrames.size(), first);

    CEffect::ClearAll();
    sounds.Clear();
    SeedDraws();
    EffectRef<efEffect::CMorningShot> once(new efEffect::CMorningShot(&at, 3.0f));
    Step(0);
    Step(0.7);
    EXPECT_FALSE(once);
    EXPECT_EQ(sounds.Heard(), "sb005 sb001 sb000 sb006 ef909 ef044 ef703");
    EXPECT_EQ(Made(), twoFrames) << "the rings and both impact sets in one frame";
}

TEST_F(CatalogTest, HeartPopSwellsToThreeTimesItsSize) {
    CreateEffect(Request(80, 2.0f));
    const std::vector<CBillboard*> heart = PiecesOf("heart_01");
    ASSERT_EQ(heart.size(), 1u);
    const float h = heart[0]->initial.size.x;
    EXPECT_GE(h, 0.8f);
    EXPECT_LT(h, 1.2f);
    EXPECT_FLOAT_EQ(heart[0]->sizeTrack.a.x, 3 * h);
    EXPECT_LE(std::fabs(heart[0]->initial.rotation), 0.2f);
    EXPECT_EQ(heart[0]->depthTest, 0);
    EXPECT_FALSE(PiecesOf("shine_00").empty()) << "the flash";
}

TEST_F(CatalogTest, RowOfRedHitsStandsAlongZThenTheRingFollows) {
    effecttest::SoundRecorder sounds;
    const float s = 2.0f;
    EXPECT_EQ(CreateEffect(Request(430, s)), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef014 ef810 ef061")
        << "each hit plays ef014; the sound rule keeps one of a moment";
    std::vector<float> zs;
    for (const CBillboard* b : PiecesOf("hit1")) {
        EXPECT_FLOAT_EQ(b->initial.position.y, 0.25f * s);
        zs.push_back(b->initial.position.z - P.z);
    }
    EXPECT_EQ(zs, (std::vector<float>{0, 5, -5, 10, -10}));
    const auto rings = Live<efEffect::CRotateHit>();
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_FLOAT_EQ(rings[0]->scale, s);
    EXPECT_TRUE(Near(rings[0]->position, P));

    CEffect::ClearAll();
    CreateEffect(Request(431, s));
    ASSERT_EQ(PiecesOf("hit1").size(), 1u);
    EXPECT_TRUE(Near(PiecesOf("hit1")[0]->initial.position, P)) << "the single hit stays on the point";
    EXPECT_TRUE(Live<efEffect::CRotateHit>().empty());
}

TEST_F(CatalogTest, ChargeCircleSpinsTwoFunnelsAndOpensTenWindRings) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(444, 2.0f);
    q.SetValue(5.0f);
    EXPECT_EQ(CreateEffect(q), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef044 ef061 ef703 ef908 ef933");
    for (const efEffect::CConcentrate* light : Live<efEffect::CConcentrate>())
        EXPECT_TRUE(Near(light->position, P + D3DXVECTOR3(0, 5, 0))) << "the light gathers above";
    EXPECT_EQ(Live<efEffect::CConcentrate>().size(), 2u);
    std::vector<float> spins;
    for (const CEffectModel* m : Live<CEffectModel>())
        if (m->angleTrack.func == &TrackRateFloat) {
            EXPECT_TRUE(Near(m->initial.position, P)) << "the funnels stand on the ground";
            EXPECT_EQ(m->initial.topColor >> 24, 0xFFu);
            EXPECT_EQ(m->initial.bottomColor >> 24, 0x32u);
            spins.push_back(m->angleTrack.a);
        }
    EXPECT_EQ(spins, (std::vector<float>{0.9424778f, -0.9424778f}));
    const std::vector<CBillboard*> wind = PiecesOf("wind_00");
    ASSERT_EQ(wind.size(), 10u);
    double last = 0;
    for (const CBillboard* ring : wind) {
        const uint32_t alpha = ring->initial.color >> 24;
        EXPECT_GE(alpha, 100u);
        EXPECT_LE(alpha, 149u);
        EXPECT_EQ(ring->initial.color & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_TRUE(Near(ring->initial.position, P));
        last = std::max(last, -ring->time);
    }
    EXPECT_NEAR(last, 0.225, 1e-12);
}

TEST_F(CatalogTest, FireRingsFollowTheFastSpiralWithTheMiddleRingTurned) {
    effecttest::SoundRecorder sounds;
    const float s = 0.5f;
    CreateEffect(Request(682, s));
    std::vector<efEffect::CFire*> rings[3];
    for (efEffect::CFire* fire : Live<efEffect::CFire>())
        for (int k = 1; k <= 3; ++k)
            if (std::fabs(fire->time + (1.2 + 0.15 * k)) < 1e-9)
                rings[k - 1].push_back(fire);
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(rings[k - 1].size(), 8u) << k;
        for (const efEffect::CFire* fire : rings[k - 1]) {
            const D3DXVECTOR3 o = fire->spot.position - P;
            EXPECT_NEAR(std::hypot(o.x, o.z), 6.0f * k * s, 1e-4);
            const float a = std::atan2(o.z, o.x);
            const float step = kEffectPi / 4, shift = k == 2 ? kEffectPi / 8 : 0.0f;
            const float off = std::remainder(a - shift, step);
            EXPECT_NEAR(off, 0, 1e-4) << k;
            EXPECT_EQ(fire->spot.emberCount, 24);
        }
    }
    EXPECT_NE(sounds.Heard().find("ef078b+1 ef079+1"), std::string::npos) << sounds.Heard();
}

// The flame spiral at speed 2 makes what it makes at speed 1 with every time halved: the fires' places and
// start delays, the rings', waves' and lights' delays and the sounds' delays.
TEST_F(CatalogTest, FlameSpiralHalvesEveryTimeAtDoubleSpeed) {
    effecttest::SoundRecorder sounds;
    struct Trace {
        std::vector<D3DXVECTOR3> places;
        std::vector<double> delays;
        std::vector<std::string> sounds;
    };
    auto trace = [&](int id, double factor) {
        CEffect::ClearAll();
        sounds.Clear();
        SeedDraws();
        EXPECT_EQ(CreateEffect(Request(id, 0.5f)), nullptr);
        Trace t;
        for (CEffect* e : CEffectTable::Get().entries) {
            if (auto* fire = dynamic_cast<efEffect::CFire*>(e))
                t.places.push_back(fire->spot.position);
            if (e && !dynamic_cast<CSoundEffect*>(e))
                t.delays.push_back(std::round(-e->time * factor * 1e9) / 1e9);
            if (auto* sound = dynamic_cast<CSoundEffect*>(e))
                t.sounds.push_back(std::string(sound->name.begin(), sound->name.end()) + "+" +
                                   std::to_string(std::round(-sound->time * factor * 1e9) / 1e9));
        }
        for (const CBillboard* b : PiecesOf("wind_00"))
            t.delays.push_back(std::round(-b->time * factor * 1e9) / 1e9);
        return t;
    };
    const Trace slow = trace(428, 1.0);
    const Trace fast = trace(681, 2.0);
    EXPECT_EQ(slow.places.size(), 102u);
    EXPECT_GE(slow.delays.size(), 102u + 3 + 2 + 20);
    EXPECT_TRUE(slow.places == fast.places);
    EXPECT_EQ(slow.delays, fast.delays);
    EXPECT_EQ(slow.sounds, fast.sounds);
    // The last pair is the great fire on the point, at 1.0 s in the fast spiral.
    CEffect::ClearAll();
    CreateEffect(Request(681, 0.5f));
    const std::vector<efEffect::CFire*> fires = Live<efEffect::CFire>();
    ASSERT_EQ(fires.size(), 102u);
    for (const efEffect::CFire* last : {fires[100], fires[101]}) {
        EXPECT_TRUE(Near(last->spot.position, P));
        EXPECT_NEAR(last->time, -1.0, 1e-12);
        EXPECT_EQ(last->spot.emberCount, 36);
    }
}

} // namespace

} // namespace SmallStrikes_test
