// Flame pillars and rock spike fields: the pillar's parts, the layouts' cells and row timing, the spikes'
// sizes toward the rim, and the factory rows of the single pillar and the ring of pillars.
#include "effects/catalog/FlamePillars.h"
#include "effects/catalog/SkillAndRotateHits.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <algorithm>

namespace FlamePillars_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

size_t Count(const std::string& texture) {
    return PiecesOf(texture).size();
}

TEST_F(CatalogTest, FlamePillarShootsUpWithItsGlowSparksAndRing) {
    SpawnFlamePillar(P, 1, 2, 4, 1, 0.3, -0.1);
    const std::vector<CBillboard*> columns = PiecesOf("ball_05");
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_TRUE(Near(columns[0]->initial.size.x, 4) && Near(columns[0]->initial.size.y, 0));
    EXPECT_TRUE(Near(columns[0]->sizeTrack.a.x, 0) && Near(columns[0]->sizeTrack.a.y, 4));
    EXPECT_TRUE(Near(columns[0]->initial.anchor.y, 1)) << "standing on its point";
    EXPECT_EQ(columns[0]->initial.color, 0x64C83232u) << "red";
    EXPECT_EQ(Count("circle_02"), 1u);
    EXPECT_EQ(Count("circle_04"), 1u);
    const std::vector<CBillboard*> sparks = PiecesOf("ball_02");
    ASSERT_EQ(sparks.size(), 8u);
    for (const CBillboard* s : sparks) {
        EXPECT_GE(s->initial.color >> 24, 140u);
        EXPECT_EQ(s->initial.color & 0xFFFFFFu, 0xC83232u);
    }
    for (const CBillboard* b : Pieces()) {
        EXPECT_DOUBLE_EQ(b->time, -0.1);
        EXPECT_EQ(b->depthTest, 1);
    }
}

TEST_F(CatalogTest, PillarLayoutsLightTheirRowsOneAfterAnother) {
    struct Case {
        void (*spawn)(const D3DXVECTOR3&, float, double);
        size_t pillars;
        double firstRowStart;
    };
    const Case cases[] = {
        {[](const D3DXVECTOR3& c, float s, double b) { SpawnPillarDiamond(c, 3, s, b); }, 13, 0.04},
        {[](const D3DXVECTOR3& c, float s, double b) { SpawnPillarDiamond(c, 4, s, b); }, 25, 0.06},
        {&SpawnPillarSquare, 9, 0.02},
    };
    for (const Case& c : cases) {
        c.spawn(P, 10, 0);
        const std::vector<CBillboard*> columns = PiecesOf("ball_05");
        ASSERT_EQ(columns.size(), c.pillars);
        EXPECT_DOUBLE_EQ(columns.front()->time, c.firstRowStart) << "the first row starts part-way";
        EXPECT_DOUBLE_EQ(columns.back()->time, -c.firstRowStart);
        EXPECT_TRUE(Near(columns.front()->initial.size.x, 8)) << "w = 4 c, doubled";
        for (const CBillboard* b : columns)
            EXPECT_EQ(std::fmod(std::fabs(b->initial.position.x), 5.0f), 0.0f) << "half a scale unit apart";
        CEffect::ClearAll();
    }
    SpawnPillarDiamond(P, 3, 10, 0.2);
    EXPECT_DOUBLE_EQ(PiecesOf("ball_05").front()->time, 0.04 - 0.2);
}

TEST_F(CatalogTest, CrushFieldsShrinkTheirSpikesTowardTheRim) {
    effecttest::SoundRecorder sounds;
    WatchingCatalog catalog({CatalogOp::CCrush});
    SetEffectCatalog(&catalog);
    SpawnCrushField(P, 12);
    ASSERT_EQ(catalog.calls.size(), 25u);
    EXPECT_EQ(catalog.calls[0], "efEffect::CCrush((0, -0.5, -5), (1, 2, 1))") << "a tip: k = s / 24";
    EXPECT_EQ(catalog.calls[12], "efEffect::CCrush((0, -2, 10), (4, 8, 4))") << "the centre: k = s / 6";
    EXPECT_EQ(sounds.Heard(), "ef077@90 ef073 ef810 ef803 ef806");
    catalog.calls.clear();
    sounds.Clear();
    SpawnCrushDiamond(P, 10);
    ASSERT_EQ(catalog.calls.size(), 13u);
    EXPECT_EQ(catalog.calls[6], "efEffect::CCrush((0, -1.5, 10), (3, 6, 3))");
    EXPECT_EQ(sounds.Heard(), "ef073 ef810 ef803 ef806");
    catalog.calls.clear();
    sounds.Clear();
    SpawnCrushCross(P, 12, 0);
    EXPECT_EQ(catalog.calls.size(), 5u);
    EXPECT_EQ(Count("ball_05"), 5u) << "a pillar under each spike";
    for (const CBillboard* b : PiecesOf("ball_05"))
        EXPECT_EQ(b->depthTest, 1);
    EXPECT_EQ(sounds.Heard(), "");
}

TEST_F(CatalogTest, PillarRowsPassThePillarsOwnValues) {
    effecttest::SoundRecorder sounds;
    WatchingCatalog catalog({CatalogOp::CCrush});
    SetEffectCatalog(&catalog);
    CreateEffect(Request(409, 12));
    const std::vector<CBillboard*> column = PiecesOf("ball_05");
    ASSERT_EQ(column.size(), 1u);
    EXPECT_TRUE(Near(column[0]->initial.size.x, 9.6f) && Near(column[0]->sizeTrack.a.y, 9.6f));
    EXPECT_EQ(column[0]->depthTest, 1);
    ASSERT_EQ(catalog.calls.size(), 1u);
    EXPECT_EQ(catalog.calls[0], "efEffect::CCrush((0, -1.25, 10), (2.5, 5, 2.5))");
    EXPECT_EQ(sounds.Heard(), "ef060 ef061");
    CEffect::ClearAll();
    // The ring of pillars goes round its square twice, then the rotating burst ring adds its own.
    CreateEffect(Request(582, 1));
    const std::vector<CBillboard*> ring = PiecesOf("ball_05");
    ASSERT_EQ(ring.size(), 32u + 16u);
    EXPECT_NEAR(ring[31]->time, -0.536, 1e-9);
    EXPECT_TRUE(Near(ring[0]->initial.position, P + D3DXVECTOR3(10, 0, 0)));
    EXPECT_TRUE(Near(ring[16]->initial.position, P + D3DXVECTOR3(10, 0, 0)));
    EXPECT_TRUE(Near(ring[15]->initial.position, P + D3DXVECTOR3(10, 0, 5)));
    CEffect::ClearAll();
    // Two pillars on one spot, the second 0.02 s behind.
    CreateEffect(Request(545, 1));
    const std::vector<CBillboard*> pair = PiecesOf("ball_05");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_DOUBLE_EQ(pair[1]->time, -0.02);
}

} // namespace

} // namespace FlamePillars_test
