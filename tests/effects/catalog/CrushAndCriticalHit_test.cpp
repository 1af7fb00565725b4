// The crush's rise, bursts, animation, fade and release on a graphics fake, the critical hit's two bursts
// and its end, and the ten delayed thrusts of the thrust volley row.
#include "effects/EffectModel.h"
#include "effects/catalog/CrushAndCriticalHit.h"
#include "effects/catalog/IceNeedleLine.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace CrushAndCriticalHit_test {

namespace {

using namespace catalogtest;

// Mesh objects made of nothing: what the crush asks of its model, written down.
class MeshGraphics : public IEffectGraphics {
  public:
    D3DObject* FindMeshObject(const WCHAR*) override { return nullptr; }
    HRESULT CreateMeshObject(D3DObject** slot, const WCHAR*) override {
        *slot = loads ? reinterpret_cast<D3DObject*>(&token) : nullptr;
        return loads ? S_OK : E_FAIL;
    }
    void ReleaseMeshObject(D3DObject*) override { ++releases; }
    void PlaceMeshObject(D3DObject*, const D3DXVECTOR3& p, const D3DXVECTOR3& s, float yaw) override {
        place = p, scale = s, spin = yaw;
    }
    void SetMeshObjectAnimation(D3DObject*, double transition, int index) override {
        animations.push_back({transition, index});
    }
    void UpdateMeshObject(D3DObject*, double dt) override { advanced += dt; }
    void SetMeshObjectAlpha(D3DObject*, int a) override { alpha = a; }
    void RenderMeshObject(D3DObject*) override { ++renders; }

    bool loads = true;
    int token = 0, releases = 0, renders = 0, alpha = -1;
    double advanced = 0;
    D3DXVECTOR3 place{}, scale{};
    float spin = 0;
    std::vector<std::pair<double, int>> animations;
};

class CrushTest : public CatalogTest {
  protected:
    void SetUp() override {
        CatalogTest::SetUp();
        SetEffectGraphics(&graphics);
    }
    void TearDown() override {
        CatalogTest::TearDown();
        SetEffectGraphics(nullptr);
    }
    // One frame: the update pass, then the draw of layer 0.
    static void Frame(double dt) {
        Step(dt);
        CEffect::DrawLayer(0, -1);
    }
    // The crush id 409 makes at scale 12 (k = 1.25), alone.
    static EffectRef<efEffect::CCrush> MakeCrush() {
        return EffectRef<efEffect::CCrush>(dynamic_cast<efEffect::CCrush*>(
            CallCatalog(CatalogOp::CCrush, {CatalogArg::Point(D3DXVECTOR3(0, -1.25f, 10)),
                                            CatalogArg::Point(D3DXVECTOR3(2.5f, 5, 2.5f))})));
    }
    MeshGraphics graphics;
};

TEST_F(CrushTest, RisesBurstsAnimatesFadesAndLetsItsModelGo) {
    effecttest::SoundRecorder sounds;
    EffectRef<efEffect::CCrush> crush = MakeCrush();
    ASSERT_TRUE(crush);
    EXPECT_TRUE(Near(crush->position, D3DXVECTOR3(0, -1.25f, 10)));
    EXPECT_TRUE(Near(crush->size, D3DXVECTOR3(2.5f, 5, 2.5f)));
    EXPECT_EQ(crush->layer, 0);
    EXPECT_EQ(PiecesOf("circle_18").size(), 1u) << "the ground ring";
    EXPECT_EQ(Live<CEffectModel>().size(), 3u) << "the three flame cones";
    Frame(0);
    Frame(0.02);
    EXPECT_EQ(sounds.Heard(), "ef073 ef060") << "at 0.01 s";
    // Rising: below the ground by the sink depth's share, 0.6 of the height lower still.
    const float a = 0.02f / 0.15f;
    EXPECT_NEAR(graphics.place.y, -1.25f + (1 - a * a) * -10 - 0.6f * 5, 1e-4f);
    EXPECT_TRUE(Near(graphics.scale, D3DXVECTOR3(3, 6, 3)));
    EXPECT_FLOAT_EQ(graphics.spin, crush->spin);
    EXPECT_EQ(PiecesOf("ball_02").size(), 0u);
    ASSERT_EQ(graphics.animations.size(), 1u) << "set 0 chosen at the first draw";
    EXPECT_EQ(graphics.animations[0], std::make_pair(0.0, 0));
    Frame(0.12); // 0.14 s
    EXPECT_EQ(PiecesOf("ball_02").size(), 0u);
    Frame(0.02); // 0.16 s: the first burst, risen into place
    EXPECT_EQ(PiecesOf("ball_02").size(), 24u);
    EXPECT_NEAR(graphics.place.y, -1.25f - 3, 1e-4f);
    sounds.Clear();
    Frame(0.78); // 0.94 s
    EXPECT_EQ(PiecesOf("circle_11").size(), 0u);
    EXPECT_EQ(graphics.advanced, 0.0) << "no animation before the second burst";
    Frame(0.02); // 0.96 s: the second burst
    EXPECT_EQ(PiecesOf("circle_11").size(), 1u);
    EXPECT_EQ(PiecesOf("ball_02").size(), 36u);
    EXPECT_EQ(sounds.Heard(), "ef060 ef061");
    Frame(0.5); // 1.46 s
    EXPECT_NEAR(graphics.advanced, 0.5, 1e-9) << "the timer's growth since the last draw";
    EXPECT_EQ(graphics.alpha, 255);
    Frame(0.48); // 1.94 s
    EXPECT_EQ(graphics.alpha, 255);
    Frame(0.26); // 2.2 s
    EXPECT_EQ(graphics.alpha, 127);
    const int renders = graphics.renders;
    Frame(0.24); // 2.44 s
    EXPECT_EQ(graphics.renders, renders + 1);
    EXPECT_EQ(graphics.releases, 0);
    Frame(0.02); // 2.46 s: the draw lets the model go
    EXPECT_EQ(graphics.releases, 1);
    EXPECT_EQ(crush->model, nullptr);
    EXPECT_TRUE(crush) << "the draw does not end it";
    CEffect::DrawLayer(0, -1);
    CEffect::DrawLayer(0, -1);
    EXPECT_EQ(graphics.releases, 1) << "later draws find the slot empty";
    EXPECT_EQ(graphics.renders, renders + 1);
    Step(0.02);
    EXPECT_FALSE(crush) << "the update after the release ends it";
}

TEST_F(CrushTest, RowRootsTheCrushBelowThePositionWithItsModel) {
    CreateEffect(Request(409, 12));
    const std::vector<efEffect::CCrush*> live = Live<efEffect::CCrush>();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_TRUE(Near(live[0]->position, D3DXVECTOR3(0, -1.25f, 10))) << "k = 12 / 12 x 1.25 below";
    EXPECT_TRUE(Near(live[0]->size, D3DXVECTOR3(2.5f, 5, 2.5f)));
    EXPECT_FLOAT_EQ(live[0]->sinkDepth, -10);
    EXPECT_NE(live[0]->model, nullptr) << "crush_break";
}

TEST_F(CrushTest, FrameOverBothMarksGivesBothBursts) {
    EffectRef<efEffect::CCrush> crush = MakeCrush();
    Frame(0);
    Frame(1.0);
    EXPECT_EQ(PiecesOf("ball_02").size(), 36u);
    EXPECT_EQ(PiecesOf("circle_11").size(), 1u);
    EXPECT_TRUE(crush);
}

TEST_F(CrushTest, MissingModelShowsOnlyRingAndConesAndEndsAtOnce) {
    graphics.loads = false;
    EffectRef<efEffect::CCrush> crush = MakeCrush();
    ASSERT_TRUE(crush);
    EXPECT_EQ(crush->model, nullptr);
    Frame(0);
    EXPECT_FALSE(crush);
    EXPECT_EQ(PiecesOf("circle_18").size(), 1u);
    EXPECT_EQ(Live<CEffectModel>().size(), 3u) << "the ring and the cones stay";
    EXPECT_EQ(graphics.renders, 0);
}

// Per burst: the star and ring quads, three glows and 24 sparks.
TEST_F(CatalogTest, CriticalHitBurstsTwiceAndEnds) {
    struct Case {
        std::vector<double> frames;
        size_t stars;
        bool alive; // after the frames
    };
    const Case cases[] = {
        {{0.005}, 0, true},       {{0.02}, 1, true}, {{0.02, 0.12}, 1, true},
        {{0.02, 0.14}, 2, false}, {{0.2}, 1, false}, // one frame over both marks: the first burst, then the
                                                     // end
    };
    for (const Case& c : cases) {
        CEffect::ClearAll();
        const size_t stars = PiecesOf("recite_0").size(), sparks = PiecesOf("ball_03").size();
        CreateEffect(Request(508));
        ASSERT_EQ(Live<efEffect::CCriticalHit>().size(), 1u);
        EffectRef<efEffect::CCriticalHit> hit(Live<efEffect::CCriticalHit>()[0]);
        EXPECT_EQ(hit->starColour, 0x7864B4DCu);
        EXPECT_EQ(hit->glowColour, 0xA06464C8u);
        Step(0);
        for (double dt : c.frames)
            Step(dt);
        EXPECT_EQ(PiecesOf("recite_0").size() - stars, 4 * c.stars) << "a star and three glows a burst";
        EXPECT_EQ(PiecesOf("circle_01").size(), c.stars);
        EXPECT_GE(PiecesOf("ball_03").size() - sparks, 24 * c.stars);
        EXPECT_EQ((bool)hit, c.alive);
    }
}

TEST_F(CatalogTest, CriticalStarFacesTheCameraTiltedAndGrows) {
    CreateEffect(Request(508));
    Step(0);
    Step(0.02);
    std::vector<CBillboard*> stars = PiecesOf("circle_01");
    ASSERT_EQ(stars.size(), 1u);
    auto* ring = dynamic_cast<CPrimitive*>(stars[0]);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->axisFlag, 1);
    EXPECT_EQ(ring->depthTest, 0);
    EXPECT_NEAR(D3DXVec3Length(&ring->facingAxis), 1.0f, 1e-4f);
    EXPECT_LT(ring->facingAxis.y, 0.95f) << "tilted by the burst's pitch and roll";
    const float T = ring->sizeTrack.a.x / 0.87f;
    EXPECT_GE(T, 45 * 0.9f - 1e-3f);
    EXPECT_LE(T, 45 * 1.1f + 1e-3f);
}

TEST_F(CatalogTest, ColourSparkBurstFliesOutWithinReach) {
    const D3DXVECTOR3 P(1, 2, 3);
    SpawnColorSparkBurst(P, 0x123456, 2);
    const std::vector<CBillboard*> sparks = PiecesOf("ball_03");
    ASSERT_EQ(sparks.size(), 24u);
    for (CBillboard* b : sparks) {
        EXPECT_EQ(b->initial.color & 0xFFFFFF, 0x123456u);
        EXPECT_GE(b->initial.color >> 24, 128u);
        const D3DXVECTOR3 reach = b->positionTrack.a - P;
        EXPECT_LE(D3DXVec3Length(&reach), 1.5f * 1.2f * 2 + 1e-4f);
        EXPECT_EQ(b->depthTest, 0);
    }
}

// Ten thrusts from points round the position, 0.1 s apart, all along the request's yaw.
TEST_F(CatalogTest, ThrustVolleyDelaysTenThrustsAlongOneDirection) {
    SEffectRequest q = Request(249, 2);
    q.direction.x = kEffectPi / 2;
    CreateEffect(q);
    const std::vector<efEffect::CHitThrust3*> thrusts = Live<efEffect::CHitThrust3>();
    ASSERT_EQ(thrusts.size(), 10u);
    for (size_t i = 0; i < thrusts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(thrusts[i]->time, -0.1 * (double)i, 1e-9);
        EXPECT_TRUE(Near(thrusts[i]->direction, D3DXVECTOR3(1, 0, 0))) << "sin a, 0, cos a";
        const D3DXVECTOR3 off = thrusts[i]->position - q.position;
        EXPECT_LE(D3DXVec3Length(&off), 1.0f + 1e-4f) << "within half the scale";
    }
    EXPECT_FALSE(Near(thrusts[0]->position, thrusts[1]->position));
}

} // namespace

} // namespace CrushAndCriticalHit_test
