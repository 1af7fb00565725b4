// Arrows: the path and its end, the hit by mode and level, the trail's points and the head's groups, the end
// of the flight, the model drawn unlit, the leaves, and the shots and ids that fire them.
#include "effects/Beam.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectModel.h"
#include "effects/catalog/Arrow.h"
#include "effects/catalog/SkillAndRotateHits.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace Arrow_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10), T(20, 0, 10);

// A mesh the arrow finds under its key; records the calls and the lighting state each render saw.
class ArrowGraphics : public IEffectGraphics {
  public:
    D3DObject* FindMeshObject(const WCHAR*) override {
        ++finds;
        return reinterpret_cast<D3DObject*>(&token);
    }
    void UpdateMeshObject(D3DObject*, double dt) override {
        calls.push_back(dt == 0 ? "update 0" : "update");
    }
    void SetMeshObjectWorld(D3DObject*, const D3DXMATRIX* m) override {
        calls.push_back("world");
        world = *m;
    }
    void RenderMeshObject(D3DObject*) override {
        DWORD lighting = 99;
        D3DApplication::Get()->device->GetRenderState(D3DRS_LIGHTING, &lighting);
        calls.push_back("render lighting " + std::to_string(lighting));
    }
    int finds = 0;
    std::vector<std::string> calls;
    D3DXMATRIX world;
    int token = 0;
};

TEST_F(CatalogTest, ArrowPathPassesItsMiddleAndHoldsAtTheTarget) {
    const D3DXVECTOR3 M(10, 5, 10);
    efEffect::CArrow arrow(&P, &M, &T, 1, 0.3f, 0, 0, 1, 1, 1.0);
    EXPECT_TRUE(Near(arrow.PathPoint(0), P));
    EXPECT_TRUE(Near(arrow.PathPoint(0.5f), M));
    EXPECT_TRUE(Near(arrow.PathPoint(1), T));
    EXPECT_GT(arrow.PathDirection(0.5f).x, 0.99f) << "along the chord at the middle";
    EXPECT_GT(arrow.PathPoint(0.25f).y, 0.0f);
    // Arc height 0: the hit shot flies straight.
    efEffect::CArrow* straight = BuildArrowHit(1, P, T, 0, 1, 1.0);
    for (float u : {0.1f, 0.3f, 0.7f, 0.9f})
        EXPECT_NEAR(straight->PathPoint(u).y, 0.0f, 1e-5f) << u;
    delete straight;
    // After D the head and new trail points stay at the target.
    EffectRef<efEffect::CArrow> flying(BuildArrowHit(2, P, T, 4, 1, 0.3));
    Step(0);
    Step(0.1, 4);
    ASSERT_TRUE(flying);
    const CEffectBeam* trail = flying->trail;
    EXPECT_TRUE(Near(trail->points[trail->lastIndex], T));
    EXPECT_TRUE(Near(trail->points[trail->lastIndex - 1], T));
}

TEST_F(CatalogTest, ArrowHitsOnlyInModeZeroByItsLevel) {
    const struct {
        int32_t mode, level;
        const char* sounds;
        size_t rotateHits;
    } cases[] = {{0, 0, "ef037", 0},
                 {0, 1, "ef044 ef037 sb023", 0},
                 {0, 2, "ef044 ef037 sb023 ef060", 0},
                 {0, 3, "ef044 ef037 sb023 ef060 ef803", 1},
                 {1, 3, "ef933 ef037", 0},
                 {3, 3, "ef933 ef037 ef044 ef048 ef082 ef703 ef931", 0}};
    effecttest::SoundRecorder sounds;
    for (const auto& c : cases) {
        CEffect::ClearAll();
        sounds.Clear();
        EffectRef<efEffect::CArrow> arrow(new efEffect::CArrow(&P, &P, &T, 1, 0, 0, c.mode, c.level, 0, 0.2));
        Step(0);
        Step(0.05, 5);
        ASSERT_TRUE(arrow) << c.mode << c.level;
        EXPECT_TRUE(arrow->arrived) << c.mode << c.level;
        EXPECT_EQ(sounds.Heard(), c.sounds) << c.mode << " " << c.level;
        EXPECT_EQ(Live<efEffect::CRotateHit>().size(), c.rotateHits);
        if (c.rotateHits) {
            EXPECT_EQ(Live<efEffect::CRotateHit>()[0]->colour, 0xC8FF6446u);
        }
        Step(0.1); // 0.35 s
        EXPECT_TRUE(arrow) << "until D + 0.2 s without a trail";
        Step(0.06);
        EXPECT_FALSE(arrow);
    }
}

TEST_F(CatalogTest, ArrowTrailTakesAPointPerMarkAndTheHeadAGroupPerUpdate) {
    EffectRef<efEffect::CArrow> arrow(new efEffect::CArrow(&P, &P, &T, 1, 0.5f, 2, 3, 0, 0, 1.0));
    Step(0);
    const int before = arrow->trail->PointCount();
    Step(0.1); // three 0.03 s marks, five 0.02 s ones
    EXPECT_EQ(arrow->trail->PointCount() - before, 3);
    EXPECT_EQ(PiecesOf("effect06").size(), 9u) << "three streaks per point";
    EXPECT_EQ(Live<CEffectModel>().size(), 3u) << "a cone per point in mode 3";
    EXPECT_EQ(PiecesOf("cross_00").size(), 2u) << "one head group however many marks passed";
    EXPECT_EQ(PiecesOf("ball_02").size(), 1u);
    // The trail's glows outlive the flight only until the arrow ends; without points left it ends early.
    EXPECT_EQ(arrow->trail->primitives.size(), 2u);
    EXPECT_FALSE(arrow->trail->flags & EFFECT_REGISTERED) << "the arrow drives its trail";
}

TEST_F(CatalogTest, ArrowModelIsDrawnUnlitAndTheBlueArrowHasNone) {
    ArrowGraphics graphics;
    SetEffectGraphics(&graphics);
    device().SetRenderState(D3DRS_LIGHTING, TRUE);
    {
        efEffect::CArrow arrow(&P, &P, &T, 2, 0, 0, 1, 0, 0, 1.0);
        EXPECT_EQ(graphics.finds, 1);
        arrow.time = 0.5;
        arrow.Update(0.5);
        ASSERT_TRUE(arrow.Draw());
        EXPECT_EQ(graphics.calls, (std::vector<std::string>{"world", "update 0", "render lighting 0"}));
        DWORD lighting = 0;
        device().GetRenderState(D3DRS_LIGHTING, &lighting);
        EXPECT_EQ(lighting, (DWORD)TRUE) << "restored";
        EXPECT_NEAR(graphics.world._11 * graphics.world._11 + graphics.world._12 * graphics.world._12 +
                        graphics.world._13 * graphics.world._13,
                    4.0f, 1e-3f)
            << "scaled by the size";
        const D3DXVECTOR3 ahead =
            arrow.PathPoint(0.5f) + arrow.PathDirection(0.5f) * ((1 - 0.8f * 0.5f) * 3 * 2);
        EXPECT_TRUE(
            Near(D3DXVECTOR3(graphics.world._41, graphics.world._42, graphics.world._43), ahead, 1e-3f))
            << "set forward along its path, less as it flies";
    }
    graphics.finds = 0;
    efEffect::CArrow blue(&P, &P, &T, 2, 0, 0, 1, 0, 1, 1.0);
    EXPECT_EQ(graphics.finds, 0) << "the blue arrow loads no model";
    EXPECT_EQ(blue.model, nullptr);
    SetEffectGraphics(nullptr);
}

TEST_F(CatalogTest, ChargedShotsFlashAtTheStartAndArriveSilently) {
    effecttest::SoundRecorder sounds;
    for (const uint8_t blue : {0, 1}) {
        CEffect::ClearAll();
        sounds.Clear();
        SEffectRequest q = Request(70, 2);
        q.target = T;
        q.SetValue(0.2f);
        q.SetValue2(blue ? 1.0f : 0.0f);
        EXPECT_EQ(CreateEffect(q), nullptr);
        const std::vector<efEffect::CArrow*> arrows = Live<efEffect::CArrow>();
        ASSERT_EQ(arrows.size(), 1u);
        EXPECT_EQ(arrows[0]->mode, 2);
        EXPECT_EQ(arrows[0]->blue, blue);
        EXPECT_FLOAT_EQ(arrows[0]->beamWidth, 1.4f);
        EXPECT_FLOAT_EQ(arrows[0]->sparkSize, 8);
        const std::vector<CBillboard*> flashes = PiecesOf("hit1");
        ASSERT_EQ(flashes.size(), 4u);
        EXPECT_EQ(flashes[0]->initial.color, blue ? 0x646464C8u : 0x64C86432u);
        EXPECT_FLOAT_EQ(flashes[0]->sizeTrack.a.x, 6) << "not scaled";
        EXPECT_EQ(PiecesOf("circle_11").size(), 2u);
        EXPECT_EQ(PiecesOf("circle_04").size(), 1u);
        Step(0);
        Step(0.05, 5);
        EXPECT_EQ(sounds.Heard(), "ef933 ef037 ef044 ef048") << "no hit on arrival";
    }
}

TEST_F(CatalogTest, ArrowIdsFireTheirShotsAndTheLeavesFall) {
    const struct {
        int id;
        int32_t mode, level;
        float beam, spark;
        uint8_t blue;
    } cases[] = {{69, 1, 0, 1.4f, 0, 1}, {71, 3, 0, 4.2f, 12, 1}, {238, 2, 0, 1.4f, 8, 0},
                 {74, 0, 1, 0.4f, 0, 0}, {225, 0, 1, 0.4f, 0, 0}, {75, 0, 2, 0.6f, 0, 0},
                 {76, 0, 3, 0.8f, 6, 0}, {379, 0, 3, 0.8f, 6, 0}, {273, 0, 3, 0.8f, 6, 1},
                 {593, 0, 2, 0.6f, 0, 0}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        WatchingCatalog watching({CatalogOp::SpawnMapleBurst});
        SetEffectCatalog(&watching);
        SEffectRequest q = Request(c.id, 2);
        q.target = T;
        q.SetValue(0.1f);
        q.SetValue2(3.0f);
        const size_t unread = watching.UnreadCallCount();
        EXPECT_EQ(CreateEffect(q), nullptr) << c.id;
        EXPECT_EQ(watching.UnreadCallCount(), unread) << c.id << ": an argument went unread";
        const std::vector<efEffect::CArrow*> arrows = Live<efEffect::CArrow>();
        ASSERT_EQ(arrows.size(), 1u) << c.id;
        efEffect::CArrow* a = arrows[0];
        EXPECT_EQ(a->mode, c.mode) << c.id;
        EXPECT_EQ(a->hitLevel, c.level) << c.id;
        EXPECT_FLOAT_EQ(a->beamWidth, c.beam) << c.id;
        EXPECT_FLOAT_EQ(a->sparkSize, c.spark) << c.id;
        EXPECT_EQ(a->blue, c.blue) << c.id;
        if (c.mode == 0) {
            EXPECT_FLOAT_EQ(a->middle.y, 3.0f) << c.id << ": the arc height above the middle";
        }
        EffectRef<efEffect::CArrow> held(a);
        Step(0);
        Step(0.05, 3);
        EXPECT_EQ(watching.calls.size(), c.id == 593 ? 1u : 0u) << c.id;
        if (c.id == 593) {
            EXPECT_EQ(watching.calls[0], "SpawnMapleBurst((20, 0, 10), 10)");
        }
        SetEffectCatalog(nullptr);
        InstallEffectCatalog();
    }
}

} // namespace

} // namespace Arrow_test
