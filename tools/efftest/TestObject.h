// The test objects of the effect test bench: the descriptor, the object base with its transform, tags and
// attributes, the program-wide object list, the character factory, and the helpers every family shares (the
// shared field environment, mesh names and the texture reduction of character loads).
#pragma once

#include "platform/d3dx9/d3dx9math.h"
#include "platform/windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFieldMap;
class _FLDPERS;

namespace lumenta {

// Object kinds.
enum : int32_t {
    kObjectPlain = 0,
    kObjectSprite = 2,
    kObjectModel = 3,
    kObjectField = 5,
    kObjectCamera = 6,
};

// What an object is made of; copied whole into and out of an object.
struct SObjectDesc {
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    int32_t kind = kObjectPlain;
    char16_t name[64] = {};
    uint8_t params[32] = {};
    int32_t directionMode = 0; // the sprite's direction set
    float scale = 1.0f;        // uniform size factor
    float radius = 0.0f;       // footprint radius
    float groundOffset = 0.0f;
    float heightOffset = 0.0f; // added to the drawn height of a sprite
    float height = 0.0f;       // body height
};

// The defaults of a kind.
SObjectDesc InitDescriptor(int32_t kind);

// Flag bits of CObject::flags.
constexpr uint8_t kObjectActive = 0x1;  // the family's update does its work
constexpr uint8_t kObjectVisible = 0x2; // the family's drawing does its work

class CObject {
  public:
    explicit CObject(int32_t kind = kObjectPlain);
    virtual ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Resources.
    virtual void Release() {}
    // Logs "<class> Loading." and answers true; the families load their resource.
    virtual bool Load(const WCHAR* name);
    // (scale x radius, scale x height + height offset, 0) of the descriptor.
    virtual D3DXVECTOR3 GetSize() const;

    // Transform.
    virtual void SetPosition(float x, float y, float z);
    virtual void SetPosition(const D3DXVECTOR3& position);
    virtual void SetOffset(float x, float y, float z);
    virtual void SetOffset(const D3DXVECTOR3& offset);
    virtual void SetScale(float x, float y, float z);
    virtual void SetScale(const D3DXVECTOR3& scale);
    virtual void SetRotation(float x, float y, float z);
    virtual void SetTarget(const D3DXVECTOR3& target);
    // Stores (pitch, yaw, roll) as the rotation (x, y, z).
    virtual void SetYawPitchRoll(float yaw, float pitch, float roll);
    virtual void SetRotation(const D3DXVECTOR3& rotation);
    virtual void SetColor(float r, float g, float b, float a);
    virtual void SetColor(const float rgba[4]);
    virtual D3DXVECTOR3 GetPosition() const { return position; }
    virtual D3DXVECTOR3 GetOffset() const { return offset; }
    virtual D3DXVECTOR3 GetScale() const { return scale; }
    virtual D3DXVECTOR3 GetTarget() const { return target; }
    virtual D3DXVECTOR3 GetRotation() const { return rotation; }
    virtual D3DXVECTOR4 GetColor() const { return color; }
    virtual void SetYaw(float yaw);
    // Index i faces i x 45 degrees (reduced modulo 8, sign kept).
    virtual void SetDirection(int32_t index);
    virtual float GetYaw() const { return rotation.y; }
    // The index 0 to 7 of the 45-degree sector the yaw points into.
    virtual int32_t GetDirection() const;

    // Animation.
    virtual void ClearAnimation() {}
    virtual void PlayAnimation(const char* name, bool loop, double start) {
        (void)name, (void)loop, (void)start;
    }
    virtual double GetAnimationLength(const char* name) const {
        (void)name;
        return 0.0;
    }
    virtual bool HasAnimation(const char* name) const {
        (void)name;
        return false;
    }
    virtual void SetSpeed(double value) { speed = value; }
    virtual double GetSpeed() const { return speed; }

    // Frame work. A negative dt restarts the animation at |dt| without moving anything.
    virtual void Update(double dt) { (void)dt; }
    // Drawing inside the field's passes: `pass` is the sprite layer, `group` the draw group.
    virtual void Draw(int pass, int group) { (void)pass, (void)group; }
    virtual void DrawShadow() {}
    virtual void SaveState() {}
    virtual void RestoreState() {}

    // Grows the attributes to index + 1 entries (new ones 0) when needed.
    void SetAttribute(size_t index, int32_t value);
    void SetDescriptor(const SObjectDesc& descriptor) { desc = descriptor; }
    // The class name written by Load.
    virtual const char* ClassName() const { return "lumenta::CObject"; }

    SObjectDesc desc;
    int32_t tag = 0;
    std::vector<int32_t> attributes;
    uint8_t flags = kObjectActive | kObjectVisible;
    D3DXVECTOR3 position{0, 0, 0}, offset{0, 0, 0}, target{0, 0, 0};
    D3DXVECTOR3 scale{1, 1, 1};
    D3DXVECTOR3 rotation{0, 0, 0}; // x pitch, y yaw, z roll (radians)
    D3DXVECTOR4 color{1, 1, 1, 1};
    double speed = 1.0;
};

// The program-wide list that owns every test object, in insertion order.
std::vector<std::shared_ptr<CObject>>& ObjectList();
// The first object of the list with the tag, or empty.
std::shared_ptr<CObject> FindObjectByTag(int32_t tag);
// A sprite (kind 2) or model (kind 3) loaded from the name and appended to the list; empty for any other kind
// or when the load fails (the list is then unchanged).
std::shared_ptr<CObject> CreateTestObject(int32_t kind, const WCHAR* name);

// The field environment the bench shares program-wide: its camera is the camera record the test camera and
// the controls work on.
_FLDPERS& FieldEnvironment();

// The path of a mesh name: a short name goes into the mesh folder; a path below the program folder (as the
// folder table makes them) stays. Any other absolute name, or one that climbs out of its folder, is refused
// with a log line (empty result).
std::u16string MeshPath(const WCHAR* name);

// A new empty field map held shared; the last holder releases it.
std::shared_ptr<CFieldMap> NewFieldMap();

// Raises the texture reduction for character and field loads (2 to the power of "CharReduce", at least 1)
// while it lives; back to 1 afterwards.
class CharReduceScope {
  public:
    CharReduceScope();
    ~CharReduceScope();
    CharReduceScope(const CharReduceScope&) = delete;
    CharReduceScope& operator=(const CharReduceScope&) = delete;
};

} // namespace lumenta
