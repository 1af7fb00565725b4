// Tracks and the object runners: eased progress, sequencing, removal, rewinds, pivots, shakes and scrolls.
#include "platform/win32/byteorder.h"
#include "qlib/Xorshift.h"
#include "script/scenario/SceneRunners.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/script/SceneFixture.h"

#include <cmath>

namespace SceneRunners_test {

namespace {

using scripttest::SceneFixture;

struct ProgressCase {
    int ease;
    double duration;
    std::vector<double> steps; // dt of each call after the reset
    float expected;            // result of the last call
};

class TrackTest : public SceneFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(TrackTest, ProgressAfterTheCalls) {
    const ProgressCase& c = GetParam();
    Track t(Track::kMoveTo, c.ease, 0, 0, c.duration);
    float p = -1;
    for (double dt : c.steps)
        p = t.Progress(dt);
    EXPECT_NEAR(p, c.expected, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrackTest,
    ::testing::Values(ProgressCase{1, 2.0, {0.0, 1.0}, 1.0f / 3}, ProgressCase{-1, 2.0, {0.0, 1.0}, 2.0f / 3},
                      ProgressCase{0, 2.0, {0.0, 1.0}, 0.5f},
                      // The first call after a reset is 0 even with a large step; the time still counts.
                      ProgressCase{0, 2.0, {5.0}, 0.0f}, ProgressCase{0, 2.0, {1.5, 0.5}, 1.0f},
                      ProgressCase{0, 0.0, {0.0}, 1.0f}, ProgressCase{3, 2.0, {0.0, 2.5}, 1.0f}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(SceneFixture, TracksKeepAPositiveDurationAndAddItUp) {
    Track a(Track::kAlpha, 0, 0, 0, -2.0);
    Track b(Track::kAlpha, 0, 0, 0, 2.0);
    Track c(Track::kSound, 50, 1.5);
    EXPECT_EQ(a.state, 1u);
    EXPECT_EQ(a.duration, 2.0);
    EXPECT_EQ(b.state, 3u);
    EXPECT_EQ(c.state, 3u);
    EXPECT_EQ(c.from.i, 50);
    EXPECT_EQ(c.to.i, 0);
    EXPECT_EQ(TracksDuration, 5.5);
    Track n(Track::kAlpha, 0, 0, 0, std::nan(""));
    EXPECT_EQ(n.duration, 0.0);
    EXPECT_EQ(n.state, 1u);
    scenario::skipActive = 1;
    EXPECT_EQ(b.Progress(0.01), 1.0f);
}

TEST_F(SceneFixture, ReplaceTracksModes) {
    auto make = [](std::initializer_list<int> types) {
        TrackList l;
        for (int t : types)
            l.emplace_back(t, 0, 0.0);
        return l;
    };
    auto types = [](const TrackList& l) {
        std::vector<int> v;
        for (const Track& t : l)
            v.push_back(t.type);
        return v;
    };
    for (int mode : {0, 1, 2, 7}) {
        TrackList target = make({1, 2});
        TrackList source = make({4});
        ReplaceTracks(target, source, mode);
        EXPECT_TRUE(source.empty());
        const std::vector<int> expected[] = {{4}, {4, 1, 2}, {1, 2, 4}, {1, 2}};
        EXPECT_EQ(types(target), expected[mode == 7 ? 3 : mode]) << mode;
    }
}

class RunnerTest : public SceneFixture {
  protected:
    CLayer* MakeLayer(const char16_t* name = u"L", DWORD colour = 0xFFFFFFFF) {
        EXPECT_EQ(CreateColorLayer(name, colour, 1, 100, 100), S_OK);
        return FindLayerByName(name);
    }
    static TrackList Tracks(std::initializer_list<Track> l) { return TrackList(l); }
};

TEST_F(RunnerTest, AFadeThatWaitsThenARemovalEndsInTheFrameTheFadeEnds) {
    CLayer* layer = MakeLayer();
    TrackList t = Tracks({Track(Track::kAlpha, 0, 1.0), Track(Track::kRemove, 0, 0.0)});
    SetLayerTracks(layer, t, 0);
    UpdateSceneObjects(0.0); // first step: 0
    UpdateSceneObjects(0.5);
    ASSERT_EQ(SceneObjects().size(), 1u);
    EXPECT_NEAR((int)(layer->color >> 24), 127, 1);
    UpdateSceneObjects(0.4);
    ASSERT_EQ(SceneObjects().size(), 1u);
    UpdateSceneObjects(0.2);
    EXPECT_TRUE(SceneObjects().empty());
}

TEST_F(RunnerTest, AWaitingTrackHoldsLaterOnesAndSideBySideTracksRunTogether) {
    CLayer* layer = MakeLayer();
    TrackList t = Tracks({Track(Track::kMoveTo, 0, 100, 0, 1.0), Track(Track::kAlpha, 0, 0.0)});
    SetLayerTracks(layer, t, 0);
    RunLayer(layer, 0);
    RunLayer(layer, 0.5);
    EXPECT_EQ(layer->color >> 24, 255u) << "held by the move";
    EXPECT_NEAR(layer->x, 50, 0.01);
    RunLayer(layer, 0.6);
    EXPECT_EQ(layer->color >> 24, 0u);
    EXPECT_EQ(layer->x, 100);
    EXPECT_EQ(layer->homeX, 100);
    EXPECT_TRUE(layer->tracks.empty()) << "a finished list is emptied";

    // Without the wait bit (negative duration) both run in the same frames.
    layer->color = 0xFFFFFFFF;
    t = Tracks({Track(Track::kMoveTo, 0, 0, 0, -1.0), Track(Track::kAlpha, 0, -1.0)});
    SetLayerTracks(layer, t, 0);
    RunLayer(layer, 0);
    RunLayer(layer, 0.5);
    EXPECT_NEAR(layer->x, 50, 0.01);
    EXPECT_NEAR((int)(layer->color >> 24), 128, 1);
}

TEST_F(RunnerTest, AZeroDurationPivotKeepsThePictureInPlaceByTheScaleFactor) {
    CLayer* layer = MakeLayer();
    layer->scaleFactor = 2.0f;
    layer->pivotX = 10;
    layer->pivotY = 10;
    const float x = layer->x, y = layer->y;
    TrackList t = Tracks({Track(Track::kPivot, 0, 30, 20, 0.0)});
    SetLayerTracks(layer, t, 0);
    RunLayer(layer, 0);
    EXPECT_EQ(layer->pivotX, 30);
    EXPECT_EQ(layer->x, x + 40);
    EXPECT_EQ(layer->y, y + 20);
    EXPECT_EQ(layer->homeX, layer->x);
    // With a duration the position stays and the pivot moves.
    t = Tracks({Track(Track::kPivot, 0, 50, 20, 1.0)});
    SetLayerTracks(layer, t, 0);
    RunLayer(layer, 0);
    RunLayer(layer, 0.5);
    EXPECT_EQ(layer->x, x + 40);
    EXPECT_NEAR(layer->pivotX, 40, 0.01);
}

TEST_F(RunnerTest, RewindsReturnToTheirLabelOrRestartEverythingWithALogLine) {
    CLayer* layer = MakeLayer();
    Track label(Track::kLabel, 0, 0.0);
    label.name = u"loop";
    Track rewind(Track::kRewind, 0, 0.0);
    rewind.name = u"loop";
    TrackList t =
        Tracks({Track(Track::kMoveBy, 0, 10, 0, 0.0), label, Track(Track::kMoveBy, 0, 1, 0, 0.0), rewind});
    SetLayerTracks(layer, t, 0);
    const float x = layer->x;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RunLayer(layer, 0.1), 1);
    // The first move ran once; the looped one each frame.
    EXPECT_EQ(layer->x, x + 13);
    EXPECT_EQ(layer->tracks.size(), 4u);

    testsupport::LogCapture log;
    Track lost(Track::kRewind, 0, 0.0);
    lost.name = u"nowhere";
    t = Tracks({Track(Track::kMoveBy, 0, 5, 0, 0.0), lost});
    SetLayerTracks(layer, t, 0);
    RunLayer(layer, 0.1);
    RunLayer(layer, 0.1);
    EXPECT_TRUE(log.contains("rewind error. is not found label [nowhere]")) << log.text();
    EXPECT_EQ(layer->x, x + 23) << "every track restarts";
}

TEST_F(RunnerTest, ShakeOffsetsAreHundredthsOnLayersAndWholePixelsOnSprites) {
    quillon::Xorshift::global_state = {1, 2, 3, 4};
    CLayer* layer = MakeLayer();
    layer->homeX = 100;
    layer->homeY = 200;
    TrackList t = Tracks({Track(Track::kShake, 0, 0.5f, 0.5f, 0.0)});
    SetLayerTracks(layer, t, 0);
    bool moved = false;
    for (int i = 0; i < 60; ++i) {
        RunLayer(layer, 1.0 / 30);
        const float ox = std::fabs(layer->x - 100), oy = std::fabs(layer->y - 200);
        EXPECT_LT(ox, 0.5f);
        EXPECT_LT(oy, 0.5f);
        EXPECT_NEAR(ox * 100, std::round(ox * 100), 1e-2);
        moved = moved || ox > 0;
    }
    EXPECT_TRUE(moved);
    EXPECT_LE(layer->shakeTimer, scenario::kShakeStep);
    // Back to 0: the layer returns home.
    t = Tracks({Track(Track::kShake, 0, 0, 0, 0.0)});
    SetLayerTracks(layer, t, 0);
    RunLayer(layer, 0.1);
    EXPECT_EQ(layer->x, 100);
    EXPECT_EQ(layer->y, 200);

    sprites.files[u"S"] = std::make_shared<scripttest::FakeSpriteData>();
    CSprite* sprite = CreateSpriteObject(u"spr", u"S");
    ASSERT_NE(sprite, nullptr);
    auto* fake = static_cast<scripttest::FakeSprite*>(sprite->sprite.get());
    fake->x = 40;
    fake->y = 50;
    t = Tracks({Track(Track::kShake, 0, 0.9f, 0.9f, 0.0)});
    ReplaceTracks(sprite->tracks, t, 0);
    for (int i = 0; i < 10; ++i) {
        RunSprite(sprite, 1.0 / 30);
        EXPECT_EQ(fake->x, 40) << "an amplitude below 1 gives no offset";
    }
    t = Tracks({Track(Track::kShake, 0, 4.0f, 4.0f, 0.0)});
    ReplaceTracks(sprite->tracks, t, 0);
    for (int i = 0; i < 20; ++i) {
        RunSprite(sprite, 1.0 / 30);
        EXPECT_EQ(fake->x, std::floor(fake->x));
        EXPECT_LT(std::fabs(fake->x - 40), 4.0f);
    }
}

TEST_F(RunnerTest, AScrollingLayerKeepsItsCoordinatesWithinTwoUnits) {
    CLayer* layer = MakeLayer();
    layer->scrollU = 0.5f;
    layer->scrollV = -0.5f;
    for (int i = 0; i < 300; ++i) {
        RunLayer(layer, 1.0 / 60);
        for (UINT k = 0; k < layer->vertexCount(); ++k) {
            const uint8_t* p = layer->vertexCopy().data() + (size_t)k * layer->stride();
            // Forward scrolling stays within -1..2, backward within -2..1.
            const float u = le_f32(p + 20), v = le_f32(p + 24);
            EXPECT_GE(u, -1.0f);
            EXPECT_LE(u, 2.0f);
            EXPECT_GE(v, -2.0f);
            EXPECT_LE(v, 1.0f);
        }
    }
    EXPECT_EQ(layer->filter, D3DTEXF_LINEAR);
    layer->scrollU = layer->scrollV = 0;
    RunLayer(layer, 1.0 / 60);
    EXPECT_EQ(layer->filter, D3DTEXF_POINT);
}

TEST_F(RunnerTest, ColourBlendPriorityAndModelTracks) {
    CLayer* layer = MakeLayer(u"L", 0xFF000000);
    TrackList t;
    t.emplace_back(Track::kColour, (int32_t)0x80FF4020, 0.0);
    t.emplace_back(Track::kBlend, 2, 0.0);
    t.emplace_back(Track::kPriority, 7, 0.0);
    SetLayerTracks(layer, t, 0);
    RunLayer(layer, 0);
    EXPECT_EQ(layer->color, 0x80FF4020u);
    EXPECT_EQ(layer->srcBlend, D3DBLEND_SRCALPHA);
    EXPECT_EQ(layer->destBlend, D3DBLEND_ONE);
    EXPECT_EQ(FindObjectByLayer(layer)->priority, 7);

    CL2DModel model;
    model.alpha = 1.0f;
    t.clear();
    t.emplace_back(Track::kColour, 51, 0.0); // a model takes the colour word as its alpha
    SetModelTracks(&model, t, 0);
    RunModel(&model, 0);
    EXPECT_NEAR(model.alpha, 0.2f, 1e-6);
}

} // namespace

} // namespace SceneRunners_test
