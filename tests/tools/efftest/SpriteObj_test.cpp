// The sprite character: the direction sets of every mode with their hysteresis and mirroring, animation
// names from templates, the phase kept across a change of direction, and what the sprite takes of the object.
#include "tools/efftest/SpriteObj.h"

#include "graphics/sprite/ISprite.h"
#include "tests/tools/efftest/BenchFixture.h"

#include <cmath>

namespace SpriteObj_test {

namespace {

using namespace lumenta;

constexpr float kRadian = 0.017453292f;

float Deg(const SpriteFacing& f) {
    return std::round(f.angle / kRadian * 1000.0f) / 1000.0f;
}

TEST(SpriteFacing, ModeFourFromZeroSnapsNearTheFront) {
    // From a stored 0 the angle 0 snaps to 1 degree (index 3, mirrored); from a stored 300 to 359 degrees.
    SpriteFacing f = ChooseSpriteFacing(4, 0.0f, 0.0f);
    EXPECT_NEAR(Deg(f), 1.0f, 1e-3);
    EXPECT_EQ(f.index, 3);
    EXPECT_TRUE(f.mirror);
    f = ChooseSpriteFacing(4, 0.0f, 300 * kRadian);
    EXPECT_NEAR(Deg(f), 359.0f, 1e-3);
    EXPECT_EQ(f.index, 3);
    EXPECT_FALSE(f.mirror);
}

TEST(SpriteFacing, EveryModeAtTheFourSnappedQuarters) {
    // r = 10, 100, 190, 280 degrees from a stored 0 snap to 1, 91, 179 and 269 degrees.
    const float quarters[4] = {10, 100, 190, 280};
    const float snapped[4] = {1, 91, 179, 269};
    const struct {
        int32_t mode;
        int32_t index[4];
        bool mirror[4];
    } cases[] = {
        {1, {1, 1, 1, 1}, {false, false, false, false}},  {2, {1, 1, 1, 1}, {true, true, true, false}},
        {4, {3, 1, 1, 1}, {true, true, true, false}},     {8, {4, 2, 0, 2}, {false, true, false, false}},
        {-1, {0, 0, 0, 0}, {false, false, false, false}}, {-2, {1, 1, 1, 7}, {false, false, false, false}},
        {-4, {5, 7, 7, 1}, {false, false, false, false}}, {-8, {4, 6, 0, 2}, {false, false, false, false}},
        {3, {0, 0, 0, 0}, {false, false, false, false}},
    };
    for (const auto& c : cases)
        for (int q = 0; q < 4; ++q) {
            const SpriteFacing f = ChooseSpriteFacing(c.mode, quarters[q] * kRadian, 0.0f);
            EXPECT_NEAR(Deg(f), snapped[q], 1e-3) << "mode " << c.mode << " at " << quarters[q];
            EXPECT_EQ(f.index, c.index[q]) << "mode " << c.mode << " at " << quarters[q];
            EXPECT_EQ(f.mirror, c.mirror[q]) << "mode " << c.mode << " at " << quarters[q];
        }
}

TEST(SpriteFacing, TheBackHoldsWithHysteresisBothWays) {
    // Turning up from 150 degrees a whole degree at a time.
    float stored = 150 * kRadian;
    for (int n = 150; n <= 210; ++n) {
        const SpriteFacing f = ChooseSpriteFacing(4, (n + 0.5f) * kRadian, stored);
        stored = f.angle;
        if (n >= 160 && n <= 200) {
            EXPECT_NEAR(Deg(f), 179.0f, 1e-3) << n;
            EXPECT_EQ(f.index, 1) << n;
            EXPECT_TRUE(f.mirror) << n;
        }
        if (n > 200 && n < 205) {
            EXPECT_FALSE(f.mirror) << n;
        }
    }
    // And back down from 210: 181 degrees, not mirrored, until below 160.
    for (int n = 210; n >= 150; --n) {
        const SpriteFacing f = ChooseSpriteFacing(4, (n + 0.5f) * kRadian, stored);
        stored = f.angle;
        if (n >= 160 && n <= 200) {
            EXPECT_NEAR(Deg(f), 181.0f, 1e-3) << n;
            EXPECT_FALSE(f.mirror) << n;
        }
        if (n < 160 && n > 155) {
            EXPECT_TRUE(f.mirror) << n;
        }
    }
}

TEST(SpriteFacing, TheTwinSnapsDifferOnlyInTheStoredAngle) {
    // 44/46, 134/136, 224/226 and 314/316 degrees: stored from either side, the same index and mirror.
    const float middles[4] = {45, 135, 225, 315};
    const float sides[2][4] = {{0, 90, 180, 270}, {100, 200, 300, 20}};
    for (int32_t mode : {1, 2, 4, 8, -1, -2, -4, -8})
        for (int i = 0; i < 4; ++i) {
            const SpriteFacing a = ChooseSpriteFacing(mode, middles[i] * kRadian, sides[0][i] * kRadian);
            const SpriteFacing b = ChooseSpriteFacing(mode, middles[i] * kRadian, sides[1][i] * kRadian);
            EXPECT_NE(Deg(a), Deg(b)) << middles[i];
            EXPECT_NEAR(std::fabs(Deg(a) - Deg(b)), 2.0f, 1e-3) << middles[i];
            EXPECT_EQ(a.index, b.index) << "mode " << mode << " at " << middles[i];
            EXPECT_EQ(a.mirror, b.mirror) << "mode " << mode << " at " << middles[i];
        }
}

TEST(SpriteFacing, TemplatesReplaceTheirFinalNumberOnly) {
    EXPECT_EQ(FormatAnimationName("STAND_%d", 3), "STAND_3");
    EXPECT_EQ(FormatAnimationName("A%dB_%d", 1), "A%dB_1");
    EXPECT_EQ(FormatAnimationName("%s_%d", 7), "%s_7"); // nothing else is a directive
    EXPECT_EQ(FormatAnimationName("RUN", 1), "RUN");
    EXPECT_EQ(FormatAnimationName(std::string(40, 'X') + "_%d", 2), std::string(31, 'X'));
    EXPECT_FLOAT_EQ(WrapAngle(-0.5f), 6.2831855f - 0.5f);
    EXPECT_FLOAT_EQ(WrapAngle(7.0f), 7.0f - 6.2831855f);
}

class SpriteObjTest : public efftest::BenchTest {
  protected:
    std::shared_ptr<CSpriteObj> Hero() {
        efftest::WriteCharacterSprite(folder.dir(), "hero", {"STAND", "RUN"}, 100);
        auto hero = std::static_pointer_cast<CSpriteObj>(CreateTestObject(kObjectSprite, u"hero"));
        if (hero)
            hero->desc.directionMode = 4;
        return hero;
    }
};

TEST_F(SpriteObjTest, LoadSetsSizeAndDrawGroup) {
    auto hero = Hero();
    ASSERT_NE(hero, nullptr) << log.text();
    EXPECT_EQ(hero->sprite->pixelsPerUnit, 40.0f);
    EXPECT_EQ(hero->sprite->layer, 1);
    EXPECT_TRUE(hero->HasAnimation("STAND_1"));
    EXPECT_FALSE(hero->HasAnimation("STAND_2"));
    EXPECT_DOUBLE_EQ(hero->GetAnimationLength("RUN_3"), 0.4);
    EXPECT_DOUBLE_EQ(hero->GetAnimationLength("JUMP_1"), 0.0);
}

TEST_F(SpriteObjTest, ADirectionChangeKeepsThePhaseAndANewMotionRestarts) {
    auto hero = Hero();
    ASSERT_NE(hero, nullptr) << log.text();
    // Camera yaw 0, character yaw 100 degrees: RUN_1.
    hero->SetYaw(100 * kRadian);
    hero->PlayAnimation("RUN_%d", true, 0.0);
    EXPECT_EQ(hero->currentAnim, "RUN_1");
    hero->Update(0.25);
    const double phase = hero->sprite->animationClock;
    EXPECT_NEAR(phase, 0.25, 1e-9);
    // Turned to 300 degrees: RUN_3 at the same time.
    hero->SetYaw(300 * kRadian);
    hero->Update(0.0);
    EXPECT_EQ(hero->currentAnim, "RUN_3");
    EXPECT_NEAR(hero->sprite->animationClock, phase, 1e-9);
    // Another motion starts from its own start time.
    hero->PlayAnimation("STAND_%d", true, 0.0);
    EXPECT_EQ(hero->currentAnim, "STAND_3");
    EXPECT_NEAR(hero->sprite->animationClock, 0.0, 1e-9);
    // The name already showing is not restarted, whatever start is asked for.
    hero->Update(0.1);
    hero->PlayAnimation("STAND_%d", true, 5.0);
    EXPECT_NEAR(hero->sprite->animationClock, 0.1, 1e-9);
}

TEST_F(SpriteObjTest, TheSpriteTakesTheObjectsPlaceColourAndMirror) {
    auto hero = Hero();
    ASSERT_NE(hero, nullptr) << log.text();
    hero->SetPosition(1, 2, 3);
    hero->SetOffset(0.5f, 0.25f, -1);
    hero->desc.heightOffset = 4;
    hero->desc.scale = 2;
    hero->SetScale(1.5f, 0.5f, 9);
    hero->SetColor(1.0f, 0.5f, 0.0f, 0.25f);
    hero->SetRotation(0, 100 * kRadian, 0.3f);
    hero->PlayAnimation("STAND_%d", true, 0.0);
    EXPECT_EQ(hero->sprite->x, 1.5f);
    EXPECT_EQ(hero->sprite->y, 6.25f);
    EXPECT_EQ(hero->sprite->z, 2.0f);
    EXPECT_EQ(hero->sprite->scaleX, 3.0f);
    EXPECT_EQ(hero->sprite->scaleY, 1.0f);
    EXPECT_EQ(hero->sprite->color, 0x40FF8000u);
    EXPECT_FLOAT_EQ(hero->sprite->rotation, 0.3f);
    EXPECT_TRUE(hero->sprite->flags & SPRITE_MIRROR_X); // 100 degrees: seen from the right
    EXPECT_TRUE(hero->sprite->flags & SPRITE_LOOP);
    // The camera turned round by 180 degrees: the relative angle is 280 (snapped to 269), not mirrored.
    FieldEnvironment().cameraValues.yaw = 180 * kRadian;
    hero->Update(0.0);
    EXPECT_FALSE(hero->sprite->flags & SPRITE_MIRROR_X);
    EXPECT_EQ(hero->currentAnim, "STAND_1");
}

} // namespace

} // namespace SpriteObj_test
