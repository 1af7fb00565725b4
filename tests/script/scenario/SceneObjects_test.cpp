// The scene object list (creation, look-ups, removal, order) and the picture, track and animation commands.
#include "app/Settings.h"
#include "qlib/FileName.h"
#include "qlib/string_cast.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/SceneRunners.h"
#include "tests/support/script/SceneFixture.h"

#include <cmath>
#include <filesystem>

namespace SceneObjects_test {

namespace {

using scripttest::SceneFixture;

std::vector<std::u16string> Names() {
    std::vector<std::u16string> v;
    for (auto& o : SceneObjects())
        v.push_back(o->name);
    return v;
}

TEST_F(SceneFixture, ColourLayersAreNamedPlacedAndReplacedByName) {
    ASSERT_EQ(CreateColorLayer(u"", 0x80112233, 0, 1280, 720), S_OK);
    ASSERT_EQ(SceneObjects().size(), 1u);
    CLayer* bg = FindLayerByName(u"bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->color, 0x80112233u);
    EXPECT_EQ(bg->areaWidth, 1280);
    EXPECT_EQ(bg->vertexCount(), 4u);
    // The same name again replaces it.
    ASSERT_EQ(CreateColorLayer(u"BG", 0xFF000000, 0, 10, 10), S_OK);
    EXPECT_EQ(SceneObjects().size(), 1u);
    // A failed creation still removes the old object of that name.
    ASSERT_EQ(CreateColorLayer(u"A", 0xFF000000, 0, 10, 10), S_OK);
    EXPECT_NE(CreatePictureLayer(0, u"A", u"#missing", 0, 1, 1, false), S_OK);
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"BG"});
}

TEST_F(SceneFixture, RemoveObjectsByNameAllButAndEverything) {
    for (const char16_t* n : {u"BG", u"a", u"bg", u"b"})
        ASSERT_EQ(CreateColorLayer(n, 0xFF000000, 0, 10, 10), S_OK);
    // The second "bg" replaced the first.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"bg", u"b"}));
    RemoveObjects(u"*BG");
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"bg"});
    ASSERT_EQ(CreateColorLayer(u"c", 0xFF000000, 0, 10, 10), S_OK);
    RemoveObjects(u"C");
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"bg"});
    RemoveObjects(nullptr);
    EXPECT_TRUE(SceneObjects().empty());
}

TEST_F(SceneFixture, LookUpsByPrefixLayerSpriteAndCopies) {
    ASSERT_EQ(CreateColorLayer(u"chara_b", 0xFF000000, 0, 10, 10), S_OK);
    ASSERT_EQ(CreateColorLayer(u"chara_a", 0xFF000000, 0, 10, 10), S_OK);
    EXPECT_EQ(FindObjectByPrefix(u"CHARA")->name, u"chara_b");
    EXPECT_EQ(FindObjectByPrefix(u"")->name, u"chara_b");
    EXPECT_EQ(FindObjectByPrefix(u"chara_ax"), nullptr);
    CLayer* a = FindLayerByName(u"chara_a");
    EXPECT_EQ(FindObjectByLayer(a)->name, u"chara_a");
    a->x = 300;
    a->scaleFactor = 2;
    ASSERT_EQ(CreatePictureLayer(0, u"copy", u"#chara_a", 5, 1, 1, false), S_OK);
    CLayer* copy = FindLayerByName(u"copy");
    EXPECT_EQ(copy->x, 300);
    EXPECT_EQ(copy->scaleFactor, 2);
    EXPECT_TRUE(copy->tracks.empty());

    sprites.files[u"FIG"] = std::make_shared<scripttest::FakeSpriteData>();
    SetScreen(1.5);
    CSprite* s = CreateSpriteObject(u"s1", u"FIG");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(FindObjectByPrefix(u"s1")->priority, 110);
    EXPECT_EQ(s->sprite->GetPlacement().scaleX, 1.5f);
    EXPECT_EQ(static_cast<scripttest::FakeSprite*>(s->sprite.get())->filter, 2);
    CSprite* c = CreateSpriteObject(u"s2", u"#s1");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->sprite.get(), s->sprite.get());
    EXPECT_EQ(FindSpriteByName(u"S2"), c);
    EXPECT_EQ(CreateSpriteObject(u"s3", u"#none"), nullptr);
    EXPECT_EQ(CreateSpriteObject(u"s4", u"MISSING"), nullptr);
    // No Live2D: no model.
    EXPECT_EQ(CreateLive2DObject(3, u"m", u"model", 10), nullptr);
}

TEST_F(SceneFixture, TheOrderIsTotalByPriorityThenLayersByDescendingX) {
    sprites.files[u"S"] = std::make_shared<scripttest::FakeSpriteData>();
    ASSERT_EQ(CreateColorLayer(u"l1", 0xFF000000, 5, 10, 10), S_OK);
    ASSERT_NE(CreateSpriteObject(u"sp", u"S"), nullptr);
    ASSERT_EQ(CreateColorLayer(u"l2", 0xFF000000, 5, 10, 10), S_OK);
    ASSERT_EQ(CreateColorLayer(u"low", 0xFF000000, 1, 10, 10), S_OK);
    FindObjectByPrefix(u"sp")->priority = 5;
    FindLayerByName(u"l1")->x = 10;
    FindLayerByName(u"l2")->x = 20;
    SortSceneObjects();
    // The sprite keeps its place between the layers; the layers swap by x.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"low", u"l2", u"sp", u"l1"}));
    SortSceneObjects();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"low", u"l2", u"sp", u"l1"}));
}

TEST_F(SceneFixture, ReleaseObjectsLeavesAModelAlive) {
    CL2DModel model;
    ScenarioObject o(3, u"m", nullptr, 1);
    o.model = &model;
    o.ReleaseObjects();
    EXPECT_EQ(o.model, nullptr);
    EXPECT_EQ(o.name, u"m");
    model.alpha = 0.5f; // still usable
}

// ---- commands ----

struct EffectCase {
    int type;
    double x, y;
    int extra;
    double duration;
    uint32_t state;
    double storedDuration;
    int32_t fromInt; // checked for integer types
    float fromFloat; // checked for float types
    bool integer;
};

class EffectCommandTest : public SceneFixture, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectCommandTest, OneTrackPerCall) {
    const EffectCase& c = GetParam();
    scenario::EffectCommand(c.type, c.x, c.y, 0x80, 0x40, 0x20, 0x10, c.extra, c.duration, u"se001");
    ASSERT_EQ(scenario::pendingTracks.size(), 1u);
    const Track& t = scenario::pendingTracks[0];
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.state, c.state);
    EXPECT_EQ(t.duration, c.storedDuration);
    EXPECT_EQ(t.ease, c.extra == 1000 ? 0 : c.extra);
    if (c.integer)
        EXPECT_EQ(t.from.i, c.fromInt);
    else
        EXPECT_FLOAT_EQ(t.from.f, c.fromFloat);
}

INSTANTIATE_TEST_SUITE_P(Table, EffectCommandTest,
                         ::testing::Values(EffectCase{4, 0.5, 0, 0, 0, 1, 0, 127, 0, true},
                                           EffectCase{4, 0.5, 0, 0, 1000, 1, 0, 127, 0, true},
                                           EffectCase{4, 1, 0, 0, -2, 1, 2, 255, 0, true},
                                           EffectCase{2, 0.5, 0.5, 2, 1.5, 3, 1.5, 0, 640, false},
                                           EffectCase{6, 0.25, 0, 1000, 1, 3, 1, 0, 90, false},
                                           EffectCase{16, 0, 0, 0, 0, 1, 0, (int32_t)0x80402010, 0, true},
                                           EffectCase{13, 3.9, 0, 0, 0, 1, 0, 3, 0, true},
                                           EffectCase{8, std::nan(""), 0, 0, std::nan(""), 1, 0, 0, 0,
                                                      false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(SceneFixture, EffectTypeZeroHandsThePendingTracksOverAndRemovesAFinishedObject) {
    ASSERT_EQ(CreateColorLayer(u"fade", 0xFFFFFFFF, 1, 10, 10), S_OK);
    scenario::currentObjectName = u"fade";
    scenario::EffectCommand(4, 0, 0, 0, 0, 0, 0, 0, 1.0, u"");
    scenario::EffectCommand(0, 0, 0, 0, 0, 0, 0, 0, 0, u"");
    EXPECT_TRUE(scenario::pendingTracks.empty());
    EXPECT_EQ(FindLayerByName(u"fade")->tracks.size(), 1u);
    // A removal with nothing before it ends the object at once.
    scenario::EffectCommand(10, 0, 0, 0, 0, 0, 0, 0, 0, u"");
    scenario::EffectCommand(0, 0, 0, 0, 0, 0, 0, 0, 0, u"fa");
    EXPECT_TRUE(SceneObjects().empty());
    // No object: the pending tracks are dropped anyway.
    scenario::EffectCommand(4, 0, 0, 0, 0, 0, 0, 0, 1.0, u"");
    scenario::EffectCommand(0, 0, 0, 0, 0, 0, 0, 0, 0, u"none");
    EXPECT_TRUE(scenario::pendingTracks.empty());
}

TEST_F(SceneFixture, WithoutAdvEffectEnableEveryTrackIsInstantAndReplayTimeCountsWhileLoading) {
    g_settings.advEffectEnable = 0;
    scenario::EffectCommand(4, 0, 0, 0, 0, 0, 0, 0, 2.0, u"");
    EXPECT_EQ(scenario::pendingTracks.back().duration, 0.0);
    g_settings.advEffectEnable = 1;
    scenario::scenarioLoading = 1;
    scenario::EffectCommand(4, 0, 0, 0, 0, 0, 0, 0, 2.0, u"");
    scenario::EffectCommand(4, 0, 0, 0, 0, 0, 0, 0, -0.5, u"");
    EXPECT_EQ(scenario::replayTime, 2.5);
}

TEST_F(SceneFixture, LayerCommandNamesAndDefaults) {
    scenario::LayerCommand(u"", u"", 255, 1, 2, 3, -1, -1, -1);
    CLayer* bg = FindLayerByName(u"BG");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->color, 0xFF010203u);
    EXPECT_EQ(bg->areaWidth, 1280);
    EXPECT_EQ(bg->areaHeight, 720);
    EXPECT_EQ(FindObjectByPrefix(u"BG")->priority, 0);
    EXPECT_EQ(scenario::currentObjectName, u"BG");
    // "#" alone refers to "BG".
    scenario::LayerCommand(u"#", u"copy", 0, 0, 0, 0, -1, -1, -1);
    ASSERT_NE(FindLayerByName(u"copy"), nullptr);
    EXPECT_EQ(FindObjectByPrefix(u"copy")->priority, 1);
    EXPECT_EQ(FindLayerByName(u"copy")->color, 0xFF010203u);
}

TEST_F(SceneFixture, UnnamedSpritesAreNumberedFromZero) {
    sprites.files[u"FIG"] = std::make_shared<scripttest::FakeSpriteData>();
    sprites.files[u"FIG"]->animations = {"idle"};
    scenario::SpriteCommand(u"fig", u"", "idle", 0.5, 0.25, 1);
    scenario::SpriteCommand(u"fig", u"", "", 0, 0, 0);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"sp0000", u"sp0001"}));
    auto* first = static_cast<scripttest::FakeSprite*>(FindSpriteByName(u"sp0000")->sprite.get());
    EXPECT_EQ(first->x, 640);
    EXPECT_EQ(first->y, 180);
    EXPECT_EQ(first->current, "idle");
    EXPECT_EQ(first->lastFlags, 24u);
    EXPECT_EQ(scenario::currentObjectName, u"sp0001");
}

TEST_F(SceneFixture, SetAnimeParsesPagesWaitsAndNames) {
    std::vector<AnimeStep> steps;
    scenario::ParseAnimeDefinition("S50p1-3W100-300a[blink,nod]", steps);
    ASSERT_EQ(steps.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(steps[i].kind, AnimeStep::kPage);
        EXPECT_EQ(steps[i].page, i + 1);
        EXPECT_DOUBLE_EQ(steps[i].time, 0.05);
    }
    EXPECT_EQ(steps[3].kind, AnimeStep::kWait);
    EXPECT_DOUBLE_EQ(steps[3].shortest, 0.1);
    EXPECT_DOUBLE_EQ(steps[3].longest, 0.3);
    EXPECT_DOUBLE_EQ(steps[3].time, 0.2);
    EXPECT_EQ(steps[4].kind, AnimeStep::kNames);
    EXPECT_EQ(steps[4].names, (std::vector<std::string>{"blink", "nod"}));

    // Descending ranges, a repeated wait and a range cut at 1,024 pages.
    steps.clear();
    scenario::ParseAnimeDefinition("p5-3,9w50w", steps);
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[1].page, 4);
    EXPECT_EQ(steps[2].page, 3);
    EXPECT_EQ(steps[3].page, 9);
    EXPECT_DOUBLE_EQ(steps[5].shortest, 0.05);
    steps.clear();
    scenario::ParseAnimeDefinition("p0-999999999999", steps);
    EXPECT_EQ(steps.size(), 1025u);
}

TEST_F(SceneFixture, PlayAnimeDrawsItsWaitsAndThePageRunnerWalksTheSteps) {
    ASSERT_EQ(CreateColorLayer(u"eyes", 0xFFFFFFFF, 1, 10, 10), S_OK);
    scenario::SetAnimeCommand(u"eyes", "blink", "w100-300");
    scenario::PlayAnimeCommand(u"eyes", "blink");
    CLayer* layer = FindLayerByName(u"eyes");
    EXPECT_EQ(layer->animeName, "blink");
    EXPECT_EQ(layer->animePage, -1);
    const double t = layer->animeDefinitions["blink"][0].time;
    EXPECT_GE(t, 0.1);
    EXPECT_LE(t, 0.3);
    RunLayer(layer, 5.0);
    EXPECT_DOUBLE_EQ(layer->animeTime, t) << "time stops at the animation's end";
}

TEST_F(SceneFixture, PatchBeyondTheLimitWritesNoMarker) {
    namespace fs = std::filesystem;
    ASSERT_EQ(CreateColorLayer(u"pic", 0xFFFFFFFF, 1, 10, 10), S_OK);
    g_settings.limitDifferenceCG = 1;
    const fs::path marker(std::string(ToMultiByte(CreateUserFileName(0, u"LimitDifferenceCGCheck.dat"), -1)));
    scenario::PatchCommand(u"face", u"pic", 600, 0);
    EXPECT_FALSE(fs::exists(marker));
    g_settings.limitDifferenceCG = 0;
}

TEST_F(SceneFixture, TransWithoutAMaskDropsTheTransitionAndClearResetsTheBackground) {
    ASSERT_EQ(CreateColorLayer(u"t", 0xFFFFFFFF, 1, 10, 10), S_OK);
    scenario::TransCommand(u"t", u"", 0.5f);
    ScenarioObject* o = FindObjectByPrefix(u"t");
    EXPECT_EQ(o->effect, nullptr);
    EXPECT_EQ(o->texture, nullptr);
    EXPECT_EQ(o->transitionValue, 0.5f);
    scenario::BlockThumbnailCommand(u"t", false);
    EXPECT_EQ(o->ignoredBySnapshot, 1);
    scenario::backgroundColour = 0xFF123456;
    scenario::ClearCommand(u"");
    EXPECT_TRUE(SceneObjects().empty());
    EXPECT_EQ(scenario::backgroundColour, 0xFF000000u);
}

// The save snapshot waits while short timed changes are on screen: tracks of more than 0 and at most 3 seconds in
// the first non-empty track list of an object the snapshot does not ignore.
TEST_F(SceneFixture, TheSnapshotWaitsForShortTracksOfObjectsItDoesNotIgnore) {
    EXPECT_FALSE(SceneObjectsAnimating());
    ASSERT_EQ(CreateColorLayer(u"a", 0xFFFFFFFF, 1, 10, 10), S_OK);
    CLayer* layer = FindLayerByName(u"a");
    ASSERT_NE(layer, nullptr);
    const struct {
        double duration;
        bool animating;
    } cases[] = {{0.0, false}, {0.5, true}, {3.0, true}, {3.5, false}};
    for (const auto& c : cases) {
        layer->tracks.clear();
        layer->tracks.emplace_back(0, 0, 0.0f, 1.0f, c.duration);
        EXPECT_EQ(SceneObjectsAnimating(), c.animating) << c.duration;
    }
    scenario::BlockThumbnailCommand(u"a", false);
    layer->tracks.clear();
    layer->tracks.emplace_back(0, 0, 0.0f, 1.0f, 1.0);
    EXPECT_FALSE(SceneObjectsAnimating()) << "ignored by the snapshot";
    scenario::BlockThumbnailCommand(u"a", true);
    EXPECT_TRUE(SceneObjectsAnimating());
}

} // namespace

} // namespace SceneObjects_test
