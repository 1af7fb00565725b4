#include "tools/efftest/EffTest.h"

#include "app/Cursor.h"
#include "app/D3DApplication.h"
#include "app/Startup.h"
#include "effects/Effect.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/log.h"
#include "tools/efftest/SpriteObj.h"

#include <algorithm>

namespace lumenta {

namespace {

constexpr int kSpriteKind = 5;
constexpr float kWalkerRadius = 0.1f;
constexpr float kWalkerHeight = 4.0f;
constexpr float kCameraHeight = 2.6666667f; // above the character's feet
constexpr double kLongestStep = 1.0 / 12.0;
constexpr int kPreRunFrames = 30;
constexpr int kPadFastButton = 2;

bool EffTestCtrlHeld(const BenchInput& in) {
    return in.KeyHeld(VK_CONTROL) || in.KeyHeld(VK_LCONTROL) || in.KeyHeld(VK_RCONTROL);
}

} // namespace

CEffTest::CEffTest() : CGameMain("EffTest") {}

CEffTest::~CEffTest() {
    ObjectList().clear();
    CEffect::ClearAll();
    if (collision) {
        const bool wasCurrent = CurrentCollision() == collision.get();
        collision.reset();
        // Another mesh that is still loaded takes over.
        if (wasCurrent && !Collisions().empty())
            CurrentCollision() = Collisions().front();
    }
}

bool CEffTest::Setup(const WCHAR* fieldName, const WCHAR* characterName) {
    // 1. The field; loaded or not, it is the bench's field while the set-up runs.
    auto fieldObject = std::make_shared<CEffFieldObj>();
    const std::u16string path = fieldName ? MeshPath(fieldName) : std::u16string();
    CFieldObj::LoadEnvironment(path.c_str());
    if (!path.empty() && fieldObject->Load(path.c_str()))
        ObjectList().push_back(fieldObject);
    fieldObject->tag = kTagMap;

    // 2. The walkable surface beside it.
    if (fieldName) {
        const std::u16string way = MeshPath((std::u16string(fieldName) + u"wayB").c_str());
        Collision* loaded = nullptr;
        if (!way.empty() && FileExists(way.c_str()) && SUCCEEDED(Collision_Load(&loaded, way.c_str())))
            collision.reset(loaded);
        else if (loaded)
            delete loaded;
    }
    if (collision) {
        walker = CollisionMover(D3DXVECTOR3(0, 0, 0), kWalkerRadius, kWalkerHeight);
        collision->Place(&walker, D3DXVECTOR3(0, 0, 0));
    }
    field = fieldObject;

    // 4. The character: a sprite when the sprite folder has a file of the name, else a model.
    std::shared_ptr<CObject> character;
    if (characterName) {
        const bool isSprite = FileExists(CreateFileName(kSpriteKind, characterName));
        character = CreateTestObject(isSprite ? kObjectSprite : kObjectModel, characterName);
    }
    player = character;

    // 5.
    if (character) {
        const bool sprite = character->desc.kind == kObjectSprite;
        character->tag = kTagPlayer;
        SObjectDesc desc = character->desc;
        desc.directionMode = sprite ? 4 : 0;
        desc.radius = sprite ? 2.0f : 1.0f;
        desc.height = 8.0f;
        character->SetDescriptor(desc);
        character->SetPosition(collision ? walker.position : D3DXVECTOR3(0, 0, 0));
        character->SetScale(1, 1, 1);
        character->SetDirection(4);
        character->PlayAnimation(sprite ? "STAND_%d" : "STAND", true, 0.0);
    }

    // 6.
    std::shared_ptr<CCameraObj> cameraObject = CreateTestCamera();
    cameraObject->tag = kTagCamera;
    cameraObject->SetTargetTag(kTagPlayer);
    camera = cameraObject;

    // 7. Settle the scene without the tester's input.
    inputEnabled = 0;
    for (int i = 0; i < kPreRunFrames; ++i)
        Update(1.0 / 30.0);
    inputEnabled = 1;

    // 8.
    if (character && fieldObject)
        return true;
    quillon::log_print("error: is not 3d-data. %p %p", static_cast<void*>(character.get()),
                       static_cast<void*>(fieldObject.get()));
    return false;
}

bool CEffTest::AddFieldObject(const WCHAR* name, float px, float py, float pz, float sx, float sy, float sz,
                              float rx, float ry, float rz) {
    std::shared_ptr<CFieldObj> f = field.lock();
    if (!f)
        return false;
    const std::u16string path = name ? MeshPath(name) : std::u16string();
    if (path.empty())
        return false;
    D3DXQUATERNION turn;
    D3DXQuaternionRotationYawPitchRoll(&turn, ry, rx, rz);
    const D3DXVECTOR3 scaling(sx, sy, sz), translation(px, py, pz);
    D3DXMATRIX placement;
    D3DXMatrixTransformation(&placement, nullptr, nullptr, &scaling, nullptr, &turn, &translation);
    return !f->AddMesh(path.c_str(), placement).expired();
}

void CEffTest::Update(double dt) {
    const bool onTop = IsTopProcess(name.c_str());
    if (inputEnabled) {
        const BenchInput in = ReadBenchInput();
        if (EffTestCtrlHeld(in) || in.PadHeld(kPadFastButton))
            dt *= 4;
    }
    const double step = std::min(dt, kLongestStep);
    if (onTop && inputEnabled)
        ControlPlayer(step);

    const std::vector<std::shared_ptr<CObject>> objects = ObjectList();
    for (const std::shared_ptr<CObject>& object : objects)
        if (object && object->desc.kind != kObjectCamera)
            object->Update(step);

    // The camera looks at the character; without one the record keeps its target on the field.
    std::shared_ptr<CCameraObj> cameraObject = camera.lock();
    std::shared_ptr<CObject> character = player.lock();
    std::shared_ptr<CObject> followed =
        cameraObject ? FindObjectByTag(cameraObject->GetTargetTag()) : character;
    if (character && followed == character) {
        auto& record = FieldEnvironment().cameraValues;
        const D3DXVECTOR3 at = character->GetPosition();
        record.x = at.x;
        record.y = at.y + kCameraHeight;
        record.z = at.z;
        if (cameraObject)
            cameraObject->ApplyCameraRecord();
    }

    if (inputEnabled && motionLock > 0)
        motionLock = std::max(0.0, motionLock - step);
    if (onTop && !IsTopProcess(name.c_str())) {
        pressPos = POINT{-1, -1};
        waitRelease = 1;
    }
}

void CEffTest::Draw() {
    D3DApplication* app = D3DApplication::Get();
    if (!app || !app->device)
        return;
    D3D_SetRenderTarget(nullptr);
    app->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    if (std::shared_ptr<CFieldObj> f = field.lock())
        f->DrawField(&g_picture.rect, nullptr);
}

int CEffTest::WndProc(HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_MOUSEMOVE && IsTopProcess(name.c_str()) && g_cursor.requested == 0)
        SetCursorType(1);
    return 1;
}

} // namespace lumenta
