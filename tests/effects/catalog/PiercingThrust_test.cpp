// The piercing thrust: its motes and smoke, the lance and the ten cone pairs, the size of a request of scale
// 0, and meshes that cannot be built.
#include "effects/EffectModel.h"
#include "effects/catalog/PiercingThrust.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace PiercingThrust_test {

namespace {

using namespace catalogtest;

TEST_F(CatalogTest, ThrustLaysMotesAlongTheLineAndSmokesOnlyFor628) {
    const struct {
        int id;
        size_t smoke;
    } cases[] = {{556, 0}, {628, 32}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        SEffectRequest q = Request(c.id, 2);
        q.direction.x = kEffectHalfPi; // along +x
        EXPECT_EQ(CreateEffect(q), nullptr);
        const std::vector<CBillboard*> motes = PiecesOf("ball_02");
        ASSERT_EQ(motes.size(), 256u) << c.id;
        EXPECT_EQ(PiecesOf("smoke_00").size(), c.smoke) << c.id;
        for (CBillboard* mote : motes) {
            EXPECT_LE(mote->time, 0.0);
            EXPECT_GE(mote->time, -0.3 - 1e-6);
            EXPECT_EQ(mote->depthTest, 0);
        }
        EXPECT_EQ(sounds.Heard(), "ef073 ef044 ef082 ef703 ef810 ef933");
        const std::vector<efEffect::CAzusaSkill7*> thrusts = Live<efEffect::CAzusaSkill7>();
        ASSERT_EQ(thrusts.size(), 1u);
        EXPECT_FLOAT_EQ(thrusts[0]->length, 10.0f);
        EXPECT_NEAR(thrusts[0]->direction.x, 1.0f, 1e-6f);
        const std::vector<CEffectModel*> lance = Live<CEffectModel>();
        ASSERT_EQ(lance.size(), 1u);
        EXPECT_DOUBLE_EQ(lance[0]->duration, 0.56);
        EXPECT_FALSE(lance[0]->depthTest);
        EXPECT_TRUE(lance[0]->tiltToAxis);
        EXPECT_EQ(lance[0]->initial.topColor >> 24, 0u);
        EXPECT_EQ(lance[0]->initial.bottomColor >> 24, 150u);
    }
}

TEST_F(CatalogTest, ThrustOfScaleZeroActsAsSixAndEndsWithItsTenthPair) {
    CreateEffect(Request(556, 0));
    EffectRef<efEffect::CAzusaSkill7> thrust(Live<efEffect::CAzusaSkill7>()[0]);
    EXPECT_FLOAT_EQ(thrust->length, 30.0f);
    Step(0);
    Step(0.05);
    EXPECT_EQ(thrust->pairsMade, 2u);
    EXPECT_EQ(PiecesOf("effect06").size(), 5u) << "a streak per 0.01 s";
    Step(0.3); // crosses more steps than the eight pairs left
    EXPECT_FALSE(thrust);
    EXPECT_EQ(Live<CEffectModel>().size(), 1u + 20u);
}

TEST_F(CatalogTest, ThrustWithoutMeshesKeepsItsSoundsAndEndsAtItsFirstPair) {
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(628, 1));
    EXPECT_TRUE(Live<CEffectModel>().empty()) << "the lance is deleted";
    EXPECT_EQ(sounds.Heard(), "ef073 ef044 ef082 ef703 ef810 ef933");
    EffectRef<efEffect::CAzusaSkill7> thrust(Live<efEffect::CAzusaSkill7>()[0]);
    Step(0);
    Step(0.015);
    EXPECT_TRUE(thrust);
    Step(0.01);
    EXPECT_FALSE(thrust) << "a pair that cannot be built ends it";
    EXPECT_EQ(thrust.get(), nullptr);
    device().Fail("CreateVertexBuffer", D3D_OK);
}

} // namespace

} // namespace PiercingThrust_test
