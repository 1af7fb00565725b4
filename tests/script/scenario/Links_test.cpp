// Links on fake sprites and layers: which link the pointer hovers, the group animations of hovering and
// choosing, the arrow-key search, Enter, Escape with and without a cancel target, the Escape latch and the
// wheel turned into key presses.
#include "app/Cursor.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/Links.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/SceneObjects.h"
#include "tests/support/script/SceneFixture.h"

namespace scripttest::Links_test {
namespace {

using namespace scenario;

class LinksTest : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        ResetLinkState();
        ResetRecordedChoices();
        ScriptVariables.clear();
        scriptBusy = 0;
        playerControlOff = 0;
        auto data = std::make_shared<FakeSpriteData>();
        data->animations = {"idle", "lit", "picked", "rise", "fall"};
        data->bounds = RECT{-50, -50, 50, 50};
        sprites.files[u"LINK"] = data;
        LinkSystem system;
        system.pointer = [this] { return pointer; };
        system.post = [this](UINT msg, WPARAM w, LPARAM) {
            if (msg == WM_KEYDOWN)
                posted.push_back((UINT)w);
        };
        SetLinkSystem(system);
        ScenarioHooks hooks;
        hooks.movePointer = [this](POINT p) {
            moved.push_back(p);
            return true;
        };
        SetScenarioHooks(hooks);
        InstallLinks();
    }
    void TearDown() override {
        ResetLinkState();
        SetLinkSystem({});
        SetScenarioHooks({});
        ScriptVariables.clear();
        ResetRecordedChoices();
        scriptBusy = 0;
        SceneFixture::TearDown();
    }
    // A sprite link at the point with the animations of the states 0..4.
    FakeSprite* SpriteLink(const char16_t* name, int32_t code, float x, float y) {
        CSprite* s = CreateSpriteObject(name, u"LINK");
        EXPECT_NE(s, nullptr);
        s->sprite->SetPosition(x, y);
        links.push_back(
            ScenarioLink{name, code, {{0, "idle"}, {1, "lit"}, {2, "picked"}, {3, "rise"}, {4, "fall"}}});
        return static_cast<FakeSprite*>(s->sprite.get());
    }
    CLayer* LayerLink(const char16_t* name, int32_t code, float x, float y) {
        EXPECT_EQ(CreateColorLayer(name, 0xFF000000, 0, 100, 100), S_OK);
        CLayer* layer = FindLayerByName(name);
        layer->x = x;
        layer->y = y;
        layer->pivotX = layer->pivotY = 50;
        links.push_back(ScenarioLink{name, code, {}});
        return layer;
    }
    void Start(bool cancelable) {
        ++scriptBusy;
        linksActive = 1;
        linkCancelable = linkCancelLatch = cancelable;
        hoveredLink = -1;
    }
    int Move(LONG x, LONG y) {
        pointer = POINT{x, y};
        return LinkMessage(nullptr, WM_MOUSEMOVE, 0, 0);
    }
    int Key(WPARAM key, LPARAM lParam = 1) { return LinkMessage(nullptr, WM_KEYDOWN, key, lParam); }

    POINT pointer{(LONG)0x80000000, (LONG)0x80000000};
    std::vector<UINT> posted;
    std::vector<POINT> moved;
};

TEST_F(LinksTest, OfOverlappingSpritesTheNearerHoversAndALaterLayerWinsOverAll) {
    SpriteLink(u"a", 1, 100, 100);
    SpriteLink(u"b", 2, 120, 100);
    Start(false);
    struct Case {
        LONG x, y;
        int hovered;
    } cases[] = {
        {115, 100, 1}, // nearer to b
        {110, 100, 0}, // as near to both: the earlier
        {60, 100, 0},  // inside a only
        {300, 300, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Move(c.x, c.y), 0);
        EXPECT_EQ(hoveredLink, c.hovered) << c.x << "," << c.y;
    }
    LayerLink(u"wall", 3, 100, 100);
    Move(118, 100);
    EXPECT_EQ(hoveredLink, 2) << "a later layer hit wins over nearer sprites";
    SpriteLink(u"c", 4, 130, 100);
    Move(118, 100);
    EXPECT_EQ(hoveredLink, 2) << "a later sprite farther than an earlier sprite leaves the layer's hit";
    Move(128, 100);
    EXPECT_EQ(hoveredLink, 3) << "a later sprite nearer than every sprite before wins over the layer";
}

TEST_F(LinksTest, HoveringPlaysTheGroupsEnterAndLeaveAnimationsAndSameCodeMovesKeepTheHover) {
    FakeSprite* a = SpriteLink(u"a", 5, 100, 100);
    FakeSprite* b = SpriteLink(u"b", 5, 300, 100);
    FakeSprite* c = SpriteLink(u"c", 6, 500, 100);
    CLayer* wall = LayerLink(u"wall", 5, 700, 100);
    Start(false);
    Move(100, 100);
    EXPECT_EQ(a->current, "rise");
    EXPECT_EQ(a->lastFlags, 9u);
    EXPECT_EQ(b->current, "rise") << "the whole group";
    EXPECT_EQ(c->started.size(), 0u);
    EXPECT_EQ(wall->shakeX, 3.0f);
    EXPECT_EQ(g_cursor.requested, 2);
    a->EndAnimation();
    EXPECT_EQ(a->current, "lit");
    EXPECT_EQ(a->lastFlags, 25u);
    EXPECT_FALSE(a->endCallback) << "the hover end callback runs once";

    const size_t startedA = a->started.size(), startedB = b->started.size();
    Move(300, 100);
    EXPECT_EQ(hoveredLink, 1);
    EXPECT_EQ(a->started.size(), startedA) << "a move inside one group neither unhovers nor re-hovers";
    EXPECT_EQ(b->started.size(), startedB);

    Move(500, 100);
    EXPECT_EQ(a->current, "fall");
    EXPECT_EQ(wall->shakeX, 0.5f);
    EXPECT_EQ(c->current, "rise");
    a->EndAnimation();
    EXPECT_EQ(a->current, "idle");
    EXPECT_EQ(a->lastFlags, 25u);

    Move(900, 600);
    EXPECT_EQ(hoveredLink, -1);
    EXPECT_EQ(c->current, "fall");
    EXPECT_EQ(g_cursor.requested, 1);
}

TEST_F(LinksTest, ALinkWithoutEnterAnimationsSwitchesStraightToItsSteadyStates) {
    FakeSprite* a = SpriteLink(u"a", 1, 100, 100);
    links[0].animations = {{0, "idle"}, {1, "lit"}};
    Start(false);
    Move(100, 100);
    EXPECT_EQ(a->current, "lit");
    EXPECT_EQ(a->lastFlags, 25u);
    Move(900, 600);
    EXPECT_EQ(a->current, "idle");
}

TEST_F(LinksTest, TheArrowSearchWeighsDirectionAgainstDistance) {
    SpriteLink(u"here", 1, 100, 100);
    SpriteLink(u"below", 2, 100, 300); // Down: (1.01 - 1) x 40000 = 400
    SpriteLink(u"aside", 3, 300, 150); // Down: (1.01 - 2500 / 42500) x 42500 = 40425
    SpriteLink(u"same", 4, 100, 100);  // on the origin: no direction at all
    Start(false);
    Move(100, 100);
    ASSERT_EQ(hoveredLink, 0);
    EXPECT_EQ(Key(VK_DOWN), 0);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].x, 100);
    EXPECT_EQ(moved[0].y, 300);
    EXPECT_EQ(g_cursor.requested, 2);
    Key(VK_RIGHT, 0x40000001); // repeats move too
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1].x, 300);
    Key(VK_UP);
    EXPECT_EQ(moved.size(), 2u) << "nothing above the hovered link: nothing happens";
}

TEST_F(LinksTest, WithNothingHoveredAnArrowWithoutCandidatesGoesToTheNearestLink) {
    SpriteLink(u"far", 1, 400, 400);
    SpriteLink(u"near", 2, 150, 120);
    Start(false);
    pointer = POINT{100, 100};
    Key(VK_LEFT);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].x, 150);
    EXPECT_EQ(moved[0].y, 120);
}

TEST_F(LinksTest, EnterChoosesTheHoveredGroupAndItsChosenAnimationHoldsTheScript) {
    FakeSprite* a = SpriteLink(u"a", 7, 100, 100);
    FakeSprite* b = SpriteLink(u"b", 7, 300, 100);
    SpriteLink(u"c", 8, 500, 100);
    Start(false);
    Move(300, 100);
    EXPECT_EQ(Key(VK_RETURN, 0x40000001), 0);
    EXPECT_EQ(linksActive, 1) << "a repeat does not choose";
    Key(VK_RETURN);
    EXPECT_EQ(Script::GetWord("Code"), 7);
    EXPECT_EQ(a->current, "picked");
    EXPECT_EQ(b->current, "picked");
    EXPECT_EQ(a->lastFlags, 9u);
    EXPECT_EQ(scriptBusy, 2) << "the selection's hold is gone, each chosen animation holds";
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(linksActive, 0);
    EXPECT_EQ(g_cursor.requested, 0);
    EXPECT_EQ(sounds, std::vector<std::string>{"se001"});
    ASSERT_EQ(recordedChoices.size(), 1u);
    EXPECT_EQ(recordedChoices[0].first, 1);
    EXPECT_EQ(recordedChoices[0].second, 7);
    a->EndAnimation();
    b->EndAnimation();
    EXPECT_EQ(scriptBusy, 0);
    a->EndAnimation();
    EXPECT_EQ(scriptBusy, 0) << "a later animation end does not lower it again";
}

TEST_F(LinksTest, EscapeChoosesTheCancelTargetOrCancelsOnceTheLatchIsReleased) {
    SpriteLink(u"door", 3, 100, 100);
    FakeSprite* back = SpriteLink(u"back", 9, 300, 100);
    Start(true);
    linkCancelTarget = u"back";
    EXPECT_EQ(Key(VK_ESCAPE), 0);
    EXPECT_EQ(linksActive, 1) << "Escape held when the selection started";
    GetScenarioHooks().clearLinkCancelLatch();
    Key(VK_SPACE, 0x40000001);
    EXPECT_EQ(linksActive, 1) << "a repeat does not cancel";
    Key(VK_ESCAPE);
    EXPECT_EQ(linksActive, 0);
    EXPECT_EQ(Script::GetWord("Code"), 9);
    EXPECT_EQ(back->current, "picked");
    EXPECT_EQ(sounds, std::vector<std::string>{"se001"});
    EXPECT_EQ(scriptBusy, 1) << "only the chosen animation holds the script";
    ASSERT_EQ(recordedChoices.size(), 1u);
    EXPECT_EQ(recordedChoices[0].first, 1);
    EXPECT_EQ(recordedChoices[0].second, 9);
}

TEST_F(LinksTest, ACancelWithoutTargetSetsMinusOneAndARightClickCancelsToo) {
    for (UINT message : {(UINT)WM_KEYDOWN, (UINT)WM_RBUTTONDOWN}) {
        SpriteLink(u"door", 3, 100, 100);
        Start(true);
        linkCancelLatch = 0;
        Move(100, 100);
        LinkMessage(nullptr, message, VK_ESCAPE, 0);
        EXPECT_EQ(linksActive, 0);
        EXPECT_EQ(Script::GetWord("Code"), -1);
        EXPECT_EQ(scriptBusy, 0);
        EXPECT_TRUE(links.empty());
        EXPECT_EQ(sounds.back(), "se002");
        ASSERT_FALSE(recordedChoices.empty());
        EXPECT_EQ(recordedChoices.back().first, -1);
        EXPECT_EQ(recordedChoices.back().second, -1);
        RemoveObjects(nullptr);
    }
    EXPECT_EQ(recordedChoices.size(), 2u);
}

TEST_F(LinksTest, ANotCancelableSelectionIgnoresEscapeAndTheRightButton) {
    SpriteLink(u"door", 3, 100, 100);
    Start(false);
    Key(VK_ESCAPE);
    LinkMessage(nullptr, WM_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(linksActive, 1);
    EXPECT_EQ(scriptBusy, 1);
}

TEST_F(LinksTest, TheWheelBecomesOneKeyPressPerNotchAndKeepsTheRest) {
    struct Case {
        int16_t delta;
        std::vector<UINT> keys;
        int32_t rest;
    } cases[] = {
        {-240, {VK_DOWN, VK_DOWN}, 0},
        {-130, {VK_DOWN}, -10},
        {250, {VK_UP, VK_UP}, 0}, // -10 + 250 = 240
        {119, {}, 119},
        {1, {VK_UP}, 0},
    };
    for (const Case& c : cases) {
        posted.clear();
        EXPECT_EQ(LinkMessage(nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)c.delta), 0), 0);
        EXPECT_EQ(posted, c.keys) << c.delta;
        EXPECT_EQ(linkWheelSum, c.rest) << c.delta;
    }
}

TEST_F(LinksTest, KeysOutsideTheSetAreNotTheLinksAndNoKeyActsWhileInputIsOff) {
    SpriteLink(u"door", 3, 100, 100);
    Start(true);
    linkCancelLatch = 0;
    EXPECT_EQ(Key('A'), 1);
    playerControlOff = 1;
    EXPECT_EQ(Key('A'), 0);
    EXPECT_EQ(Key(VK_ESCAPE), 0);
    EXPECT_EQ(linksActive, 1);
    playerControlOff = 0;
}

TEST_F(LinksTest, ClearingDropsOnlyTheHoverCallbacksOfLinkSprites) {
    FakeSprite* a = SpriteLink(u"a", 1, 100, 100);
    FakeSprite* b = SpriteLink(u"b", 2, 300, 100);
    Start(false);
    Move(100, 100);
    ASSERT_TRUE(a->endCallback);
    int other = 0;
    b->endCallback = [&] { ++other; };
    ClearLinks();
    EXPECT_TRUE(links.empty());
    EXPECT_FALSE(a->endCallback);
    ASSERT_TRUE(b->endCallback) << "a callback that is not the links' stays";
    b->EndAnimation();
    EXPECT_EQ(other, 1);
}

TEST_F(LinksTest, HintSpritesShowWhileTheMouseMovesExceptTheHoveredLinksOwn) {
    SpriteLink(u"door", 3, 100, 100);
    SpriteLink(u"gate", 4, 400, 100);
    FakeSprite* doorHint = static_cast<FakeSprite*>(CreateSpriteObject(u"_Door", u"LINK")->sprite.get());
    CSprite* gateHint = CreateSpriteObject(u"_gate", u"LINK");
    gateHint->sprite->SetColour(0x00112233);
    const double duration = TracksDuration;
    Start(false);
    Move(100, 100);
    EXPECT_EQ(doorHint->colour >> 24, 0u) << "the hovered link's hint hides at once";
    EXPECT_EQ(gateHint->sprite->Colour(), 0xFF112233u);
    ASSERT_EQ(gateHint->tracks.size(), 2u);
    EXPECT_EQ(gateHint->tracks[0].type, 7);
    EXPECT_EQ(gateHint->tracks[0].duration, 2.0);
    EXPECT_EQ(gateHint->tracks[1].type, Track::kAlpha);
    EXPECT_EQ(gateHint->tracks[1].from.i, 0);
    EXPECT_EQ(gateHint->tracks[1].duration, 1.0);
    EXPECT_EQ(TracksDuration, duration) << "hints do not add to a command's timing";
}

TEST_F(LinksTest, ResettingEndsTheSelectionAndRemovesTheLinks) {
    SpriteLink(u"door", 3, 100, 100);
    Start(true);
    linkCancelTarget = u"door";
    hoveredLink = 0;
    linkWheelSum = 50;
    ResetLinkState();
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(linksActive, 0);
    EXPECT_EQ(linkCancelable, 0);
    EXPECT_EQ(linkCancelLatch, 0);
    EXPECT_EQ(hoveredLink, -1);
    EXPECT_TRUE(linkCancelTarget.empty());
    EXPECT_EQ(linkWheelSum, 0);
}

} // namespace
} // namespace scripttest::Links_test
