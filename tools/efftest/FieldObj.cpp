#include "tools/efftest/FieldObj.h"

#include "app/D3DApplication.h"
#include "app/Settings.h"
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectView.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/Model.h"
#include "graphics/sprite/ISprite.h"
#include "graphics/text/XFileExtend.h"
#include "platform/win32/paths.h"
#include "scene/graphic_records.h"

#include <vector>

namespace lumenta {

namespace {

constexpr uint32_t kFieldLoadFlags = 0x110;
constexpr uint32_t kShadowPasses = kPassShadowMap | kPassShadowReceive;
constexpr int32_t kAllMasks = -1;

bool StageHook(int32_t stage, uint32_t passBits, void* context) {
    return static_cast<CFieldObj*>(context)->OnRenderPass(stage, passBits, nullptr) != 0;
}

void DrawObjects(int pass, int group) {
    // A copy: drawing may not change the list, but a stray change must not invalidate the walk.
    const std::vector<std::shared_ptr<CObject>> objects = ObjectList();
    for (const std::shared_ptr<CObject>& object : objects)
        if (object)
            object->Draw(pass, group);
}

void DrawShadows() {
    const std::vector<std::shared_ptr<CObject>> objects = ObjectList();
    for (const std::shared_ptr<CObject>& object : objects)
        if (object)
            object->DrawShadow();
}

} // namespace

std::u16string EnvironmentFileName(const WCHAR* fieldPath) {
    if (!fieldPath)
        return {};
    std::vector<WCHAR> drive(256), folder(4096), name(4096);
    if (_wsplitpath_s(fieldPath, drive.data(), drive.size(), folder.data(), folder.size(), name.data(),
                      name.size(), nullptr, 0) != 0)
        return {};
    return std::u16string(drive.data()) + folder.data() + name.data() + u"_env.txt";
}

CFieldObj::CFieldObj() : CObject(kObjectField) {}

CFieldObj::~CFieldObj() = default;

void CFieldObj::Release() {
    maps.clear();
}

bool CFieldObj::LoadEnvironment(const WCHAR* path) {
    _FLDPERS& environment = FieldEnvironment();
    environment = _FLDPERS();
    const std::u16string name = EnvironmentFileName(path);
    const std::u16string file = name.empty() ? std::u16string() : MeshPath(name.c_str());
    if (file.empty() || !environment.Load(file.c_str())) {
        environment = _FLDPERS();
        return false;
    }
    return true;
}

bool CFieldObj::Load(const WCHAR* path) {
    Release();
    std::shared_ptr<CFieldMap> map = NewFieldMap();
    CModel* loaded = nullptr;
    {
        CharReduceScope reduce;
        const std::u16string file = MeshPath(path);
        if (!file.empty()) {
            std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(file.c_str());
            loaded = map->Load(file.c_str(), extend.get(), nullptr, 0, 0, kFieldLoadFlags);
        }
    }
    if (!loaded)
        return false;
    if (loaded->object && loaded->object->controller)
        loaded->SetAnimation(0.0, 0);
    maps.push_back(std::move(map));
    return true;
}

std::weak_ptr<CFieldMap> CFieldObj::AddMesh(const WCHAR* path, const D3DXMATRIX& placement) {
    std::shared_ptr<CFieldMap> map = NewFieldMap();
    CModel* loaded = nullptr;
    {
        CharReduceScope reduce;
        const std::u16string file = MeshPath(path);
        if (!file.empty())
            loaded = map->Load(file.c_str(), nullptr, nullptr, 0, 0, kFieldLoadFlags);
    }
    if (!loaded)
        return {};
    loaded->SetMatrix(placement);
    maps.push_back(map);
    return map;
}

void CFieldObj::Update(double dt) {
    if (!(flags & kObjectActive) || maps.empty())
        return;
    const double t = dt * speed;
    FieldEnvironment().cameraShake = 0.0f;
    CModel::UpdateAll(nullptr, t);
    CEffectView* view = CEffectView::Get();
    view->Update();
    ApplyEffectLights();
    quillon::core::advance_effects(t);
    view->valid = 0;
}

int CFieldObj::RenderPassHook(int32_t, uint32_t, void*) {
    return 1;
}

void CFieldObj::DrawField(const RECT* rect, D3DTexture* target) {
    D3DApplication* app = D3DApplication::Get();
    if (!(flags & kObjectVisible) || maps.empty() || !app || !app->device)
        return;
    IDirect3DDevice9Ex* device = app->device;
    quillon::graphic::set_texture_filters(g_settings.textureFilterMin, g_settings.textureFilterMag, 1);

    D3DVIEWPORT9 viewport{
        0, 0, app->presentParameters.BackBufferWidth, app->presentParameters.BackBufferHeight, 0.0f, 1.0f};
    if (rect)
        viewport = {DWORD(rect->left),
                    DWORD(rect->top),
                    DWORD(rect->right - rect->left),
                    DWORD(rect->bottom - rect->top),
                    0.0f,
                    1.0f};
    app->SetViewport(&viewport);

    _FLDPERS& environment = FieldEnvironment();
    environment.SetupView();
    if (viewport.Height != 0)
        environment.perspectiveValues.aspect = float(viewport.Width) / float(viewport.Height);
    const auto& p = environment.perspectiveValues;
    app->SetPerspective(p.fov, p.aspect, p.zn, p.zf);
    environment.ApplyLights();
    environment.ApplyAmbient();
    device->SetRenderState(D3DRS_SPECULARENABLE, environment.specularEnabled ? TRUE : FALSE);
    environment.ApplyFog();
    app->UpdateViewValues();

    for (ISprite* sprite : ISprite::Registry())
        sprite->drawnThisFrame = 0;

    const D3DRECT area{LONG(viewport.X), LONG(viewport.Y), LONG(viewport.X + viewport.Width),
                       LONG(viewport.Y + viewport.Height)};
    if (viewport.X != 0 || viewport.Y != 0)
        device->Clear(1, &area, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);

    if (CFieldMap::Count() == 0) {
        D3D_SetRenderTarget(nullptr);
        device->Clear(1, &area, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    } else {
        CEffectView* view = CEffectView::Get();
        view->Update();
        ApplyEffectLights();
        // The bench's passes run inside the renderer; whoever drew a field before gets its hook back.
        FieldRenderState& state = FieldState();
        const quillon::core::field_stage_hook_t keptHook = state.hook;
        void* const keptContext = state.hookContext;
        state.hook = &StageHook;
        state.hookContext = this;
        const RECT drawn{area.x1, area.y1, area.x2, area.y2};
        CFieldMap::Render(target, &environment, &drawn, nullptr);
        FieldRenderState& after = FieldState();
        after.hook = keptHook;
        after.hookContext = keptContext;
        view->valid = 0;
    }

    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    app->SetViewport(&viewport);
}

int CFieldObj::OnRenderPass(int32_t pass, uint32_t flagBits, void* extra) {
    if (flagBits & kShadowPasses)
        return 1;
    D3DApplication* app = D3DApplication::Get();
    if (!app || !app->device)
        return 1;
    IDirect3DDevice9Ex* device = app->device;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    if (RenderPassHook(pass, flagBits, extra) == 0) {
        device->SetTransform(D3DTS_WORLD, &app->world);
        return 1;
    }
    auto rs = [&](D3DRENDERSTATETYPE s, DWORD v) { device->SetRenderState(s, v); };
    switch (pass) {
    case 8:
        CEffect::DrawLayer(1, kAllMasks);
        break;
    case 9: {
        DWORD zEnable = 0, zWrite = 0, alphaTest = 0, alphaFunc = 0, alphaRef = 0, fog = 0;
        device->GetRenderState(D3DRS_ZENABLE, &zEnable);
        device->GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
        device->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
        device->GetRenderState(D3DRS_ALPHAFUNC, &alphaFunc);
        device->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
        device->GetRenderState(D3DRS_FOGENABLE, &fog);
        rs(D3DRS_FOGENABLE, FALSE);
        rs(D3DRS_ZENABLE, TRUE);
        rs(D3DRS_ZWRITEENABLE, TRUE);
        rs(D3DRS_ALPHATESTENABLE, FALSE);
        CEffect::DrawLayer(0, kAllMasks);
        rs(D3DRS_ALPHATESTENABLE, TRUE);
        rs(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        rs(D3DRS_ALPHAREF, 0x60);
        DrawObjects(0, 1);
        rs(D3DRS_ZWRITEENABLE, FALSE);
        rs(D3DRS_ALPHAFUNC, D3DCMP_LESS);
        rs(D3DRS_ZENABLE, zEnable);
        rs(D3DRS_ZWRITEENABLE, zWrite);
        rs(D3DRS_ALPHATESTENABLE, alphaTest);
        rs(D3DRS_ALPHAFUNC, alphaFunc);
        rs(D3DRS_ALPHAREF, alphaRef);
        DrawObjects(1, 1);
        CEffect::DrawLayer(2, kAllMasks);
        rs(D3DRS_FOGENABLE, fog);
        break;
    }
    case 12:
        CEffect::DrawLayer(4, kAllMasks);
        break;
    case 13:
        DrawObjects(2, 1);
        CEffect::DrawLayer(5, kAllMasks);
        break;
    case 14:
        DrawObjects(3, 1);
        DrawShadows();
        CEffect::DrawLayer(6, kAllMasks);
        break;
    case 15:
        rs(D3DRS_ALPHATESTENABLE, FALSE);
        rs(D3DRS_ALPHABLENDENABLE, TRUE);
        rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        rs(D3DRS_FOGENABLE, FALSE);
        rs(D3DRS_LIGHTING, FALSE);
        rs(D3DRS_SPECULARENABLE, FALSE);
        rs(D3DRS_ZENABLE, FALSE);
        rs(D3DRS_ZWRITEENABLE, FALSE);
        CEffect::DrawLayer(8, kAllMasks);
        break;
    default:
        break;
    }
    device->SetTransform(D3DTS_WORLD, &app->world);
    return 1;
}

CEffFieldObj::CEffFieldObj() = default;

CEffFieldObj::~CEffFieldObj() = default;

int CEffFieldObj::RenderPassHook(int32_t, uint32_t, void*) {
    return 1;
}

} // namespace lumenta
