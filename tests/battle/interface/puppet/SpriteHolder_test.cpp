// The sprite body on a sprite file written for the test: directional variants and their modes, the direction
// choice with its mirroring, lengths, plays, loops, a direction change inside a loop, random starts, and the
// passes it draws in on the recording device.
#include "battle/interface/puppet/sprite_t.h"

#include "graphics/sprite/ISprite.h"
#include "scene/render_nodes.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <cmath>
#include <limits>

namespace SpriteHolder_test {

namespace {

using namespace quillon::puppet;

constexpr float kPi = 3.14159265f;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class SpriteHolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<sprctool::Cell> cells;
        for (uint16_t f = 1; f <= 4; ++f)
            cells.push_back({0, f, int16_t((f - 1) * 16), 0, 16, 32, -8, -32});
        std::vector<sprctool::Animation> animations;
        for (int d = 0; d < 5; ++d)
            animations.push_back({"WALK_" + std::to_string(d), "s250 p1-4"}); // 1 s
        animations.push_back({"TURN_1", "s250 p1-2"});
        animations.push_back({"TURN_3", "s250 p3-4"});
        for (int d : {0, 2, 4})
            animations.push_back({"SIDE_" + std::to_string(d), "s100 p1"});
        animations.push_back({"ONE_0", "s100 p1-3"});
        animations.push_back({"PLAIN", "s100 p1-2"});
        animations.push_back({"LONG_0", "s500 p1-4"}); // 2 s
        animations.push_back({"STYLE_00", "s100 p1"});
        // Textures do not load on the recording device: the file has none.
        folder.Write("sprite/UNIT/CH009.spr",
                     spritetest::SpriteBytes(spritetest::Source("SPA5", cells, animations, "")));
        holder = std::make_unique<sprite_t>(wide_t(u"UNIT\\CH009"), true, 0);
        ASSERT_NE(holder->sprite, nullptr) << log.text();
    }
    std::string Digit() { return std::to_string(holder->direction) + (holder->mirrored ? "m" : ""); }

    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
    std::unique_ptr<sprite_t> holder;
};

TEST_F(SpriteHolderTest, VariantsGiveTheDirectionMode) {
    struct Case {
        const char* motion;
        int32_t mode;
    } cases[] = {{"WALK", 4}, {"TURN", 2}, {"SIDE", 3}, {"ONE", 1}, {"PLAIN", 0}, {"LONG", 1}};
    for (const Case& c : cases) {
        EXPECT_TRUE(holder->play(narrow_t(c.motion), kNaN, false)) << c.motion;
        EXPECT_EQ(holder->direction_mode, c.mode) << c.motion;
    }
    holder->play(narrow_t("PLAIN"), kNaN, false);
    EXPECT_EQ(holder->sprite->animationName, "PLAIN") << "mode 0 plays the name itself";
    EXPECT_FALSE(holder->play(narrow_t("NOSUCH"), kNaN, false));
    EXPECT_TRUE(holder->playing) << "a missing motion leaves the running one alone";
    sprite_t style(wide_t(u"UNIT\\CH009"), true, 1);
    EXPECT_TRUE(style.play(narrow_t("STYLE"), kNaN, false)) << "style 1 names a variant _0<digit>";
    EXPECT_EQ(style.direction_mode, 1);
    EXPECT_EQ(style.variant(narrow_t("STYLE"), 2), "STYLE_02");
}

TEST_F(SpriteHolderTest, TheEightDirectionsOfMode4) {
    holder->direction_mode = 4;
    holder->view_angle = 0.0f;
    const char* expected[] = {"4", "3m", "2m", "1m", "0", "1", "2", "3"};
    for (int i = 0; i < 8; ++i) {
        holder->target_facing = float(i) * kPi / 4;
        holder->choose_direction();
        EXPECT_EQ(Digit(), expected[i]) << i;
    }
}

TEST_F(SpriteHolderTest, Mode2KeepsItsMirroringBetweenTheDrawnDirections) {
    holder->direction_mode = 2;
    holder->view_angle = 0.0f;
    auto at = [&](float degrees) {
        holder->target_facing = degrees * kPi / 180;
        holder->choose_direction();
        return Digit();
    };
    // c = 0 (around 180 degrees) keeps whichever mirroring it had.
    EXPECT_EQ(at(135), "1m");
    EXPECT_EQ(at(180), "1m");
    EXPECT_EQ(at(225), "1");
    EXPECT_EQ(at(180), "1");
    // c = 2 (around 270 degrees) always ends unmirrored on 1, c = 6 mirrored.
    EXPECT_EQ(at(270), "1");
    EXPECT_EQ(at(90), "1m");
    // c = 4 (around 0) keeps the mirroring as well, on 3.
    EXPECT_EQ(at(45), "3m");
    EXPECT_EQ(at(0), "3m");
    EXPECT_EQ(at(315), "3");
    EXPECT_EQ(at(0), "3");
}

TEST_F(SpriteHolderTest, Modes0And1MirrorWithAHysteresisBand) {
    holder->direction_mode = 0;
    holder->view_angle = 0.0f;
    // Turning up from 0: mirrored from 15 degrees, kept until 195, then plain until 15 again.
    const struct {
        float degrees;
        bool mirrored;
    } turn[] = {{0, false},   {14, false},  {16, true},   {100, true},  {170, true},  {194, true},
                {196, false}, {300, false}, {344, false}, {346, false}, {374, false}, {376, true}};
    for (const auto& t : turn) {
        holder->target_facing = t.degrees * kPi / 180;
        holder->choose_direction();
        EXPECT_EQ(holder->mirrored, t.mirrored) << t.degrees;
    }
    // Coming down from 180 the mirroring lasts through 0 to 345.
    for (float degrees : {180.0f, 90.0f, 0.0f, 350.0f})
        holder->target_facing = degrees * kPi / 180, holder->choose_direction();
    EXPECT_TRUE(holder->mirrored);
    holder->target_facing = 340.0f * kPi / 180;
    holder->choose_direction();
    EXPECT_FALSE(holder->mirrored);
    EXPECT_EQ(holder->direction, 0);
    // Mode 3 picks even digits.
    holder->direction_mode = 3;
    holder->target_facing = 0.0f;
    holder->choose_direction();
    EXPECT_EQ(Digit(), "4");
    holder->target_facing = kPi / 2;
    holder->choose_direction();
    EXPECT_EQ(Digit(), "2m");
}

TEST_F(SpriteHolderTest, Lengths) {
    EXPECT_DOUBLE_EQ(holder->motion_length(narrow_t("WALK")), 1.0);
    EXPECT_DOUBLE_EQ(holder->motion_length(narrow_t("LONG")), 2.0);
    EXPECT_EQ(holder->motion_length(narrow_t("PLAIN")), 0.0) << "the name without a digit is not tried";
    EXPECT_DOUBLE_EQ(holder->exact_motion_length(narrow_t("PLAIN")), 0.2);
    EXPECT_EQ(holder->exact_motion_length(narrow_t("WALK")), 0.0);
    sprite_t empty(wide_t(u"NOWHERE"), true, 0);
    EXPECT_EQ(empty.sprite, nullptr);
    EXPECT_FALSE(empty.play(narrow_t("WALK"), kNaN, false));
    EXPECT_EQ(empty.motion_length(narrow_t("WALK")), 0.0);
    EXPECT_EQ(empty.clone()->frame_rate(), 0);
}

TEST_F(SpriteHolderTest, LoopsCountDownAndPlayOnceStops) {
    ASSERT_TRUE(holder->play_loop(narrow_t("WALK"), kNaN, 0.0, 2));
    EXPECT_EQ(holder->loop_count, 2);
    holder->turn(1.5);
    EXPECT_TRUE(holder->playing);
    EXPECT_EQ(holder->loop_count, 1);
    holder->turn(0.6);
    EXPECT_FALSE(holder->playing);
    EXPECT_EQ(holder->sprite->flags & sprite_t::flag_loop, 0u);
    // A start beyond every loop shows the end at once.
    ASSERT_TRUE(holder->play_loop(narrow_t("WALK"), kNaN, 5.0, 2));
    holder->turn(1.0 / 60);
    EXPECT_FALSE(holder->playing);
    // Ranges start inside the motion and loop on.
    ASSERT_TRUE(holder->play_range(narrow_t("WALK"), kNaN, 2.25));
    EXPECT_NEAR(holder->sprite->animationClock, 0.25, 1e-9);
    holder->turn(2.0);
    EXPECT_TRUE(holder->playing);
    EXPECT_FALSE(holder->play_range(narrow_t("NOSUCH"), kNaN, 0.0));
    EXPECT_FALSE(holder->playing) << "a missing range stops what runs";
}

TEST_F(SpriteHolderTest, ADirectionChangeKeepsThePlaceInTheLoop) {
    holder->view_angle = 0.0f;
    holder->target_facing = 0.0f;
    ASSERT_TRUE(holder->play(narrow_t("WALK"), kNaN, false));
    EXPECT_EQ(holder->sprite->animationName, "WALK_4");
    holder->turn(1.3);
    const double before = holder->sprite->animationClock;
    holder->target_facing = kPi;
    holder->update_transform(nullptr, D3DXVECTOR3(1, 2, 3), D3DXVECTOR2(2, 3), 0.25f, 0.5f, std::nanf(""),
                             0xFF102030);
    EXPECT_EQ(holder->sprite->animationName, "WALK_0");
    EXPECT_NEAR(holder->sprite->animationClock, before, 1e-9);
    EXPECT_TRUE(holder->sprite->flags & sprite_t::flag_loop);
    EXPECT_EQ(holder->sprite->flags & sprite_t::flag_advancing, 0u);
    // The transform reaches the sprite; a mirrored direction flips it and its tilt.
    EXPECT_EQ(holder->sprite->x, 1.0f);
    EXPECT_EQ(holder->sprite->scaleY, 3.0f);
    EXPECT_EQ(holder->sprite->color, 0xFF102030u);
    EXPECT_EQ(holder->sprite->flags & sprite_t::flag_marker, 0u);
    holder->target_facing = kPi / 4;
    holder->update_transform(nullptr, D3DXVECTOR3(1, 2, 3), D3DXVECTOR2(2, 3), 0.25f, 0.5f, 1.0f, 0xFF102030);
    EXPECT_TRUE(holder->inverted);
    EXPECT_TRUE(holder->sprite->flags & sprite_t::flag_mirrored);
    EXPECT_EQ(holder->sprite->rotation, -0.25f);
    EXPECT_TRUE(holder->sprite->flags & sprite_t::flag_marker);
    // A base inversion turns the mirroring round.
    holder->base_inverted = true;
    holder->update_transform(nullptr, D3DXVECTOR3(1, 2, 3), D3DXVECTOR2(2, 3), 0.25f, 0.5f, 1.0f, 0xFF102030);
    EXPECT_FALSE(holder->inverted);
}

TEST_F(SpriteHolderTest, RandomStartsFallInTheFirstThreeQuarters) {
    sprite_random().set_state(12345);
    double latest = 0.0;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(holder->play(narrow_t("LONG"), kNaN, true));
        const double at = holder->sprite->animationClock;
        EXPECT_GE(at, 0.0);
        EXPECT_LT(at, 1.5);
        latest = std::max(latest, at);
    }
    EXPECT_GT(latest, 0.75) << "spread over the range";
    ASSERT_TRUE(holder->play(narrow_t("LONG"), kNaN, false));
    EXPECT_EQ(holder->sprite->animationClock, 0.0);
}

TEST_F(SpriteHolderTest, ClonesAndCollectedCopiesShareTheSpriteData) {
    holder->set_late_draw(true);
    holder->play(narrow_t("WALK"), kNaN, false);
    std::unique_ptr<holder_t> copy = holder->clone();
    auto* sprite = dynamic_cast<sprite_t*>(copy.get());
    ASSERT_NE(sprite, nullptr);
    EXPECT_FALSE(sprite->playing);
    EXPECT_TRUE(sprite->late_draw());
    EXPECT_EQ(sprite->direction_mode, 4);
    EXPECT_EQ(sprite->sprite->data, holder->sprite->data);
    std::vector<std::shared_ptr<const void>> kept;
    holder->collect(kept);
    EXPECT_EQ(kept.size(), 1u);
}

TEST_F(SpriteHolderTest, PassesDrawTheirBlendModes) {
    testsupport::FakeDevice& device = world.device();
    D3DApplication* app = D3DApplication::Get();
    const D3DXVECTOR3 eye(0, 1, -10), at(0, 1, 0), up(0, 1, 0);
    app->SetView(&eye, &at, &up);
    app->SetPerspective(D3DX_PI / 4, 1280.0f / 720.0f, 1.0f, 100.0f);
    holder->update_transform(nullptr, D3DXVECTOR3(0, 0, 5), D3DXVECTOR2(1, 1), 0, 0, std::nanf(""),
                             0xFFFFFFFF);
    holder->play(narrow_t("WALK"), kNaN, false);
    quillon::render::param_t pass{};
    pass.fog = 0;
    auto draws = [&](int32_t number, int32_t alpha) {
        device.ClearCalls();
        pass.pass = number;
        holder->render(pass, alpha, nullptr);
        return device.Count("DrawPrimitiveUP");
    };
    // Without fog the body draws twice (opaque, then the translucent edges) in pass 1 and nowhere else.
    EXPECT_EQ(draws(1, 255), 2);
    EXPECT_EQ(device.Count("Clear"), 0);
    EXPECT_EQ(device.Count("SetRenderState(52,"), 0) << "no stencil without fog";
    EXPECT_EQ(draws(1, 0), 0) << "an invisible puppet draws nothing";
    EXPECT_EQ(draws(2, 255), 0);
    EXPECT_EQ(draws(3, 255), 0) << "no parts of mode 3";
    EXPECT_EQ(draws(4, 255), 0);
    holder->set_late_draw(true);
    EXPECT_EQ(draws(1, 255), 0);
    EXPECT_EQ(draws(5, 255), 2) << "a late body draws in pass 5";
}

} // namespace

} // namespace SpriteHolder_test
