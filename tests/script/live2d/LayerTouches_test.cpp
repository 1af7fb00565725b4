// Click areas and idle timers of layers: areas placed in base-screen fractions or pixels, hit around the
// layer's position at its scale, ignored while the layer fades; idle timers that count only without input.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "script/live2d/StandCommands.h"
#include "script/live2d/Stands.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/SceneObjects.h"
#include "tests/support/script/ScriptFixture.h"

namespace LayerTouches_test {

namespace {

class LayerTouchesTest : public scripttest::ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        g_screen.width = 1280;
        g_screen.height = 720;
        g_picture = ComputePicturePlacement(1280, 720);
        Start({{"_global.lua", "pokes = 0 naps = 0 function poke() pokes = pokes + 1 end "
                               "function nap() naps = naps + 1 end"}});
        scenario::Input() = ScenarioInput{};
        layer = new CLayer();
        layer->x = 400;
        layer->y = 300;
        SceneObjects().push_back(
            std::make_unique<ScenarioObject>(ScenarioObject::kStandLayer, u"s_ilsa", layer, 108));
        live2d::lastStandLayer = u"s_ilsa";
    }
    void TearDown() override {
        RemoveObjects(nullptr);
        live2d::ClearStandRecords();
        scenario::Input() = ScenarioInput{};
        ScriptFixture::TearDown();
    }
    static void Frame(double dt, POINT pointer, bool pressed = false) {
        ScenarioInput& in = scenario::Input();
        std::copy(std::begin(in.mouse), std::end(in.mouse), std::begin(in.previousMouse));
        in.mouse[0] = pressed ? 0x80 : 0;
        in.pointer = pointer;
        live2d::NoteStandInput();
        live2d::UpdateLayerTouches(dt);
    }
    void Click(POINT p) {
        Frame(0.1, p, true);
        Frame(0.1, p, false);
    }
    CLayer* layer = nullptr;
};

TEST_F(LayerTouchesTest, AreasAreFractionsOfTheBaseScreenOrPixelsAroundTheLayer) {
    live2d::AddStandTouch(u"", "poke", 0.5f, 0.0f, 100, 50);
    ASSERT_EQ(live2d::layerTouches.size(), 1u);
    const live2d::TouchArea& area = live2d::layerTouches[0].areas[0];
    EXPECT_EQ(area.x, 640) << "x 0.5 lies 640 base pixels right of the layer";
    EXPECT_EQ(area.y, 0);
    live2d::AddStandTouch(u"S_ILSA", "poke", -20, 1.5f, 10, 10); // the same record; pixels as given
    ASSERT_EQ(live2d::layerTouches.size(), 1u);
    EXPECT_EQ(live2d::layerTouches[0].areas[1].x, -20);
    EXPECT_EQ(live2d::layerTouches[0].areas[1].y, 1);

    struct Case {
        POINT p;
        double pokes;
    } cases[] = {{{1040, 300}, 1}, {{1090, 325}, 1}, {{1091, 300}, 0},
                 {{1040, 326}, 0}, {{380, 301}, 1},  {{700, 300}, 0}};
    for (const Case& c : cases) {
        Run("pokes = 0");
        Click(c.p);
        EXPECT_EQ(Number("pokes"), c.pokes) << c.p.x << "," << c.p.y;
    }
    // The layer's scale widens the area.
    layer->scaleX = 2.0f;
    Run("pokes = 0");
    Click(POINT{1130, 300});
    EXPECT_EQ(Number("pokes"), 1);
}

TEST_F(LayerTouchesTest, AFadingLayerIgnoresClicksAndKeepsItsIdleTimersReset) {
    live2d::AddStandTouch(u"s_ilsa", "poke", 0, 0, 100, 100);
    live2d::layerTouches[0].idlers.push_back(live2d::IdleTimer{"nap", 1.0, 1.0});
    layer->color = 0x80FFFFFF;
    Click(POINT{400, 300});
    for (int i = 0; i < 20; ++i)
        Frame(0.1, POINT{400, 300});
    EXPECT_EQ(Number("pokes"), 0);
    EXPECT_EQ(Number("naps"), 0);
    EXPECT_DOUBLE_EQ(live2d::layerTouches[0].idlers[0].remaining, 1.0);

    layer->color = 0xFFFFFFFF;
    for (int i = 0; i < 12; ++i)
        Frame(0.1, POINT{400, 300}); // still: the timer runs out once
    EXPECT_EQ(Number("naps"), 1);
    Frame(0.1, POINT{401, 300}); // a move resets it
    EXPECT_DOUBLE_EQ(live2d::layerTouches[0].idlers[0].remaining, 1.0);
    Click(POINT{400, 300});
    EXPECT_EQ(Number("pokes"), 1);
    EXPECT_EQ(Number("naps"), 1);
    // A layer that is gone loses its record.
    RemoveObjects(u"s_ilsa");
    Frame(0.1, POINT{400, 300});
    EXPECT_TRUE(live2d::layerTouches.empty());
}

} // namespace

} // namespace LayerTouches_test
