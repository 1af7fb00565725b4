// Stand pictures in the screen's slots on the headless device: the slot table, the left and right picture
// variants, slot 1 (where the character stands, else slot 3), replacement, fading out with an empty picture,
// and the interface scale.
#include "app/D3DApplication.h"
#include "app/Settings.h"
#include "script/live2d/StandCommands.h"
#include "script/live2d/Stands.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/SceneRunners.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/script/ScenarioFixture.h"

namespace Stands_gl_test {

namespace {

class StandsTest : public scripttest::ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        folder.Picture("bmp/stand/ilsa.png", 40, 80, 0xFF20C040);
        folder.Picture("bmp/stand/mirelle.png", 44, 88, 0xFF8E5CC2);
        folder.Picture("bmp/stand/ravenl.png", 30, 60, 0xFF101010);
        folder.Picture("bmp/stand/ravenr.png", 32, 64, 0xFF202020);
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL device unavailable";
        g_settings.advEffectEnable = 0;
    }
    void TearDown() override {
        RemoveObjects(nullptr);
        live2d::ClearStandRecords();
        D3DApplication::Release();
        ScenarioFixture::TearDown();
    }
    static ScenarioObject* Object(const std::u16string& name) {
        for (auto& o : SceneObjects())
            if (o->name == name)
                return o.get();
        return nullptr;
    }
    static size_t Count(const std::u16string& name) {
        size_t n = 0;
        for (auto& o : SceneObjects())
            n += o->name == name;
        return n;
    }
    testsupport::ProgramFolder folder;
};

TEST_F(StandsTest, EachSlotGivesItsPlaceScaleAndPriority) {
    struct Case {
        int slot;
        float x, y, scale;
        int priority;
    } cases[] = {{2, 640, 388.8f, 1.2f, 120}, {3, 640, 324, 0.8f, 110}, {4, 320, 324, 0.8f, 108},
                 {5, 960, 324, 0.8f, 109},    {6, 640, 360, 0.6f, 100}, {7, 256, 360, 0.6f, 98},
                 {8, 1024, 360, 0.6f, 99},    {9, 256, 324, 0.8f, 106}, {10, 1024, 324, 0.8f, 107}};
    for (const Case& c : cases) {
        live2d::ShowStand(u"ilsa", c.slot, 0, u"");
        ScenarioObject* o = Object(u"s_ilsa");
        ASSERT_NE(o, nullptr) << c.slot;
        ASSERT_NE(o->layer, nullptr);
        EXPECT_EQ(o->kind, ScenarioObject::kStandLayer);
        EXPECT_NEAR(o->layer->x, c.x, 1e-3) << c.slot;
        EXPECT_NEAR(o->layer->y, c.y, 1e-3) << c.slot;
        EXPECT_FLOAT_EQ(o->layer->scaleX, c.scale) << c.slot;
        EXPECT_FLOAT_EQ(o->layer->scaleY, c.scale) << c.slot;
        EXPECT_EQ(o->priority, c.priority) << c.slot;
        EXPECT_EQ(o->layer->slot, c.slot);
        EXPECT_EQ(Count(u"s_ilsa"), 1u) << "a character has one stand";
    }
    EXPECT_EQ(live2d::FindStandSlot(1), nullptr);
    EXPECT_EQ(live2d::FindStandSlot(11), nullptr);
    // An unknown slot stands at slot 3, with a log line.
    live2d::ShowStand(u"ilsa", 42, 0, u"");
    EXPECT_EQ(Object(u"s_ilsa")->layer->slot, 3);
}

TEST_F(StandsTest, AMissingPictureFallsBackToTheVariantOfItsSide) {
    live2d::ShowStand(u"raven", 4, 0, u"");
    ScenarioObject* o = Object(u"s_raven");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->layer->width, 30) << "slot 4 is on the left: ravenl";
    live2d::ShowStand(u"raven", 5, 0, u"");
    o = Object(u"s_raven");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->layer->width, 32) << "slot 5 is on the right: ravenr";
    // No variant either: the old stand is gone and nothing replaces it.
    live2d::ShowStand(u"nobody", 4, 0, u"raven");
    EXPECT_EQ(Object(u"s_raven"), nullptr);
}

TEST_F(StandsTest, SlotOneKeepsTheCharactersPlaceAndMeansSlotThreeWithoutAStand) {
    live2d::ShowStand(u"mirelle", 1, 0, u"Mirelle");
    ScenarioObject* o = Object(u"s_Mirelle");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->layer->slot, 3);
    EXPECT_FLOAT_EQ(o->layer->x, 640);

    live2d::ShowStand(u"mirelle", 4, 0, u"Mirelle");
    live2d::ShowStand(u"ilsa", 1, 0, u"mirelle");
    o = Object(u"s_mirelle");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Object(u"s_Mirelle"), nullptr) << "replaced, not doubled";
    EXPECT_EQ(o->layer->slot, 4);
    EXPECT_FLOAT_EQ(o->layer->x, 320);
    EXPECT_FLOAT_EQ(o->layer->y, 324);
    EXPECT_EQ(o->priority, 108);
    EXPECT_EQ(o->layer->width, 40) << "the new picture";
}

TEST_F(StandsTest, SlotOneFindsALongerNameOnlyAfterALetterAndNotForADigitEnding) {
    live2d::ShowStand(u"ilsa", 4, 0, u"MirelleB");
    live2d::ShowStand(u"ilsa", 5, 0, u"Guard1b");
    EXPECT_EQ(live2d::FindStand(u"Mirelle", true), Object(u"s_MirelleB"));
    EXPECT_EQ(live2d::FindStand(u"Mirelle", false), nullptr);
    EXPECT_EQ(live2d::FindStand(u"Guard1", true), nullptr) << "a name ending in a digit matches only itself";
    EXPECT_EQ(live2d::FindStand(u"mirelleb", false), Object(u"s_MirelleB")) << "names ignore case";
    // Slot 1 replaces the variant in its place.
    live2d::ShowStand(u"mirelle", 1, 0, u"Mirelle");
    EXPECT_EQ(Object(u"s_MirelleB"), nullptr);
    ASSERT_NE(Object(u"s_Mirelle"), nullptr);
    EXPECT_EQ(Object(u"s_Mirelle")->layer->slot, 4);
    EXPECT_NE(Object(u"s_Guard1b"), nullptr);
}

TEST_F(StandsTest, AnEmptyPictureFadesTheStandOutOrRemovesItAtOnce) {
    g_settings.advEffectEnable = 1;
    live2d::ShowStand(u"ilsa", 4, 0.5f, u"");
    CLayer* layer = Object(u"s_ilsa")->layer;
    ASSERT_EQ(layer->tracks.size(), 2u) << "fades in";
    EXPECT_EQ(layer->tracks[1].type, Track::kAlpha);
    EXPECT_FLOAT_EQ(layer->tracks[1].from.f, 255.0f);
    EXPECT_DOUBLE_EQ(layer->tracks[1].duration, 0.5);
    RunLayer(layer, 0);
    EXPECT_EQ(layer->color >> 24, 0u) << "from transparent";

    live2d::ShowStand(u"", 1, 0.5f, u"ilsa");
    ScenarioObject* o = Object(u"s_ilsa");
    ASSERT_NE(o, nullptr) << "still there while it fades";
    ASSERT_EQ(o->layer->tracks.size(), 2u);
    EXPECT_EQ(o->layer->tracks[0].type, Track::kAlpha);
    EXPECT_FLOAT_EQ(o->layer->tracks[0].to.f, 0.0f);
    EXPECT_EQ(o->layer->tracks[1].type, Track::kRemove);
    UpdateSceneObjects(0.3);
    UpdateSceneObjects(0.3);
    UpdateSceneObjects(0.3);
    EXPECT_EQ(Object(u"s_ilsa"), nullptr);

    g_settings.advEffectEnable = 0; // no fades: the time is ignored
    live2d::ShowStand(u"ilsa", 4, 0.5f, u"");
    EXPECT_TRUE(Object(u"s_ilsa")->layer->tracks.empty());
    live2d::ShowStand(u"", 4, 0.5f, u"ilsa");
    EXPECT_EQ(Object(u"s_ilsa"), nullptr);
    live2d::ShowStand(u"", 4, 0.5f, u"nobody"); // nothing to do
}

TEST_F(StandsTest, ReplacingAStandCrossFadesTheScreenAndStandsOnTheAskedSlot) {
    g_settings.advEffectEnable = 1;
    live2d::ShowStand(u"ilsa", 4, 0, u"");
    Object(u"s_ilsa")->layer->x = 100; // moved away by a track since
    live2d::ShowStand(u"mirelle", 4, 0.4f, u"ilsa");
    ScenarioObject* o = Object(u"s_ilsa");
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(o->layer->x, 320) << "the slot's place";
    EXPECT_EQ(o->layer->width, 44) << "the new picture";
    EXPECT_EQ(Count(u"s_ilsa"), 1u);
    ScenarioObject* fade = Object(u"FADE");
    ASSERT_NE(fade, nullptr) << "the screen cross-fades to the new picture";
    EXPECT_EQ(fade->priority, 199);
    // Without fades nothing is captured.
    RemoveObjects(u"FADE");
    g_settings.advEffectEnable = 0;
    live2d::ShowStand(u"ilsa", 5, 0.4f, u"ilsa");
    EXPECT_EQ(Object(u"FADE"), nullptr);
    EXPECT_FLOAT_EQ(Object(u"s_ilsa")->layer->x, 960);
}

TEST_F(StandsTest, StandPicturesKeepTheirPixelSizeAndScaleWithTheInterface) {
    SetScreen(1.5);
    live2d::ShowStand(u"ilsa", 5, 0, u"");
    CLayer* layer = Object(u"s_ilsa")->layer;
    const RECT rect = scenario::InterfaceRect();
    EXPECT_NEAR(layer->x, rect.left + (rect.right - rect.left) * 0.75f, 1e-3);
    EXPECT_FLOAT_EQ(layer->scaleFactor, 1.5f);
    EXPECT_FLOAT_EQ(layer->scaleX, 0.8f * 1.5f);
    EXPECT_EQ(layer->width, 40) << "the picture keeps its pixels; the plane's scale carries the interface's";
}

} // namespace

} // namespace Stands_gl_test
