// The Shingaryusen thrust's balls, rings and direction.
#include "effects/catalog/Arrow.h"
#include "effects/catalog/Shingaryusen.h"
#include "effects/catalog/ThrustHits.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace Shingaryusen_test {

namespace {

using namespace catalogtest;

TEST_F(CatalogTest, ShingaryusenStreamsThirtySixBallsAndRingsForItsPhase) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(604, 1);
    q.direction.x = 3.14159265f / 2;
    EXPECT_EQ(CreateEffect(q), nullptr);
    // The thrust hit plays its own two first; the list's repeats of them merge.
    EXPECT_EQ(sounds.Heard(), "ef704 ef933 ef044 ef048 ef082 ef703 ef931");
    ASSERT_EQ(Live<efEffect::CShingaryusen>().size(), 1u);
    EXPECT_EQ(Live<efEffect::CArrow>().size(), 1u);
    EXPECT_EQ(Live<efEffect::CHitThrust2>().size(), 1u);
    EffectRef<efEffect::CShingaryusen> thrust(Live<efEffect::CShingaryusen>()[0]);
    EXPECT_TRUE(Near(thrust->direction, D3DXVECTOR3(1, 0, 0))) << "yaw pi/2 thrusts along +x";
    Step(0);
    EXPECT_EQ(thrust->balls, 0) << "the first update emits nothing";
    EXPECT_TRUE(PiecesOf("wind_00").empty());
    Step(0.025);
    EXPECT_EQ(thrust->balls, 2);
    const std::vector<CBillboard*> rings = PiecesOf("wind_00");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_TRUE(Near(rings[0]->initial.position, q.position)) << "the first ring at the position";
    Step(0.2); // 0.225 s: the ring phase is over
    EXPECT_EQ(thrust->balls, 22);
    EXPECT_EQ(PiecesOf("wind_00").size(), 15u);
    Step(0.13); // 0.355 s
    ASSERT_TRUE(thrust);
    EXPECT_EQ(thrust->balls, 35);
    Step(0.5);
    EXPECT_FALSE(thrust) << "ends with its 36th ball, never more";
}

TEST_F(CatalogTest, ShingaryusenYawZeroThrustsAlongZ) {
    const D3DXVECTOR3 P(0, 0, 10), v(0, 0, 2);
    efEffect::CShingaryusen thrust(0.15, &P, &v, 6);
    thrust.Unregister();
    EXPECT_TRUE(Near(thrust.direction, D3DXVECTOR3(0, 0, 1)));
}

} // namespace

} // namespace Shingaryusen_test
