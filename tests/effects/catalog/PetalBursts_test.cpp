// Petal and leaf bursts: the storm's stacked showers, the knife rain's staggered flashes and showers, the
// maple showers and burst, and their rows.
#include "effects/catalog/FallingLeaves.h"
#include "effects/catalog/PetalBursts.h"
#include "tests/effects/catalog/CatalogKit.h"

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

} // namespace
