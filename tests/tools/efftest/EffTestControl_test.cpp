// The tester's control on the bench: ending the test (Escape, a right click but not a right drag), Shift
// turning the arrows into camera keys, Ctrl keeping the camera still, looping and one-shot special motions,
// the test mode's word, and the directions of keys, keypad, stick and cursor.
#include "tools/efftest/EffTest.h"

#include "app/D3DApplication.h"
#include "app/WndProc.h"
#include "script/LuaScript.h"
#include "tests/tools/efftest/BenchFixture.h"
#include "graphics/sprite/ISprite.h"
#include "tools/efftest/SpriteObj.h"

#include <cmath>
#include <cstring>

namespace EffTestControl_test {

namespace {

using namespace lumenta;
using efftest::FakeInput;
using efftest::NextInputFrame;

constexpr double kFrame = 1.0 / 60.0;

std::vector<std::string> g_sounds;

class ControlTest : public efftest::BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        for (const char* f :
             {"mesh/map/demo01.x", "mesh/map/demo01.txt", "mesh/map/demo01_env.txt", "mesh/map/demo01wayB.x"})
            efftest::CopyDemoFile(folder.dir(), f);
        efftest::WriteCharacterSprite(folder.dir(), "hero", {"STAND", "RUN", "ATTACK0", "CAST0"});
        g_sounds.clear();
        BenchSounds sounds;
        sounds.effect = [](const char16_t* name) { g_sounds.push_back("effect " + Narrow(name)); };
        sounds.confirm = [](const char16_t* name) { g_sounds.push_back("confirm " + Narrow(name)); };
        SetBenchSounds(sounds);
        SpecialMotion = 0;
        SpecialMotionLoop = 0;
        TestMode = 0;
        std::memset(g_wnd.typed, 0, sizeof g_wnd.typed);
        script = new CProcess("Script");
        process = new EffTestProc();
        MoveProcessToTop(process);
        bench = process->game.get();
        ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero")) << log.text();
        const D3DXVECTOR3 eye(0, 10, -10), at(0, 0, 0), up(0, 1, 0);
        D3DApplication::Get()->SetView(&eye, &at, &up);
        ASSERT_GE(bench->collision->Place(&bench->walker, D3DXVECTOR3(2, 0, 2)), 0);
        Hero()->SetPosition(bench->walker.position);
        Script::SetWord("Result", 0);
    }
    void TearDown() override {
        SetBenchSounds({});
        while (CProcess* p = GetTopProcess())
            delete p;
        EffTestHandle = nullptr;
        SpecialMotion = 0;
        SpecialMotionLoop = 0;
        TestMode = 0;
        BenchTest::TearDown();
    }
    static std::string Narrow(const char16_t* text) {
        std::string out;
        for (; *text; ++text)
            out += char(*text);
        return out;
    }
    std::shared_ptr<CSpriteObj> Hero() { return std::static_pointer_cast<CSpriteObj>(bench->player.lock()); }
    void Frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) {
            bench->Update(dt);
            NextInputFrame();
        }
    }
    bool Ended() { return GetTopProcess() == script; }

    CProcess* script = nullptr;
    EffTestProc* process = nullptr;
    CEffTest* bench = nullptr;
};

TEST_F(ControlTest, EscapeEndsTheTestAtOnceEvenWithoutAMouse) {
    FakeInput().hasMouse = false;
    FakeInput().keys[VK_ESCAPE] = 0x80;
    Frames(1);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Script::GetWord("Result"), 1);
    EXPECT_EQ(g_sounds, (std::vector<std::string>{"effect se001"}));
    EXPECT_EQ(Hero()->animTemplate, "STAND_%d");
}

TEST_F(ControlTest, ARightClickEndsTheTestButARightDragDoesNot) {
    const struct {
        int dx, dy;
        bool ends;
    } cases[] = {{3, 0, false}, {0, -3, false}, {2, 2, true}, {0, 0, true}};
    for (const auto& c : cases) {
        MoveProcessToTop(process);
        bench->waitRelease = 0;
        Script::SetWord("Result", 0);
        FakeInput().screenCursor = {300, 300};
        FakeInput().cursor = {300, 300};
        FakeInput().buttons[1] = 0x80;
        Frames(1);
        FakeInput().screenCursor = {300 + c.dx, 300 + c.dy};
        FakeInput().cursor = FakeInput().screenCursor;
        FakeInput().buttons[1] = 0;
        Frames(1);
        EXPECT_EQ(Ended(), c.ends) << c.dx << "," << c.dy;
        EXPECT_EQ(Script::GetWord("Result"), c.ends ? 1 : 0);
    }
}

TEST_F(ControlTest, ShiftTurnsTheArrowsIntoCameraKeys) {
    const D3DXVECTOR3 start = Hero()->GetPosition();
    const float yaw = FieldEnvironment().cameraValues.yaw;
    FakeInput().keys[VK_LSHIFT] = 0x80;
    FakeInput().keys[VK_LEFT] = 0x80;
    Frames(3);
    EXPECT_EQ(Hero()->GetPosition(), start);
    EXPECT_GT(FieldEnvironment().cameraValues.yaw, yaw);
}

TEST_F(ControlTest, CtrlStopsTheCameraButNotWalking) {
    const float yaw = FieldEnvironment().cameraValues.yaw,
                distance = FieldEnvironment().cameraValues.distance;
    FakeInput().keys[VK_RCONTROL] = 0x80;
    FakeInput().keys[VK_UP] = 0x80;
    FakeInput().wheel = -120;
    const D3DXVECTOR3 start = Hero()->GetPosition();
    Frames(1);
    // Four times the step: 1.6 units in one frame.
    EXPECT_NEAR(Hero()->GetPosition().z - start.z, 1.6f, 1e-3);
    EXPECT_EQ(FieldEnvironment().cameraValues.yaw, yaw);
    EXPECT_EQ(FieldEnvironment().cameraValues.distance, distance);
    // Without Ctrl the wheel zooms and the zoom stops that frame's walk.
    FakeInput().keys[VK_RCONTROL] = 0;
    FakeInput().wheel = -120;
    const D3DXVECTOR3 before = Hero()->GetPosition();
    Frames(1);
    EXPECT_GT(FieldEnvironment().cameraValues.distance, distance);
    EXPECT_EQ(Hero()->GetPosition(), before);
}

TEST_F(ControlTest, ALoopingSpecialMotionLastsUntilTheCharacterWalks) {
    FakeInput().keys[VK_LSHIFT] = 0x80;
    FakeInput().keys['Z'] = 0x80;
    FakeInput().keys['3'] = 0x80;
    Frames(1);
    EXPECT_EQ(Hero()->animTemplate, "CAST0_%d");
    EXPECT_TRUE(Hero()->sprite->flags & SPRITE_LOOP);
    EXPECT_EQ(bench->motionLock, 0.0);
    FakeInput().keys[VK_LSHIFT] = FakeInput().keys['Z'] = FakeInput().keys['3'] = 0;
    Frames(30);
    EXPECT_EQ(Hero()->animTemplate, "CAST0_%d");
    FakeInput().keys[VK_UP] = 0x80;
    Frames(1);
    EXPECT_EQ(Hero()->animTemplate, "RUN_%d");
    FakeInput().keys[VK_UP] = 0;
    Frames(1);
    EXPECT_EQ(Hero()->animTemplate, "STAND_%d");
}

TEST_F(ControlTest, AOneShotMotionHoldsTheCharacterForItsLength) {
    FakeInput().keys[VK_LSHIFT] = 0x80;
    FakeInput().keys['1'] = 0x80;
    FakeInput().keys['3'] = 0x80; // the last of several keys wins: 3 over 1
    Frames(1);
    EXPECT_EQ(Hero()->animTemplate, "CAST0_%d");
    EXPECT_FALSE(Hero()->sprite->flags & SPRITE_LOOP);
    EXPECT_NEAR(bench->motionLock, 0.4 - kFrame, 1e-9); // its first frame went by already
    EXPECT_TRUE(log.contains("Animation : CAST0_1 : 0.4")) << log.text();
    FakeInput().keys[VK_LSHIFT] = FakeInput().keys['1'] = FakeInput().keys['3'] = 0;
    FakeInput().keys[VK_UP] = 0x80;
    const D3DXVECTOR3 start = Hero()->GetPosition();
    Frames(20); // a third of a second: still held
    EXPECT_EQ(Hero()->GetPosition(), start);
    Frames(10);
    EXPECT_GT(Hero()->GetPosition().z, start.z);
}

TEST_F(ControlTest, AMotionTheCharacterLacksIsDropped) {
    FakeInput().keys[VK_LSHIFT] = 0x80;
    FakeInput().keys['5'] = 0x80; // DAMAGE
    Frames(1);
    EXPECT_EQ(Hero()->animTemplate, "STAND_%d");
    EXPECT_EQ(bench->motionLock, 0.0);
    EXPECT_EQ(SpecialMotion, 0);
}

TEST_F(ControlTest, TheTypedWordSwitchesTheTestMode) {
    std::strcpy(g_wnd.typed, "abcVorMelix");
    Frames(1);
    EXPECT_EQ(TestMode, 1);
    EXPECT_EQ(g_wnd.typed[0], 0);
    Frames(1);
    EXPECT_EQ(TestMode, 1);
    std::strcpy(g_wnd.typed, "vormelix");
    Frames(1);
    EXPECT_EQ(TestMode, 0);
    EXPECT_EQ(g_sounds, (std::vector<std::string>{"confirm se001", "confirm se002"}));
}

TEST_F(ControlTest, KeysKeypadAndStickAddUp) {
    const struct {
        std::vector<int> keys;
        int stickX, stickY;
        bool moves;
        float x, y;
    } cases[] = {
        {{VK_DOWN}, 0, 0, true, 0, 1000},
        {{VK_NUMPAD5}, 0, 0, true, 0, 1000},
        {{VK_UP, VK_RIGHT}, 0, 0, true, 1000, -1000},
        {{VK_NUMPAD7}, 0, 0, true, -1000, -1000},
        {{VK_LEFT, VK_RIGHT}, 0, 0, false, 0, 0},
        {{}, 499, -499, false, 0, 0},
        {{}, 600, 100, true, 600, 100},
        {{VK_NUMPAD3}, -500, 0, true, 500, 1000},
    };
    for (const auto& c : cases) {
        BenchInput in;
        in.hasKeyboard = in.hasPad = true;
        for (int k : c.keys)
            in.keys[k] = 0x80;
        in.stickX = c.stickX;
        in.stickY = c.stickY;
        D3DXVECTOR2 v(0, 0);
        EXPECT_EQ(DirectionFromInput(in, &v), c.moves);
        if (c.moves) {
            EXPECT_EQ(v.x, c.x);
            EXPECT_EQ(v.y, c.y);
        }
        EXPECT_EQ(InputIdle(in), c.keys.empty() && !c.moves);
    }
}

TEST_F(ControlTest, StickAndCursorDirectionsTurnWithTheView) {
    FieldEnvironment().cameraValues.pitch = 0.5f;
    // Looking along +z: stick up walks away from the camera, down (and keypad 5) towards it.
    D3DXVECTOR3 d = DirectionFromStick(0, -1000);
    EXPECT_NEAR(d.z, 1, 1e-5);
    d = DirectionFromStick(0, 1000);
    EXPECT_NEAR(d.z, -1, 1e-5);
    d = DirectionFromStick(1000, 0);
    EXPECT_NEAR(d.x, 1, 1e-5);
    EXPECT_EQ(DirectionFromStick(0, 0), D3DXVECTOR3(0, 0, 0));
    // Looking along +x (the camera turned a quarter to the right): stick up walks along +x.
    const D3DXVECTOR3 eye(-10, 10, 0), at(0, 0, 0), up(0, 1, 0);
    D3DApplication::Get()->SetView(&eye, &at, &up);
    d = DirectionFromStick(0, -1000);
    EXPECT_NEAR(d.x, 1, 1e-5);
    EXPECT_NEAR(d.z, 0, 1e-5);

    // The cursor right of the character's place on the screen points along the view's right (-z here).
    D3DApplication* app = D3DApplication::Get();
    app->SetPerspective(0.8f, 1280.0f / 720.0f, 1, 1000);
    BenchInput in;
    in.client = RECT{0, 0, 640, 360}; // a half-size window: the cursor is scaled to the render size
    D3DXVECTOR3 screen;
    const D3DXVECTOR3 origin(0, 0, 0);
    const D3DXMATRIX projection(app->projection), view(app->view);
    D3DXVec3Project(&screen, &origin, &app->viewport, &projection, &view, nullptr);
    in.cursor = {LONG(screen.x / 2) + 100, LONG(screen.y / 2)};
    d = DirectionToCursor(origin, in);
    EXPECT_NEAR(d.z, -1, 1e-3);
    EXPECT_NEAR(d.y, 0, 1e-6);
}

TEST_F(ControlTest, AClickWalksTowardsTheCursor) {
    D3DApplication* app = D3DApplication::Get();
    app->SetPerspective(0.8f, 1280.0f / 720.0f, 1, 1000);
    D3DXVECTOR3 screen;
    const D3DXVECTOR3 at = Hero()->GetPosition();
    const D3DXMATRIX projection(app->projection), view(app->view);
    D3DXVec3Project(&screen, &at, &app->viewport, &projection, &view, nullptr);
    FakeInput().cursor = {LONG(screen.x) + 200, LONG(screen.y)};
    FakeInput().buttons[0] = 0x80;
    Frames(1);
    EXPECT_NEAR(Hero()->GetPosition().x - at.x, 0.4f, 1e-3);
    EXPECT_NEAR(Hero()->GetYaw(), 1.5707964f, 0.01);
    // A right press while the left is held latches: the left button walks no more until it is let go too
    // (and letting the right go with the left held ends nothing).
    FakeInput().buttons[1] = 0x80;
    const D3DXVECTOR3 latched = Hero()->GetPosition();
    Frames(2);
    FakeInput().buttons[1] = 0;
    Frames(2);
    EXPECT_EQ(Hero()->GetPosition(), latched);
    EXPECT_FALSE(Ended());
    FakeInput().buttons[0] = 0;
    Frames(1);
    FakeInput().buttons[0] = 0x80;
    Frames(1);
    EXPECT_GT(Hero()->GetPosition().x, latched.x);
}

} // namespace

} // namespace EffTestControl_test
