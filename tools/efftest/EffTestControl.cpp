// The tester's control of the effect test bench: walking by clicks, keys, keypad or stick (along the walkable
// surface when there is one), turning towards the cursor, the camera, special motions by number, the end of
// the test and the typed word of the test mode.
#include "tools/efftest/EffTest.h"

#include "app/Cursor.h"
#include "app/D3DApplication.h"
#include "app/DIApplication.h"
#include "app/DirectSound.h"
#include "app/Volume.h"
#include "app/WndProc.h"
#include "effects/EffectSound.h"
#include "qlib/FileName.h"
#include "qlib/log.h"
#include "script/LuaScript.h"
#include "tools/efftest/SpriteObj.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace lumenta {

int32_t SpecialMotion = 0;
uint8_t SpecialMotionLoop = 0;
uint8_t TestMode = 0;

namespace {

constexpr int kSoundKind = 8;
constexpr float kWalkSpeed = 24.0f; // world units per second
constexpr int kStickThreshold = 500;
constexpr int kAxis = 1000;
constexpr int kKeyLeaveSurface = 0x43;
constexpr int kKeyLoopMotion = 0x5A; // Z
constexpr int kPressSlack = 2;       // pixels between the press and the release of an end click

void PlayEffectSound(const char16_t* name) {
    PlayEffectSE(name, 100, 0.0);
}

void PlayConfirmSound(const char16_t* name) {
    const int volume = quillon::sound::se_level(quillon::sound::g_sound_level) - 10000;
    DirectSound::PlayWave(volume, CreateFileName(kSoundKind, name), 0, 1.0f);
}

BenchSounds g_sounds{&PlayEffectSound, &PlayConfirmSound};

// Special motions by number (1 to 10): the sprite's direction template and the model's animation set.
struct MotionName {
    const char* sprite;
    const char* model;
};
constexpr MotionName kMotions[11] = {
    {nullptr, nullptr},       {"ATTACK0_%d", "ATTACK01"}, {"ATTACK10_%d", "ATTACK02"},
    {"CAST0_%d", "ATTACK03"}, {"CAST1_%d", "ATTACK04"},   {"DAMAGE_%d", "CAST"},
    {"DEFENSE_%d", "DAMAGE"}, {"JUMP0_%d", "DEATH"},      {"JUMP1_%d", "THROW"},
    {"FAINT_%d", nullptr},    {"BASIC_%d", nullptr},
};

// The keys that count towards an active keyboard.
constexpr int kActiveKeys[] = {VK_UP,      VK_DOWN,    VK_LEFT,    VK_RIGHT,   VK_RETURN,      VK_ESCAPE,
                               VK_BACK,    VK_SPACE,   VK_TAB,     VK_NEXT,    VK_PRIOR,       VK_HOME,
                               VK_END,     VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4,     VK_NUMPAD5,
                               VK_NUMPAD6, VK_NUMPAD7, VK_NUMPAD8, VK_NUMPAD9, VK_NUMPAD_ENTER};

struct KeyDirection {
    int key;
    int x, y;
};
constexpr KeyDirection kKeyDirections[] = {
    {VK_DOWN, 0, kAxis},          {VK_NUMPAD2, 0, kAxis},     {VK_NUMPAD5, 0, kAxis},
    {VK_UP, 0, -kAxis},           {VK_NUMPAD8, 0, -kAxis},    {VK_RIGHT, kAxis, 0},
    {VK_NUMPAD6, kAxis, 0},       {VK_LEFT, -kAxis, 0},       {VK_NUMPAD4, -kAxis, 0},
    {VK_NUMPAD9, kAxis, -kAxis},  {VK_NUMPAD3, kAxis, kAxis}, {VK_NUMPAD1, -kAxis, kAxis},
    {VK_NUMPAD7, -kAxis, -kAxis},
};

bool ShiftHeld(const BenchInput& in) {
    return in.KeyHeld(VK_SHIFT) || in.KeyHeld(VK_LSHIFT) || in.KeyHeld(VK_RSHIFT);
}

bool EffTestControlCtrlHeld(const BenchInput& in) {
    return in.KeyHeld(VK_CONTROL) || in.KeyHeld(VK_LCONTROL) || in.KeyHeld(VK_RCONTROL);
}

bool MouseIdle(const BenchInput& in) {
    if (!in.hasMouse)
        return true;
    if (in.wheel != 0)
        return false;
    for (int b = 0; b < 8; ++b)
        if (in.ButtonHeld(b))
            return false;
    return true;
}

// The horizontal turn of the current view: the vertical axis's rotation that takes screen directions into
// the world.
D3DXVECTOR3 IntoView(const D3DXVECTOR3& d) {
    D3DApplication* app = D3DApplication::Get();
    if (!app)
        return d;
    const float yaw = std::atan2(app->view._31, app->view._11);
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, -yaw);
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &d, &turn);
    out.y = 0;
    return out;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
    const float length = D3DXVec3Length(&v);
    return length > 0 ? v / length : D3DXVECTOR3(0, 0, 0);
}

} // namespace

void SetBenchSounds(const BenchSounds& sounds) {
    g_sounds.effect = sounds.effect ? sounds.effect : &PlayEffectSound;
    g_sounds.confirm = sounds.confirm ? sounds.confirm : &PlayConfirmSound;
}

bool InputIdle(const BenchInput& in) {
    if (!MouseIdle(in))
        return false;
    for (int key : kActiveKeys)
        if (in.KeyHeld(key))
            return false;
    if (in.hasPad) {
        if (std::abs(in.stickX) >= kStickThreshold || std::abs(in.stickY) >= kStickThreshold)
            return false;
        for (int b = 0; b < 128; ++b)
            if (in.PadHeld(b))
                return false;
    }
    return true;
}

D3DXVECTOR3 DirectionToCursor(const D3DXVECTOR3& position, const BenchInput& in) {
    D3DApplication* app = D3DApplication::Get();
    if (!app)
        return D3DXVECTOR3(0, 0, 0);
    const LONG clientWidth = in.client.right - in.client.left,
               clientHeight = in.client.bottom - in.client.top;
    const LONG renderWidth = LONG(app->presentParameters.BackBufferWidth);
    const LONG renderHeight = LONG(app->presentParameters.BackBufferHeight);
    const LONG cx = clientWidth > 0 ? in.cursor.x * renderWidth / clientWidth : in.cursor.x;
    const LONG cy = clientHeight > 0 ? in.cursor.y * renderHeight / clientHeight : in.cursor.y;
    const D3DXMATRIX projection(app->projection), view(app->view);
    D3DXVECTOR3 screen;
    D3DXVec3Project(&screen, &position, &app->viewport, &projection, &view, nullptr);
    const D3DXVECTOR3 d = Normalised(D3DXVECTOR3(float(cx) - screen.x, 0, screen.y - float(cy)));
    return IntoView(d);
}

bool DirectionFromInput(const BenchInput& in, D3DXVECTOR2* out) {
    int x = 0, y = 0;
    if (in.hasPad && (std::abs(in.stickX) >= kStickThreshold || std::abs(in.stickY) >= kStickThreshold)) {
        x += in.stickX;
        y += in.stickY;
    }
    for (const KeyDirection& k : kKeyDirections)
        if (in.KeyHeld(k.key)) {
            x += k.x;
            y += k.y;
        }
    if (x == 0 && y == 0)
        return false;
    *out = D3DXVECTOR2(float(x), float(y));
    return true;
}

D3DXVECTOR3 DirectionFromStick(float x, float y) {
    if (x == 0 && y == 0)
        return D3DXVECTOR3(0, 0, 0);
    const float t = std::trunc(std::tan(FieldEnvironment().cameraValues.pitch) * y);
    return IntoView(Normalised(D3DXVECTOR3(x, 0, -t)));
}

void CEffTest::ControlPlayer(double step) {
    const BenchInput in = ReadBenchInput();
    // 1.
    int cursorMode = g_cursor.requested;
    if (cursorMode != 0 && MouseIdle(in))
        cursorMode = 1;
    // 2.
    const std::shared_ptr<CObject> character = player.lock();
    const bool sprite = character && character->desc.kind == kObjectSprite;
    const char* standing = sprite ? "STAND_%d" : "STAND";
    // 3. After the scenario had the top, nothing acts until every input is let go.
    if (waitRelease) {
        if (!InputIdle(in))
            return;
        waitRelease = 0;
    }
    // 4.
    const bool shift = ShiftHeld(in), ctrl = EffTestControlCtrlHeld(in);
    // 5 and 6. A right click (or Escape, or pad button 1) that did not drag ends the test.
    const bool escape = in.KeyPressed(VK_ESCAPE), padEnd = in.PadPressed(1);
    if (in.ButtonPressed(1) || escape || padEnd)
        pressPos = in.screenCursor;
    if (in.ButtonReleased(1) || escape || padEnd) {
        if (!in.ButtonHeld(0)) {
            const POINT at = in.screenCursor;
            if (std::abs(at.x - pressPos.x) <= kPressSlack && std::abs(at.y - pressPos.y) <= kPressSlack) {
                MoveProcessToTop(CProcess::Find("Script"));
                Script::SetWord("Result", 1);
                g_sounds.effect(u"se001");
            }
        }
        if (character)
            character->PlayAnimation(standing, true, 0.0);
        return;
    }
    // 7.
    const int current = g_cursor.requested;
    if (current != 0 && current != 2)
        cursorMode = 1;
    // 8. Steering.
    D3DXVECTOR3 walk(0, 0, 0), facing(0, 0, 0);
    if (!shift) {
        if (in.ButtonHeld(1))
            mouseWalkLatch = 1;
        else if (!(mouseWalkLatch && in.ButtonHeld(0)))
            mouseWalkLatch = 0;
        D3DXVECTOR2 stick;
        if (in.ButtonHeld(0) && !mouseWalkLatch) {
            if (character)
                walk = facing = DirectionToCursor(character->GetPosition(), in);
        } else if (!in.ButtonHeld(0) && DirectionFromInput(in, &stick)) {
            walk = facing = DirectionFromStick(stick.x, stick.y);
            cursorMode = 0;
        } else if (cursorMode != 0 && in.mouseDx != 0 && in.mouseDy != 0) {
            if (character)
                facing = DirectionToCursor(character->GetPosition(), in);
        }
    }
    // 9. The camera.
    if (!ctrl) {
        const bool mouseMoved = MouseCameraControl(mouseCamera, in, step);
        const bool keysMoved = KeyCameraControl(in, shift, shift, step);
        if (mouseMoved || keysMoved)
            walk = D3DXVECTOR3(0, 0, 0);
        if (keysMoved)
            cursorMode = 0;
    }
    // 10. Special motions by number; the last of several keys wins.
    if (shift) {
        bool chosen = false;
        for (int n = 1; n <= 10; ++n)
            if (in.KeyPressed(n == 10 ? '0' : '0' + n)) {
                SpecialMotion = n;
                chosen = true;
            }
        if (chosen)
            SpecialMotionLoop = in.KeyHeld(kKeyLoopMotion) ? 1 : 0;
    }
    // 11.
    const bool moving = walk.x != 0 || walk.z != 0;
    if (moving && SpecialMotionLoop)
        SpecialMotion = 0;
    if (moving)
        loopingMotion = 0;
    // 12.
    if (motionLock == 0 && character) {
        if (moving) {
            walk *= kWalkSpeed * float(step);
            if (!collision || in.KeyHeld(kKeyLeaveSurface)) {
                character->SetPosition(character->GetPosition() + walk);
                if (collision)
                    offPath = 1;
            } else {
                if (offPath) {
                    collision->Place(&walker, character->GetPosition());
                    offPath = 0;
                }
                Collision::MoveBy(collision.get(), &walker, walk);
                character->SetPosition(walker.position);
            }
        }
        if (facing.x != 0 || facing.z != 0)
            character->SetYaw(std::atan2(facing.x, facing.z));
        const bool special = SpecialMotion >= 1 && SpecialMotion <= 10;
        const char* motion = nullptr;
        if (!special) {
            // A looping special motion goes on while the character stands.
            if (!loopingMotion)
                motion = moving ? (sprite ? "RUN_%d" : "MOVE") : standing;
        } else {
            motion = sprite ? kMotions[SpecialMotion].sprite : kMotions[SpecialMotion].model;
        }
        if (motion) {
            const std::string probe = FormatAnimationName(motion, 1);
            if (character->HasAnimation(probe.c_str())) {
                if (special)
                    character->ClearAnimation();
                character->PlayAnimation(motion, special ? SpecialMotionLoop != 0 : true, 0.0);
                if (special && SpecialMotionLoop)
                    loopingMotion = 1;
                if (special && !SpecialMotionLoop) {
                    motionLock = character->GetAnimationLength(probe.c_str());
                    quillon::log_print("Animation : %s : %f", probe.c_str(), motionLock);
                }
            }
        }
        SpecialMotion = 0;
    }
    // 13.
    SetCursorType(cursorMode);
    // 14. The developer test mode's word.
    const std::string word = ReadTypedAccessWord(u"EffTestModeWord", "vormelix");
    if (!word.empty() && IsTypedWord(word.c_str())) {
        TestMode = TestMode ? 0 : 1;
        g_sounds.confirm(TestMode ? u"se001" : u"se002");
    }
}

} // namespace lumenta
