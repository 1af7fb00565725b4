// Cut-in pictures: their names, the slide-through's path, glow and end, the still cut-in that stays, the
// trail lanes, and the ids that make them.
#include "effects/catalog/CutIn.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace CutIn_test {

namespace {

using namespace catalogtest;
using efEffect::CCutIn;

const float kOrigin[3] = {0, 0, 0};
const float kUnit[2] = {1, 1};

TEST(CutInNames, DigitsGrowWithTheNumber) {
    const struct {
        int number, letter;
        const char* name;
    } cases[] = {
        {9, 0, "effect\\cutin09a"},    {99, 0, "effect\\cutin99a"},     {100, 0, "effect\\cutin100a"},
        {999, 0, "effect\\cutin999a"}, {1000, 0, "effect\\cutin1000a"}, {12, 2, "effect\\cutin12c"},
        {9, -1, "effect\\cut009"},     {999, -1, "effect\\cut999"},     {1000, -1, "effect\\cut1000"},
        {10, -1, "effect\\cut010"},    {20, -1, "effect\\cut020"}};
    for (const auto& c : cases)
        EXPECT_EQ(CutInPictureName(c.number, c.letter), c.name) << c.number << " " << c.letter;
}

TEST_F(CatalogTest, SlideThroughCrossesTheCentreAndLeavesAtOnePointEight) {
    effecttest::SoundRecorder sounds;
    auto* cutIn = new CCutIn(10, -1, 0, 1.0f, kOrigin, kUnit, 0, 0);
    EXPECT_EQ(sounds.Heard(), "ef720");
    EXPECT_EQ(cutIn->layer, 8);
    EXPECT_EQ(cutIn->pictureOffset[0], D3DXVECTOR2(-30, 150));
    const float L = 2 * std::sqrt(1280.0f * 1280 + 720.0f * 720);
    EXPECT_NEAR(L, 2937.2f, 0.1f);
    Step(0);
    EXPECT_NEAR(cutIn->lanes[0].position[0].x, L, 0.01f) << "two diagonals right of the centre";
    EXPECT_NEAR(cutIn->lanes[0].position[1].x, -0.7071f * L, 0.5f) << "the second picture runs backwards";
    const struct {
        double at;
        float x, glow;
    } path[] = {{4.0 / 15, 40, 0},
                {0.8, -31.1111f, 0},
                {13.0 / 15, -40, 0},
                {1.0, -0.25f * (40 + 0.7071f * L) - 40, 0.5f}};
    double now = 0;
    for (const auto& p : path) {
        Step(p.at - now);
        now = p.at;
        if (p.at < 0.9) {
            EXPECT_NEAR(cutIn->lanes[0].position[0].x, p.x, 0.05f) << p.at;
        }
        EXPECT_NEAR(cutIn->glow, p.glow, 1e-4f) << p.at;
    }
    Step(2.0 / 15);
    EXPECT_NEAR(cutIn->glow, 1.0f, 1e-3f) << "fully faded at 1.1333 s";
    Step(0.6);
    EXPECT_EQ(CEffectTable::Get().layerCounts[8], 1) << "holding until 1.8 s";
    Step(0.1);
    EXPECT_EQ(CEffectTable::Get().layerCounts[8], 0);
}

TEST_F(CatalogTest, SlideThroughTrailLagsBehindThePicture) {
    auto* cutIn = new CCutIn(10, -1, 0, 1.0f, kOrigin, kUnit, 0, 0);
    Step(0);
    Step(1.0 / 60, 36); // 0.6 s, drifting left
    for (int k = 0; k + 1 < cutIn->laneCount; ++k)
        EXPECT_GE(cutIn->lanes[k + 1].position[0].x, cutIn->lanes[k].position[0].x) << k;
    // Lane 3 shows where lane 0 was two to three fifteenths of a second ago (by the last tick crossed).
    const float drift = 80.0f / 0.6f, lag = cutIn->lanes[3].position[0].x - cutIn->lanes[0].position[0].x;
    EXPECT_GE(lag, drift * (2.0f / 15 - 1.0f / 60));
    EXPECT_LE(lag, drift * (3.0f / 15 + 1.0f / 60));
}

TEST_F(CatalogTest, StillCutInStaysWithItsLanesOnOneSpot) {
    const float at[3] = {100, -50, 0}, scale[2] = {2, 3};
    auto* cutIn = new CCutIn(20, -1, 0, 1.0f, at, scale, 1, 0);
    Step(0);
    Step(1.0, 30);
    EXPECT_EQ(CEffectTable::Get().layerCounts[8], 1) << "never ends on its own";
    for (int i = 0; i < cutIn->laneCount; ++i) {
        EXPECT_EQ(cutIn->lanes[i].position[0], D3DXVECTOR3(100, -50, 0));
        EXPECT_EQ(cutIn->lanes[i].scale[1], D3DXVECTOR2(2, 3));
    }
    CEffect::ClearAll();
    EXPECT_EQ(CEffectTable::Get().layerCounts[8], 0);
}

TEST_F(CatalogTest, CutInIdsMakeStillOrSlidingCutInsInTheirTimeGroups) {
    effecttest::SoundRecorder sounds;
    const struct {
        int id;
        float value, value2, direction;
        int32_t group;
        uint8_t mirror;
        const char* sounds;
    } cases[] = {
        {557, 0, 0, 0, kEffectGroupNormal, 0, "ef720"},
        {406, 12, 1, 1, kEffectGroupInterface, 0, "ef720"},
        {605, 12, 1, -0.5f, kEffectGroupInterface, 1, "ef70z2 ef906+0.9 ef907+0.9"},
        {672, 12, 3, -2, kEffectGroupInterface, 1, "ef720"},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        sounds.Clear();
        SEffectRequest q = Request(c.id, 1.5f);
        q.SetValue(c.value);
        q.SetValue2(c.value2);
        q.direction.x = c.direction;
        EXPECT_EQ(CreateEffect(q), nullptr) << c.id;
        CCutIn* cutIn = nullptr;
        for (CEffect* e : CEffectTable::Get().entries)
            if (auto* found = dynamic_cast<CCutIn*>(e))
                cutIn = found;
        ASSERT_NE(cutIn, nullptr) << c.id;
        EXPECT_EQ(cutIn->timeGroup, c.group) << c.id;
        EXPECT_EQ(cutIn->mirror, c.mirror) << c.id;
        EXPECT_EQ(sounds.Heard(), c.sounds) << c.id;
        if (c.id != 557) {
            EXPECT_EQ(cutIn->lanes[0].scale[0], D3DXVECTOR2(1.5f, 1.5f)) << c.id;
        }
    }
    EXPECT_EQ(effectInterfaceFlag, 0);
}

} // namespace

} // namespace CutIn_test
