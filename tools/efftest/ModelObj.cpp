#include "tools/efftest/ModelObj.h"

#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/MeshDraw.h"
#include "graphics/mesh/Model.h"
#include "graphics/text/XFileExtend.h"

#include <algorithm>
#include <cmath>

namespace lumenta {

namespace {

constexpr double kCrossFade = 0.2;
constexpr float kPi = 3.14159265f;
// D3DObject flag bits of the animation word: bit 28 plays the set once.
constexpr uint32_t kPlayOnce = 1u << D3DObject::kPlayModeShift;
constexpr uint32_t kPlayModeBits = 0xF0000000u;
// Free-standing model load: the mesh gets a copy of its own.
constexpr int32_t kOwnCopy = 1;
constexpr uint32_t kLoadFlags = 0x110;

void IgnoreAnimationEvent(D3DObject*, const char*, const D3DObjEventKeyData*, void*) {}

int ApplyAlpha(D3DObject*, D3DFrame*, D3DMesh* container, void* alpha) {
    // A mesh without vertex colours gains them on the first change only.
    if (container->alpha != *static_cast<int*>(alpha))
        D3DMesh::SetAlpha(container, *static_cast<int*>(alpha));
    return 1;
}

} // namespace

CModelObj::CModelObj() : CObject(kObjectModel) {}

CModelObj::~CModelObj() = default;

void CModelObj::Release() {
    model.reset();
}

CModel* CModelObj::Model() const {
    return model ? model->model : nullptr;
}

bool CModelObj::Load(const WCHAR* name) {
    Release();
    std::shared_ptr<CFieldMap> map = NewFieldMap();
    CModel* loaded = nullptr;
    {
        CharReduceScope reduce;
        const std::u16string path = MeshPath(name);
        if (!path.empty()) {
            std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path.c_str());
            loaded = map->Load(path.c_str(), extend.get(), nullptr, 0, kOwnCopy, kLoadFlags);
        }
    }
    if (!loaded || !loaded->object)
        return false;
    // Stepped by this object only, not by the shared model pass.
    loaded->flags &= uint8_t(~CModel::kUpdated);
    model = std::move(map);
    return true;
}

void CModelObj::KeepOwnClock() {
    if (CModel* m = Model())
        m->flags &= uint8_t(~CModel::kGlobalClock);
}

void CModelObj::PlayAnimation(const char* name, bool loop, double start) {
    requestedAnim = name ? name : "";
    if (CModel* m = Model())
        m->object->flags = (m->object->flags & ~kPlayModeBits) | (loop ? 0u : kPlayOnce);
    Update(-start);
}

double CModelObj::GetAnimationLength(const char* name) const {
    CModel* m = Model();
    if (!m)
        return 0.0;
    return m->object->GetAnimationPeriod(name ? m->object->FindAnimation(name) : -1);
}

bool CModelObj::HasAnimation(const char* name) const {
    CModel* m = Model();
    return m && name && m->object->FindAnimation(name) >= 0;
}

void CModelObj::Update(double dt) {
    CModel* m = Model();
    if (!(flags & kObjectActive) || !m)
        return;
    D3DObject* mesh = m->object;
    void* context = CFieldMap::First();
    if (mesh->controller && !requestedAnim.empty() && (requestedAnim != currentAnim || currentAnim.empty())) {
        mesh->SetAnimation(currentAnim.empty() ? 0.0 : kCrossFade,
                           mesh->FindAnimation(requestedAnim.c_str()));
        if (std::fabs(dt) > 0)
            m->Update(std::fabs(dt), context);
        currentAnim = requestedAnim;
    }
    mesh->eventCallback = &IgnoreAnimationEvent;

    D3DXMATRIX scaling, affine;
    D3DXMatrixScaling(&scaling, scale.x * desc.scale, scale.y * desc.scale, scale.z * desc.scale);
    D3DXQUATERNION turn;
    D3DXQuaternionRotationYawPitchRoll(&turn, rotation.y + kPi, rotation.x, rotation.z);
    const D3DXVECTOR3 place(position.x + offset.x, position.y + offset.y + desc.heightOffset,
                            position.z + offset.z);
    D3DXMatrixAffineTransformation(&affine, 1.0f, &target, &turn, &place);
    m->SetMatrix(scaling * affine);

    int alpha = FieldColourByte(color.w);
    D3DObject::ForEachMeshContainer(mesh, mesh->root, &ApplyAlpha, &alpha);

    m->Update(std::max(0.0, dt) * speed, context);
}

} // namespace lumenta
