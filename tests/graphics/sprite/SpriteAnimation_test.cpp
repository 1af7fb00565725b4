// Sprite animation with hand-driven time steps: frame timing, speed, events, long steps over whole passes,
// moves in both families, callbacks that stop or destroy, and the update of all sprites.
#include "graphics/sprite/ISprite.h"

#include "tests/support/graphics/SpriteFixtures.h"

#include <cmath>

namespace SpriteAnimation_test {

namespace {

using spritetest::SpriteBytes;

class SpriteAnimationTest : public ::testing::Test {
  protected:
    // A sprite of one file whose only animation is `text`.
    ISprite* Make(const std::string& text, const std::string& magic = "SPA4",
                  const std::string& name = "anim") {
        const std::string file = "s" + std::to_string(++files);
        folder.Write("sprite/" + file + ".spr",
                     SpriteBytes(spritetest::Source(magic, {}, {{"go", text}}, "")));
        const std::u16string wide(file.begin(), file.end());
        ISprite* s = ISprite::Create(wide.c_str(), 1);
        EXPECT_NE(s, nullptr) << log.text();
        (void)name;
        return s;
    }
    void TearDown() override {
        while (!ISprite::Registry().empty())
            delete ISprite::Registry().back();
    }
    spritetest::ProgramFolder folder;
    testsupport::LogCapture log;
    int files = 0;
};

struct Record {
    std::vector<std::string> calls;
    int endResult = 1, eventResult = 1;
    ISprite* victim = nullptr;
};

int OnEnd(ISprite* s, double clock, void* user) {
    auto* r = static_cast<Record*>(user);
    r->calls.push_back("end " + std::to_string(s->frameId) + " " +
                       std::to_string((int)std::lround(clock * 1000)));
    return r->endResult;
}
int OnEvent(ISprite* s, int event, void* user) {
    auto* r = static_cast<Record*>(user);
    r->calls.push_back("event " + std::to_string(event) + " at " + std::to_string(s->frameId));
    if (r->victim) {
        delete r->victim;
        r->victim = nullptr;
    }
    return r->eventResult;
}
int OnStep(ISprite*, double dt, void* user) {
    static_cast<Record*>(user)->calls.push_back("step " + std::to_string((int)std::lround(dt * 1000)));
    return 1;
}

TEST_F(SpriteAnimationTest, FramesShowForTheirDurationAndAnOnceAnimationStops) {
    ISprite* s = Make("s100 p1-3");
    ASSERT_TRUE(s->SetAnimation("GO", SPRITE_PLAYING));
    EXPECT_EQ(s->frameId, 1);
    EXPECT_TRUE(s->Step(0.25));
    EXPECT_EQ(s->frameId, 3);
    EXPECT_TRUE(s->Step(0.04));
    EXPECT_NE(s->flags & SPRITE_PLAYING, 0u) << "0.29 s: the list has not run out";
    EXPECT_TRUE(s->Step(0.02));
    EXPECT_EQ(s->flags & SPRITE_PLAYING, 0u);
    EXPECT_EQ(s->frameId, 3);
    // Stopped: steps only clear the drawn flag.
    s->drawnThisFrame = 1;
    EXPECT_TRUE(s->Step(1.0));
    EXPECT_EQ(s->drawnThisFrame, 0);
    EXPECT_EQ(s->frameId, 3);
}

TEST_F(SpriteAnimationTest, SpeedScalesTheStepAndAZeroStepChangesNothing) {
    ISprite* s = Make("s100 p1-3");
    s->SetAnimation("go", SPRITE_PLAYING);
    s->speed = 2.0f;
    s->Step(0.125);
    EXPECT_EQ(s->frameId, 3);
    const double clock = s->frameClock;
    s->drawnThisFrame = 1;
    EXPECT_TRUE(s->Step(0));
    EXPECT_EQ(s->frameClock, clock);
    EXPECT_EQ(s->drawnThisFrame, 0);
    // Absent animations and null records start nothing.
    EXPECT_FALSE(s->SetAnimation("none", SPRITE_PLAYING));
    EXPECT_FALSE(s->StartAnimation(nullptr, SPRITE_PLAYING));
    EXPECT_EQ(s->frameId, 3);
}

TEST_F(SpriteAnimationTest, EventsFireWhenTheFrameBeforeThemEnds) {
    ISprite* s = Make("p1 a 2 3");
    Record r;
    s->onEvent = &OnEvent;
    s->eventUser = &r;
    s->SetAnimation("go", SPRITE_PLAYING);
    s->Step(0.015);
    EXPECT_TRUE(r.calls.empty());
    s->Step(0.01);
    EXPECT_EQ(r.calls, std::vector<std::string>{"event 0 at 1"});
    EXPECT_EQ(s->frameId, 2);
}

TEST_F(SpriteAnimationTest, ALongStepPassesWholeLoopsWithTheirEvents) {
    ISprite* s = Make("p1-5 b 6-10");
    Record r;
    s->onEvent = &OnEvent;
    s->eventUser = &r;
    s->onEnd = &OnEnd;
    s->endUser = &r;
    s->onStep = &OnStep;
    s->stepUser = &r;
    s->SetAnimation("go", SPRITE_PLAYING | SPRITE_LOOP);
    ASSERT_EQ(s->frameId, 1);
    s->Step(0.55); // two passes of 0.2 s and 0.15 s of a third
    EXPECT_EQ(r.calls, (std::vector<std::string>{"event 1 at 5", "end 10 350", "event 1 at 5", "end 10 150",
                                                 "step 550", "event 1 at 5"}));
    EXPECT_EQ(s->frameId, 8);
}

TEST_F(SpriteAnimationTest, MovesSpreadOverTheFramesOfTheirList) {
    ISprite* s = Make("p1-4 m8,0");
    s->SetAnimation("go", SPRITE_PLAYING);
    EXPECT_EQ(s->x, 2);
    s->Step(0.021);
    EXPECT_EQ(s->x, 4);
    s->Step(0.1); // past the end: the remaining moves at once
    EXPECT_EQ(s->x, 8);

    ISprite* mirrored = Make("p1-4 m8,0");
    mirrored->SetAnimation("go", SPRITE_PLAYING | SPRITE_MIRROR_X);
    mirrored->Step(0.07);
    EXPECT_EQ(mirrored->x, -8);

    ISprite* thirds = Make("p1-3 m10,0");
    thirds->SetAnimation("go", SPRITE_PLAYING);
    thirds->Step(0.021);
    thirds->Step(0.021);
    EXPECT_EQ(thirds->x, 9) << "10 / 3 truncated per frame";

    ISprite* still = Make("p1 m0,0");
    still->SetAnimation("go", SPRITE_PLAYING);
    EXPECT_EQ(still->moveCount, 0u);

    ISprite* flying = Make("p1-2 m1,2,4", "SPX4");
    flying->SetAnimation("go", SPRITE_PLAYING);
    flying->Step(0.03);
    EXPECT_EQ(flying->offset3D, D3DXVECTOR3(1, 2, 4));
    EXPECT_EQ(flying->x, 0);
}

TEST_F(SpriteAnimationTest, AMoveWithoutAFrameListIsIgnored) {
    ISprite* s = Make("m8,0 p1-2");
    s->SetAnimation("go", SPRITE_PLAYING | SPRITE_LOOP);
    for (int i = 0; i < 10; ++i)
        s->Step(0.03);
    EXPECT_EQ(s->x, 0);
    EXPECT_NE(s->frameId, -1);
}

TEST_F(SpriteAnimationTest, ALoopThatTakesNoTimeStopsInsteadOfSpinning) {
    for (const char* text : {"s0 p1", "s100", "s0 p1 a"}) {
        ISprite* s = Make(text);
        log.clear();
        s->SetAnimation("go", SPRITE_PLAYING | SPRITE_LOOP);
        s->Step(0.1);
        s->Step(0.1);
        EXPECT_EQ(s->flags & SPRITE_PLAYING, 0u) << text;
        EXPECT_TRUE(log.contains("takes no time")) << text;
    }
}

TEST_F(SpriteAnimationTest, StoppingCallbacksEndTheStep) {
    ISprite* s = Make("p1-2");
    Record r;
    r.endResult = 0;
    s->onEnd = &OnEnd;
    s->endUser = &r;
    s->SetAnimation("go", SPRITE_PLAYING | SPRITE_LOOP);
    EXPECT_FALSE(s->Step(0.05));
    EXPECT_NE(s->flags & SPRITE_PLAYING, 0u) << "stopped before the restart";

    // An event callback's 0 destroys the sprite.
    ISprite* doomed = Make("p1 a 2");
    Record killer;
    killer.eventResult = 0;
    doomed->onEvent = &OnEvent;
    doomed->eventUser = &killer;
    doomed->SetAnimation("go", SPRITE_PLAYING);
    const size_t before = ISprite::Registry().size();
    EXPECT_FALSE(doomed->Step(0.03));
    EXPECT_EQ(ISprite::Registry().size(), before - 1);
}

TEST_F(SpriteAnimationTest, UpdateAllStepsLayerZeroAndSkipsSpritesThatLeftDuringThePass) {
    ISprite* first = Make("p1 a 2 3");
    ISprite* second = Make("p1-3");
    ISprite* owned = Make("p1-3");
    owned->layer = 1;
    Record r;
    r.victim = second; // the first sprite's event destroys the second before its turn
    first->onEvent = &OnEvent;
    first->eventUser = &r;
    for (ISprite* s : {first, second, owned})
        s->SetAnimation("go", SPRITE_PLAYING);
    owned->drawnThisFrame = 1;
    ISprite::UpdateAll(0.03);
    EXPECT_EQ(first->frameId, 2);
    EXPECT_EQ(ISprite::Registry().size(), 2u);
    EXPECT_EQ(owned->frameId, 1) << "layer 1 is its owner's to step";
    EXPECT_EQ(owned->drawnThisFrame, 1);
    ISprite::UpdateAll(0);
    EXPECT_EQ(owned->drawnThisFrame, 0);

    // A sprite whose own event callback deletes it is not touched afterwards.
    ISprite* self = Make("p1 a 2");
    Record own;
    own.victim = self;
    self->onEvent = &OnEvent;
    self->eventUser = &own;
    self->SetAnimation("go", SPRITE_PLAYING);
    ISprite::UpdateAll(0.03);
    EXPECT_EQ(ISprite::Registry().size(), 2u);
}

} // namespace

} // namespace SpriteAnimation_test
