// The effect test bench: the field, the test character and the camera built from a field and a character
// name, advanced and followed every frame, the tester's control of the character and camera, and the frame's
// drawing. Whatever effects exist meanwhile are advanced and drawn by the bench's field; the bench clears
// them all when it goes.
#pragma once

#include "graphics/collision/Collision.h"
#include "tools/efftest/BenchInput.h"
#include "tools/efftest/FieldObj.h"
#include "tools/efftest/GameMain.h"

#include <memory>

namespace lumenta {

// Tags the bench gives its objects.
constexpr int32_t kTagMap = -1;
constexpr int32_t kTagPlayer = -10;
constexpr int32_t kTagCamera = -20;

// Program-wide control values (they outlive benches): the special motion chosen (0 none, 1 to 10), whether it
// loops, and the developer test mode switched by the typed word.
extern int32_t SpecialMotion;
extern uint8_t SpecialMotionLoop;
extern uint8_t TestMode;

// The bench's sounds: effect sounds, and the confirmation sounds of the test mode played once from the sound
// folder. Tests install recorders; an empty entry restores the default.
struct BenchSounds {
    void (*effect)(const char16_t* name) = nullptr;
    void (*confirm)(const char16_t* name) = nullptr;
};
void SetBenchSounds(const BenchSounds& sounds);

class CEffTest : public CGameMain {
  public:
    CEffTest();
    ~CEffTest() override;

    // Builds the scene; false (with a log line) when the character is missing. A field that does not load
    // leaves the bench without a field.
    virtual bool Setup(const WCHAR* field, const WCHAR* character);
    // Adds a placed mesh to the field (rotation in radians: x pitch, y yaw, z roll); false without a field or
    // when it does not load.
    bool AddFieldObject(const WCHAR* name, float px, float py, float pz, float sx, float sy, float sz,
                        float rx, float ry, float rz);
    void Update(double dt) override;
    void Draw() override;
    int WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The tester's walking, turning, camera, motions and the end of the test.
    virtual void ControlPlayer(double step);

    POINT pressPos{-1, -1};
    uint8_t mouseWalkLatch = 0;
    uint8_t inputEnabled = 1;
    uint8_t waitRelease = 0;
    double motionLock = 0;
    std::unique_ptr<Collision> collision;
    CollisionMover walker;
    uint8_t offPath = 0;
    // A looping special motion is showing: standing still keeps it.
    uint8_t loopingMotion = 0;
    std::weak_ptr<CFieldObj> field;
    std::weak_ptr<CObject> player;
    std::weak_ptr<CCameraObj> camera;
};

// The world direction from the character's place on the screen towards the cursor, in the camera's frame.
D3DXVECTOR3 DirectionToCursor(const D3DXVECTOR3& position, const BenchInput& in);
// The keyboard and pad input as one vector in the pad's units; false when it is (0, 0).
bool DirectionFromInput(const BenchInput& in, D3DXVECTOR2* out);
// The world direction of an input vector seen through the camera.
D3DXVECTOR3 DirectionFromStick(float x, float y);
// No key, button, wheel or stick of the bench's set is active.
bool InputIdle(const BenchInput& in);

} // namespace lumenta
