// The fireball shot: its kinds' colours, the scale fallback, the trail puffs along the line, the row of
// fires and their start, and a flight time of 0.
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/Fireball.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <algorithm>

namespace Fireball_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10), T(20, 0, 10);

SEffectRequest Shot(float scale, int32_t kind, float flight) {
    SEffectRequest q;
    q.id = 674;
    q.position = P;
    q.scale = D3DXVECTOR3(scale, scale, scale);
    q.target = T;
    q.variant = kind;
    q.SetValue(flight);
    return q;
}

TEST_F(CatalogTest, FireballKindsAndScaleFallBack) {
    for (int32_t kind : {0, 2, 3, 6, 9})
        EXPECT_EQ(FireballKindColours(kind).smoke, 0x96FFFFFFu) << kind;
    EXPECT_EQ(FireballKindColours(1).spark, 0xC8F0321Fu);
    EXPECT_EQ(FireballKindColours(7).flame, 0x786464C8u);
    CreateEffect(Shot(0, 4, 1.0f));
    const std::vector<efEffect::CFireball*> balls = Live<efEffect::CFireball>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_FLOAT_EQ(balls[0]->size, 3.0f) << "a scale of 0 reads 3";
    EXPECT_EQ(balls[0]->colour, 0x96969632u);
}

TEST_F(CatalogTest, FireballTrailsPuffsAlongItsLine) {
    auto* ball = new efEffect::CFireball(&P, &T, 0x96FFFFFF, 1.0, 3);
    EffectRef<CEffect> ref(ball);
    Step(0);
    const size_t before = PiecesOf("smoke").size(); // the ball
    Step(0.125);
    std::vector<CBillboard*> puffs = PiecesOf("smoke");
    ASSERT_EQ(puffs.size(), before + 5) << "one per 0.025 s of flight however long the frame";
    std::vector<float> xs;
    for (size_t i = before; i < puffs.size(); ++i)
        xs.push_back(puffs[i]->initial.position.x);
    std::sort(xs.begin(), xs.end());
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i] - xs[i - 1], 0.5f, 1e-3f) << "0.025 s of flight apart";
    Step(0.875);
    EXPECT_FALSE(ref) << "it ends when its flight time is up";
}

TEST_F(CatalogTest, FireballLightsFiveFiresWhenItLands) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Shot(3, 1, 0.5f));
    const std::vector<efEffect::CFire*> fires = Live<efEffect::CFire>();
    ASSERT_EQ(fires.size(), 5u);
    std::vector<float> zs;
    int sparking = 0;
    for (const efEffect::CFire* f : fires) {
        zs.push_back(f->spot.position.z - T.z);
        sparking += f->spot.emberCount > 0;
        const double i = std::fabs(f->spot.position.z - T.z) / 7;
        EXPECT_NEAR(f->time, -(0.5 + 0.15 * i), 1e-9);
    }
    std::sort(zs.begin(), zs.end());
    EXPECT_EQ(zs, (std::vector<float>{-14, -7, 0, 7, 14}));
    EXPECT_EQ(sparking, 1) << "only the centre fire sparks";
    EXPECT_EQ(sounds.Heard(), "ef064 ef063 ef063+0.5 ef064+0.5 ef704+0.5 ef703+0.5");
    CEffect::ClearAll();
    // A flight time of 0: the ball ends at once and the fires start at once.
    CreateEffect(Shot(3, 1, 0));
    EffectRef<CEffect> ball(Live<efEffect::CFireball>().at(0));
    for (const efEffect::CFire* f : Live<efEffect::CFire>())
        EXPECT_LE(f->time, 0.0);
    Step(0);
    EXPECT_FALSE(ball);
}

} // namespace

} // namespace Fireball_test
