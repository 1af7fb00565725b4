#include "fuzz/harness/EffectStage.h"

#include "app/D3DApplication.h"
#include "effects/catalog/CatalogEffects.h"
#include "tests/support/platform/FakeDevice.h"

namespace fuzzharness {

namespace {

testsupport::FakeDirect3D* g_fake = nullptr;

HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}

} // namespace

bool EffectStage() {
    static const bool ready = [] {
        g_fake = new testsupport::FakeDirect3D();
        SetDirect3DFactory(&FakeFactory);
        if (!D3DApplication::Create(false))
            return false;
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        DefaultDisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        if (FAILED(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL)))
            return false;
        D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
        D3DApplication::Get()->SetViewport(&vp);
        const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
        D3DApplication::Get()->SetView(&eye, &at, &up);
        D3DApplication::Get()->SetPerspective(D3DX_PI / 2, 1280.0f / 720.0f, 1.0f, 1000.0f);
        InstallEffectCatalog();
        return true;
    }();
    return ready;
}

} // namespace fuzzharness
