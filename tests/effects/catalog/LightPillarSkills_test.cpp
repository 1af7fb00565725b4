// Yayoi's skill 7 and Houmeizan: their pillars, cones, the end after nine cones or twenty sparks, the bolt
// plane turned onto the screen, and the rows that place them.
#include "effects/EffectModel.h"
#include "effects/EffectView.h"
#include "effects/Lightning.h"
#include "effects/catalog/LightPillarSkills.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace LightPillarSkills_test {

namespace {

using namespace catalogtest;

TEST_F(CatalogTest, PillarEaseFlashesOpenHoldsAndClosesEarly) {
    const struct {
        double x;
        float y;
    } cases[] = {{0, 0}, {0.025, 0.5f}, {0.05, 1}, {0.5, 1}, {0.7, 1}, {0.85, 0.5f}, {1, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(EaseFlashHoldEarlyFall(c.x), c.y, 1e-5f) << c.x;
}

TEST_F(CatalogTest, YayoiSkillEndsWithItsNinthConeWhileItsPillarLivesOn) {
    CreateEffect(Request(196, 2));
    ASSERT_EQ(Live<efEffect::CYayoiSkill7>().size(), 1u);
    EffectRef<efEffect::CYayoiSkill7> skill(Live<efEffect::CYayoiSkill7>()[0]);
    EXPECT_EQ(skill->blue, 1);
    ASSERT_EQ(PiecesOf("beam_00").size(), 1u) << "blue";
    EXPECT_EQ(PiecesOf("ball_02").size(), 3u);
    EXPECT_EQ(Live<CLightningVolt>().size(), 4u);
    EXPECT_EQ(PiecesOf("beam_00")[0]->depthTest, 0);
    Step(0);
    Step(0.02); // 0.02: the ground rings
    EXPECT_EQ(PiecesOf("circle_11").size(), 2u);
    EXPECT_EQ(PiecesOf("circle_04").size(), 1u);
    Step(0.1, 8); // 0.82: eight cones
    EXPECT_EQ(skill->cones, 8);
    EXPECT_TRUE(skill);
    Step(0.1); // 0.92: the ninth
    EXPECT_FALSE(skill);
    EXPECT_EQ(PiecesOf("beam_00").size(), 1u) << "the pillar lives to 1.3 s";
    Step(0.1, 4); // 1.32
    EXPECT_EQ(PiecesOf("beam_00").size(), 0u);
}

// Seven pillars on a ring of 15 and one in the middle, a second late.
TEST_F(CatalogTest, EightPillarsStandOnARingAndInItsMiddle) {
    CreateEffect(Request(463, 2));
    const std::vector<efEffect::CYayoiSkill7*> skills = Live<efEffect::CYayoiSkill7>();
    ASSERT_EQ(skills.size(), 8u);
    for (size_t i = 0; i < skills.size(); ++i) {
        const D3DXVECTOR3 off = skills[i]->position - D3DXVECTOR3(0, 0, 10);
        EXPECT_NEAR(D3DXVec3Length(&off), i < 7 ? 15.0f : 0.0f, 1e-4f);
        EXPECT_DOUBLE_EQ(skills[i]->time, -1.0);
        EXPECT_EQ(skills[i]->blue, 1);
    }
    EXPECT_EQ(PiecesOf("ball_02").size(), 8u * 4) << "three glows and the delayed glow each";
    Step(0);
    Step(0.5);
    EXPECT_EQ(Live<CEffectModel>().size(), 0u) << "no cones during the second's delay";
}

TEST_F(CatalogTest, ScaleZeroPillarRowsUseSix) {
    struct Case {
        int id;
        std::vector<float> sizes;
    };
    const Case cases[] = {{601, {9}}, {632, {6, 6, 6, 6, 6, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CEffect::ClearAll();
        CreateEffect(Request(c.id, 0));
        const std::vector<efEffect::CYayoiSkill7*> skills = Live<efEffect::CYayoiSkill7>();
        ASSERT_EQ(skills.size(), c.sizes.size());
        for (size_t i = 0; i < skills.size(); ++i) {
            EXPECT_FLOAT_EQ(skills[i]->size, c.sizes[i]);
            EXPECT_EQ(skills[i]->blue, 0);
        }
    }
}

TEST_F(CatalogTest, HoumeizanEndsAfterItsTwentiethSparkEmission) {
    CreateEffect(Request(631, 2));
    ASSERT_EQ(Live<efEffect::CHoumeizan>().size(), 1u);
    EffectRef<efEffect::CHoumeizan> skill(Live<efEffect::CHoumeizan>()[0]);
    const size_t strips = Live<CLightningVolt>().size();
    EXPECT_EQ(strips, 4u);
    Step(0);
    Step(0.1); // five emissions in one frame
    EXPECT_EQ(skill->sparks, 5);
    EXPECT_EQ(Live<CLightningVolt>().size(), strips + 10);
    Step(0.27); // 0.37: fewer than twenty
    ASSERT_TRUE(skill);
    EXPECT_LT(skill->sparks, 20);
    Step(0.1); // the twentieth and no more
    EXPECT_FALSE(skill);
    EXPECT_EQ(Live<CLightningVolt>().size(), strips + 40);
}

// The bolts fly in the plane the camera looks across: straight down turns the ground plane over, straight
// up leaves it.
TEST_F(CatalogTest, HoumeizanBoltsLieInTheScreenPlane) {
    struct Case {
        D3DXVECTOR3 look;
        bool turnedOver;
    };
    const Case cases[] = {{D3DXVECTOR3(0, -1, 0), true}, {D3DXVECTOR3(0, 1, 0), false}};
    for (const Case& c : cases) {
        CEffect::ClearAll();
        SeedDraws();
        const D3DXVECTOR3 P(0, 0, 10);
        EffectRef<efEffect::CHoumeizan> skill(new efEffect::CHoumeizan(&P, 1));
        const size_t strips = Live<CLightningVolt>().size();
        Step(0);
        CEffectView::Get()->direction = c.look;
        SeedDraws(7);
        CEffect::UpdateAll(0.02);
        const std::vector<CLightningVolt*> volts = Live<CLightningVolt>();
        ASSERT_EQ(volts.size(), strips + 2);
        const D3DXVECTOR3 w = volts[strips]->to - P;
        EXPECT_NEAR(w.y, 0, 1e-4f) << "a horizontal plane either way";
        // The same draws give the same flat point; turned over, its z changes sign.
        SeedDraws(7);
        const float r = 40 + 20 * catalogkit::R();
        const float theta = kEffectTwoPi * catalogkit::R();
        EXPECT_NEAR(w.x, r * std::cos(theta), 1e-3f);
        EXPECT_NEAR(w.z, (c.turnedOver ? -1 : 1) * r * std::sin(theta), 1e-3f);
    }
}

} // namespace

} // namespace LightPillarSkills_test
