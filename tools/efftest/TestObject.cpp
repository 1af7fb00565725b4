#include "tools/efftest/TestObject.h"

#include "app/D3DTexture.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/RegistrySettings.h"
#include "qlib/log.h"
#include "tools/efftest/ModelObj.h"
#include "tools/efftest/SpriteObj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumenta {

namespace {

constexpr int kMeshKind = 20;
constexpr float kTestObjectDegreesPerRadian = 57.295776f;
constexpr float kQuarterPi = 0.78539819f;

// Absolute (a root, a drive) or with a ".." part anywhere.
bool LeavesFolder(const std::u16string& name) {
    if (name.empty())
        return false;
    if (name[0] == u'\\' || name[0] == u'/' || (name.size() >= 2 && name[1] == u':'))
        return true;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == u'\\' || name[i] == u'/') {
            if (i - start == 2 && name[start] == u'.' && name[start + 1] == u'.')
                return true;
            start = i + 1;
        }
    }
    return false;
}

} // namespace

SObjectDesc InitDescriptor(int32_t kind) {
    SObjectDesc d;
    d.kind = kind;
    return d;
}

CObject::CObject(int32_t kind) : desc(InitDescriptor(kind)) {}

CObject::~CObject() = default;

bool CObject::Load(const WCHAR*) {
    quillon::log_print("%s Loading.", ClassName());
    return true;
}

D3DXVECTOR3 CObject::GetSize() const {
    return D3DXVECTOR3(desc.scale * desc.radius, desc.scale * desc.height + desc.heightOffset, 0.0f);
}

void CObject::SetPosition(float x, float y, float z) {
    SetPosition(D3DXVECTOR3(x, y, z));
}
void CObject::SetPosition(const D3DXVECTOR3& v) {
    position = v;
}
void CObject::SetOffset(float x, float y, float z) {
    SetOffset(D3DXVECTOR3(x, y, z));
}
void CObject::SetOffset(const D3DXVECTOR3& v) {
    offset = v;
}
void CObject::SetScale(float x, float y, float z) {
    SetScale(D3DXVECTOR3(x, y, z));
}
void CObject::SetScale(const D3DXVECTOR3& v) {
    scale = v;
}
void CObject::SetRotation(float x, float y, float z) {
    SetRotation(D3DXVECTOR3(x, y, z));
}
void CObject::SetTarget(const D3DXVECTOR3& v) {
    target = v;
}
void CObject::SetYawPitchRoll(float yaw, float pitch, float roll) {
    SetRotation(D3DXVECTOR3(pitch, yaw, roll));
}
void CObject::SetRotation(const D3DXVECTOR3& v) {
    rotation = v;
}
void CObject::SetColor(float r, float g, float b, float a) {
    color = D3DXVECTOR4(r, g, b, a);
}
void CObject::SetColor(const float rgba[4]) {
    color = D3DXVECTOR4(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void CObject::SetYaw(float yaw) {
    SetYawPitchRoll(yaw, rotation.x, rotation.z);
}

void CObject::SetDirection(int32_t index) {
    SetYaw(float(index % 8) * kQuarterPi);
}

int32_t CObject::GetDirection() const {
    float d = GetYaw() * kTestObjectDegreesPerRadian;
    if (d < 0)
        d = d + (1.0f - std::trunc(d / 360.0f)) * 360.0f;
    d = std::fmod(d, 360.0f);
    const int32_t index = int32_t((d + 22.5f) / 45.0f);
    return index % 8;
}

void CObject::SetAttribute(size_t index, int32_t value) {
    if (attributes.size() < index + 1)
        attributes.resize(index + 1, 0);
    attributes[index] = value;
}

std::vector<std::shared_ptr<CObject>>& ObjectList() {
    static std::vector<std::shared_ptr<CObject>> list;
    return list;
}

std::shared_ptr<CObject> FindObjectByTag(int32_t tag) {
    for (const std::shared_ptr<CObject>& object : ObjectList())
        if (object && object->tag == tag)
            return object;
    return {};
}

std::shared_ptr<CObject> CreateTestObject(int32_t kind, const WCHAR* name) {
    std::shared_ptr<CObject> object;
    if (kind == kObjectSprite)
        object = std::make_shared<CSpriteObj>();
    else if (kind == kObjectModel)
        object = std::make_shared<CModelObj>();
    else
        return {};
    if (!object->Load(name))
        return {};
    if (kind == kObjectModel)
        static_cast<CModelObj*>(object.get())->KeepOwnClock();
    ObjectList().push_back(object);
    return object;
}

_FLDPERS& FieldEnvironment() {
    static _FLDPERS environment;
    return environment;
}

std::u16string MeshPath(const WCHAR* name) {
    if (!name || !*name)
        return {};
    const std::u16string text = name;
    if (!LeavesFolder(text))
        return CreateFileName(kMeshKind, name);
    // A path made by the folder table already names a file below the program folder.
    const std::u16string program = FilesProgramFolder();
    if (text.size() > program.size() &&
        lstrcmpiW(text.substr(0, program.size()).c_str(), program.c_str()) == 0 &&
        !LeavesFolder(text.substr(program.size())))
        return text;
    quillon::log_print_w(u"error: effect test: refused mesh name \"%s\"", name);
    return {};
}

std::shared_ptr<CFieldMap> NewFieldMap() {
    return std::shared_ptr<CFieldMap>(new CFieldMap(), [](CFieldMap* map) { map->Release(); });
}

CharReduceScope::CharReduceScope() {
    int32_t exponent = 0;
    RegReadValue(u"main", u"CharReduce", &exponent, sizeof exponent);
    exponent = std::clamp<int32_t>(exponent, -1, 30);
    TextureSizeDivisor = exponent < 0 ? 1 : std::max(1, 1 << exponent);
}

CharReduceScope::~CharReduceScope() {
    TextureSizeDivisor = 1;
}

} // namespace lumenta
