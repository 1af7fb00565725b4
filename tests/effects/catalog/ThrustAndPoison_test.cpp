// Thrust hits, the flare, thrust sparks and ice chips, poison bubbles, the swirl pillar and blood: timings,
// counts, directions and the faults guarded against.
#include "effects/EffectModel.h"
#include "effects/catalog/PoisonAndBlood.h"
#include "effects/catalog/ThrustHits.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <algorithm>
#include <cmath>

namespace ThrustAndPoison_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, ThrustHitLaunchesConesOnceRingsAndFourSpikes) {
    const D3DXVECTOR3 along(1, 0, 0);
    auto* hit = new efEffect::CHitThrust2(&P, &along, 0, 1);
    EffectRef<> held(hit);
    Step(0);
    Step(0.004);
    EXPECT_TRUE(Live<CEffectModel>().empty());
    Step(0.002); // passes 0.005 s: the two cones
    EXPECT_EQ(Live<CEffectModel>().size(), 2u);
    Step(0.01, 30); // 0.306 s at a steady rate
    EXPECT_EQ(hit->spikes, 4) << "four spikes, one per 0.035 s";
    EXPECT_EQ(PiecesOf("circle_11").size(), 4u);
    Step(0.05);
    EXPECT_FALSE(held) << "0.35 s";
    // Later rings travel further along the thrust.
    std::vector<CEffectModel*> rings;
    for (CEffectModel* m : Live<CEffectModel>())
        if (m->duration == 0.225)
            rings.push_back(m);
    ASSERT_GE(rings.size(), 2u);
    auto byAge = [](const CEffectModel* a, const CEffectModel* b) { return a->time > b->time; };
    std::sort(rings.begin(), rings.end(), byAge);
    EXPECT_LT(rings.front()->initial.position.x, rings.back()->initial.position.x) << "the oldest nearest";
}

TEST_F(CatalogTest, ThrustHitDirectionLengthScalesItsOffsets) {
    for (float length : {1.0f, 2.0f}) {
        CEffect::ClearAll();
        const D3DXVECTOR3 along(length, 0, 0);
        EffectRef<> held(new efEffect::CHitThrust2(&P, &along, 1, 1));
        Step(0);
        Step(0.01);
        const std::vector<CEffectModel*> cones = Live<CEffectModel>();
        ASSERT_FALSE(cones.empty());
        EXPECT_FLOAT_EQ(cones[0]->initial.position.x, P.x - 2.25f * length) << length;
    }
}

TEST_F(CatalogTest, ThrustHitInOneLongFrameAndWithoutMeshes) {
    const D3DXVECTOR3 along(1, 0, 0);
    auto* hit = new efEffect::CHitThrust2(&P, &along, 0, 1);
    EffectRef<efEffect::CHitThrust2> held(hit);
    Step(0);
    Step(0.5);
    EXPECT_FALSE(held) << "ends in the same call";
    EXPECT_EQ(PiecesOf("circle_11").size(), 14u) << "a long frame makes all its spikes, past four";
    CEffect::ClearAll();
    EffectRef<> failing(new efEffect::CHitThrust2(&P, &along, 0, 1));
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    Step(0);
    Step(0.01);
    device().Fail("CreateVertexBuffer", D3D_OK);
    EXPECT_FALSE(failing) << "a cone that cannot be built ends the hit";
}

TEST_F(CatalogTest, ThrustIdsAndTheFlareTheirHoldersKeep) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(137, 2);
    q.direction.x = -1;
    CEffect* made = CreateEffect(q);
    auto* hit = dynamic_cast<efEffect::CHitThrust2*>(made);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->direction, D3DXVECTOR3(-1, 0, 0));
    EXPECT_FLOAT_EQ(hit->scale, 1.0f);
    EXPECT_EQ(PiecesOf("spark_ball").size(), 24u);
    CEffect::ClearAll();
    std::unique_ptr<CEffect> flare(CreateEffect(Request(144, 2)));
    auto* burst = dynamic_cast<efEffect::CFlareBurst*>(flare.get());
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->slot, -1);
    Step(0);
    Step(1.0, 2);
    EXPECT_DOUBLE_EQ(burst->carrier->time, 0.0) << "only its holder drives it";
    burst->time += 0.7;
    EXPECT_FALSE(burst->Update(0.7));
    CEffect::ClearAll();
    CEffect* ice = CreateEffect(Request(138, 2));
    auto* blue = dynamic_cast<efEffect::CHitThrust2*>(ice);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(blue->blue, 1);
    EXPECT_EQ(PiecesOf("ice_01").size(), 12u);
}

TEST_F(CatalogTest, BubbleSprayTurnsUpOntoItsAxis) {
    const struct {
        D3DXVECTOR3 axis;
        bool identity;
    } cases[] = {{{0, 1, 0}, true}, {{0, -1, 0}, false}, {{1, 0, 0}, false}};
    for (const auto& c : cases) {
        efEffect::CBubblePoison spray(&P, &c.axis, 0xC832C832, 1);
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &up, &spray.orientation);
        EXPECT_TRUE(Near(turned, c.axis, 1e-5f)) << c.axis.x << " " << c.axis.y;
        if (c.identity) {
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            EXPECT_EQ(spray.orientation, identity);
        }
        if (c.axis.y < 0) {
            // Turned by pi about (-1, 0, 0): z flips too.
            const D3DXVECTOR3 forward(0, 0, 1);
            D3DXVECTOR3 back;
            D3DXVec3TransformNormal(&back, &forward, &spray.orientation);
            EXPECT_TRUE(Near(back, D3DXVECTOR3(0, 0, -1), 1e-5f));
        }
    }
}

TEST_F(CatalogTest, BubbleSprayEmitsTenEveryTenthForASecond) {
    const D3DXVECTOR3 axis(0, 0, 1);
    EffectRef<> held(new efEffect::CBubblePoison(&P, &axis, 0xC8C86432, 1));
    Step(0);
    Step(0.25);
    const size_t first = PiecesOf("bubble_00").size();
    EXPECT_TRUE(first == 20 || first == 30) << first;
    Step(0.25, 3);
    EXPECT_FALSE(held);
}

TEST_F(CatalogTest, BloodSplashOfSizeZeroStillSounds) {
    effecttest::SoundRecorder sounds;
    BuildBloodSplash(&P, 0);
    EXPECT_EQ(PiecesOf("blood_00").size(), 25u);
    for (CBillboard* b : PiecesOf("blood_00"))
        EXPECT_EQ(b->initial.size.x, 0.0f);
    EXPECT_EQ(sounds.Heard(), "ef098 sb022 sb023");
}

TEST_F(CatalogTest, IdsOfThrustsPoisonAndBlood) {
    const struct {
        int id;
        bool returns;
        const char* outline;
    } cases[] = {
        {137, true, nullptr},
        {138, true, nullptr},
        {144, true, nullptr},
        {575, false, nullptr},
        {578, false, nullptr},
        {579, false, nullptr},
        {141, false, "ball_02 x20 ball_03 x2"},
        {26, false, "blood_00 x25"},
        {514, false, "blood_00 x25"},
        {467, false, "blood_01"},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        const size_t unread = TheEffectCatalog().UnreadCallCount();
        SEffectRequest q = Request(c.id, 1.5f);
        q.direction.x = 0.5f;
        CEffect* made = CreateEffect(q);
        EXPECT_EQ(made != nullptr, c.returns) << c.id;
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << c.id;
        if (c.outline) {
            EXPECT_EQ(Outline(Pieces()), c.outline) << c.id;
        }
        EffectRef<> main(made);
        if (made && made->slot < 0)
            made->Register(1);
        Step(0);
        for (int i = 0; i < 50 && (main || !Pieces().empty()); ++i)
            Step(0.1);
        EXPECT_FALSE(main) << c.id;
        EXPECT_TRUE(Pieces().empty()) << c.id;
    }
}

} // namespace

} // namespace ThrustAndPoison_test
