// The pointer keeper through the steps of a core on top: hidden until moved, requested shapes by token,
// the standard pointer while input is not accepted, owners that expire.
#include "app/Process.h"
#include "scene/pointer_keeper.h"
#include "tests/support/scene/CoreFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace pointer_keeper_test {

namespace {

using namespace quillon;
using core::pointer_keeper;
using scenetest::recorded;

class Pointer : public scenetest::CoreTest {
  public:
    // One step of the core (one advance pass: one keeper update); the shapes handed to the shell.
    std::vector<int> Step(bool hold = false) {
        recorded().cursor_types.clear();
        core->step(&body, hold, 1.0 / 60.0);
        return recorded().cursor_types;
    }
    void Move(int x, int y) { recorded().cursor = POINT{x, y}; }

    CProcess body{"Battle"};
    std::shared_ptr<scenetest::test_core> core;
};

using shapes = std::vector<int>;

TEST_F(Pointer, AFreshCoreHidesThePointerUntilItMovesFourPixelsInside) {
    Move(640, 360);
    core = MakeCore();
    EXPECT_EQ(Step(), (shapes{4, 0})) << "hidden: a refresh first, since 4 was applied";
    EXPECT_FALSE(pointer_keeper.in_use);
    Move(643, 362); // 3.6 pixels
    EXPECT_EQ(Step(), (shapes{0}));
    EXPECT_FALSE(pointer_keeper.in_use);
    Move(644, 360); // 4 pixels
    EXPECT_EQ(Step(), (shapes{1}));
    EXPECT_TRUE(pointer_keeper.in_use);
    EXPECT_EQ(Step(), (shapes{1}));
    EXPECT_EQ(pointer_keeper.requests, nullptr) << "the next update drops the record";
}

TEST_F(Pointer, APointerOutsideTheLayoutAreaStaysHiddenHoweverFarItMoves) {
    g_picture = ComputePicturePlacement(1280, 960);
    Move(640, 50);
    core = MakeCore();
    Step();
    Move(10, 10);
    EXPECT_EQ(Step(), (shapes{0}));
    Move(1270, 100);
    EXPECT_EQ(Step(), (shapes{0}));
    EXPECT_FALSE(pointer_keeper.in_use);
    Move(1270, 200);
    EXPECT_EQ(Step(), (shapes{1})) << "inside again, far from the anchor";
}

TEST_F(Pointer, TheNewestLiveRequestWinsAndTheOlderOneReturnsWhenItEnds) {
    core = MakeCore();
    Step();
    auto older = pointer_keeper.request(2);
    auto newer = pointer_keeper.request(3);
    EXPECT_EQ(Step(), (shapes{3}));
    EXPECT_TRUE(pointer_keeper.in_use);
    newer.reset();
    EXPECT_EQ(Step(), (shapes{2}));
}

TEST_F(Pointer, ARequestOfNoPointerHidesAShownPointer) {
    core = MakeCore();
    pointer_keeper.requests.reset(); // the pointer shows while no record exists
    EXPECT_EQ(Step(), (shapes{1}));
    auto none = pointer_keeper.request(0);
    EXPECT_FALSE(pointer_keeper.in_use);
    EXPECT_EQ(Step(), (shapes{4, 0}));
    EXPECT_FALSE(pointer_keeper.in_use);
}

TEST_F(Pointer, AnEndedRequestWhileThePointerIsInUseDropsTheRecordAndShowsThePointer) {
    core = MakeCore();
    pointer_keeper.requests.reset();
    auto token = pointer_keeper.request(2);
    ASSERT_NE(pointer_keeper.requests, nullptr);
    EXPECT_FALSE(pointer_keeper.requests->has_anchor()) << "a request makes a record without anchor";
    token.reset();
    EXPECT_EQ(Step(), (shapes{1}));
    EXPECT_EQ(pointer_keeper.requests, nullptr);
    EXPECT_TRUE(pointer_keeper.in_use);
}

TEST_F(Pointer, WhileTheCoreOnTopTakesNoInputTheStandardPointerShows) {
    core = MakeCore();
    auto token = pointer_keeper.request(3);
    EXPECT_EQ(Step(true), (shapes{1})) << "held: requests do not count";
    EXPECT_FALSE(pointer_keeper.in_use);
    EXPECT_EQ(Step(true), shapes{}) << "already shown";
    CProcess above("SystemMenu");
    EXPECT_EQ(Step(), shapes{}) << "not on top: the keeper is left alone";
}

TEST_F(Pointer, ExpiredOwnersAreDroppedAndTheSystemPointerRead) {
    core = MakeCore();
    EXPECT_TRUE(pointer_keeper.raise_owner(core.get()));
    core.reset();
    Move(12, 34);
    auto p = pointer_keeper.position();
    EXPECT_TRUE(pointer_keeper.owners.empty());
    EXPECT_FLOAT_EQ(p.x, 12.5f);
    EXPECT_FLOAT_EQ(p.y, 34.5f);
    EXPECT_TRUE(p.inside);
    EXPECT_FALSE(pointer_keeper.raise_owner(nullptr));
}

TEST_F(Pointer, RaisingAnOwnerMovesItToTheNewestPlace) {
    auto first = MakeCore();
    auto second = MakeCore();
    ASSERT_EQ(pointer_keeper.owners.size(), 2u);
    EXPECT_EQ(pointer_keeper.owners.back().lock(), second);
    EXPECT_TRUE(pointer_keeper.raise_owner(first.get()));
    EXPECT_EQ(pointer_keeper.owners.back().lock(), first);
    EXPECT_EQ(pointer_keeper.owners.front().lock(), second);
}

} // namespace

} // namespace pointer_keeper_test
