// Petal and leaf bursts: the storm's stacked showers, the knife rain's staggered flashes and showers, the
// maple showers, burst and whirl, the sparkle circle, and their rows.
#include "effects/EffectModel.h"
#include "effects/catalog/FallingLeaves.h"
#include "effects/catalog/PetalBursts.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace PetalBursts_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, PetalStormStacksItsShowers) {
    effecttest::SoundRecorder sounds;
    WatchingCatalog catalog({CatalogOp::CRotateBlow});
    SetEffectCatalog(&catalog);
    CreateEffect(Request(588, 3));
    const std::vector<efEffect::CSakura*> showers = Live<efEffect::CSakura>();
    ASSERT_EQ(showers.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(showers[i]->origin.y, 0.9f * i);
        EXPECT_FLOAT_EQ(showers[i]->ground, 0.9f * i - 6) << "each falls 6 below its origin";
        EXPECT_NEAR(showers[i]->time, -0.07 * i, 1e-9);
    }
    ASSERT_EQ(catalog.calls.size(), 1u);
    EXPECT_EQ(catalog.calls[0], "efEffect::CRotateBlow((0, 0, 10), 0, 0.9, 2, 6)");
    EXPECT_EQ(sounds.Heard(), "ef909 ef933 ef044 ef703 ef061 ef810 ef810+0.3");
}

TEST_F(CatalogTest, KnifeRainStaggersItsFlashesAndShowers) {
    effecttest::SoundRecorder sounds;
    WatchingCatalog catalog({CatalogOp::CKnifeSkill});
    SetEffectCatalog(&catalog);
    CreateEffect(Request(589, 1));
    const std::vector<efEffect::CSakura*> showers = Live<efEffect::CSakura>();
    ASSERT_EQ(showers.size(), 24u);
    EXPECT_NEAR(showers[23]->time, -0.69, 1e-9) << "0.03 s apart";
    EXPECT_FLOAT_EQ(showers[0]->origin.y, 7.2f);
    EXPECT_FLOAT_EQ(showers[0]->ground, -2.4f);
    EXPECT_EQ(catalog.calls.size(), 24u);
    EXPECT_EQ(PiecesOf("hit1").size(), 48u);
}

TEST_F(CatalogTest, MapleBurstAndTowerShowers) {
    CreateEffect(Request(592, 2)); // size 5 whatever the scale
    std::vector<efEffect::CSakura*> showers = Live<efEffect::CSakura>();
    ASSERT_EQ(showers.size(), 4u);
    EXPECT_FLOAT_EQ(showers[0]->spread, 12.0f);
    EXPECT_FLOAT_EQ(showers[0]->leafSize, 0.4f);
    EXPECT_EQ(showers[2]->colour, 0xFFC83232u);
    CEffect::ClearAll();
    CreateEffect(Request(594, 2));
    showers = Live<efEffect::CSakura>();
    ASSERT_EQ(showers.size(), 16u);
    EXPECT_FLOAT_EQ(showers[15]->origin.y, 2.4f);
    EXPECT_NEAR(showers[15]->time, -0.3, 1e-9);
    EXPECT_FLOAT_EQ(showers[15]->ground, 2.4f - 4);
}

TEST_F(CatalogTest, MapleWhirlSwingsItsSwarmOutAndUpOverAFireTornado) {
    CreateEffect(Request(595, 1));
    EXPECT_EQ(Live<CEffectModel>().size(), 5u) << "the tornado's rings";
    const std::vector<efEffect::CSakura*> showers = Live<efEffect::CSakura>();
    ASSERT_EQ(showers.size(), 20u);
    EXPECT_NEAR(showers[19]->time, -(0.6 + 0.15 * 4), 1e-9);
    const std::vector<CBillboard*> leaves = PiecesOf("maple");
    ASSERT_EQ(leaves.size(), 100u) << "the showers have not started";
    for (size_t i = 0; i < leaves.size(); ++i) {
        const CBillboard* leaf = leaves[i];
        EXPECT_EQ(leaf->initial.color, i % 2 ? 0xFFC83232u : 0xC8FFFFFFu);
        EXPECT_TRUE(Near(leaf->positionTrack.a, P + D3DXVECTOR3(0, 12, 0)));
        // The bulge is the leaf's own way out from the point, flat.
        const D3DXVECTOR3 out = leaf->initial.position - P;
        EXPECT_TRUE(Near(leaf->positionTrack.b, D3DXVECTOR3(out.x, 0, out.z)));
        const float reach = std::hypot(out.x, out.z);
        EXPECT_TRUE(reach >= 16.2f - 1e-3f && reach < 19.8f + 1e-3f) << reach;
        EXPECT_LT(std::fabs(out.y), 1.2f + 1e-4f);
        EXPECT_NEAR(leaf->time, -0.005 * i, 1e-12);
    }
}

TEST_F(CatalogTest, SparkleCircleSetsTenPairsOnItsCircle) {
    SEffectRequest q = Request(596, 3);
    q.SetValue(2.0f);
    CreateEffect(q);
    const std::vector<CBillboard*> glows = PiecesOf("ball_02");
    const std::vector<CBillboard*> stars = PiecesOf("cross_01");
    ASSERT_EQ(glows.size(), 10u);
    ASSERT_EQ(stars.size(), 10u);
    for (const CBillboard* glow : glows) {
        const D3DXVECTOR3 d = glow->initial.position - P;
        EXPECT_NEAR(std::hypot(d.x, d.z), 3.0f, 1e-4f);
        EXPECT_EQ(glow->initial.color, 0x500000FFu);
        EXPECT_TRUE(Near(glow->initial.size.x, 2.0f));
    }
    EXPECT_TRUE(Near(stars[0]->sizeTrack.a.x, 2.0f));
    CEffect::ClearAll();
    // A size of 0 makes sparkles of size 0.
    CreateEffect(Request(596, 3));
    ASSERT_EQ(PiecesOf("ball_02").size(), 10u);
    EXPECT_TRUE(Near(PiecesOf("ball_02")[0]->initial.size.x, 0));
}

} // namespace

} // namespace PetalBursts_test
