// Fuzzes the effect factory and the catalog with requests as battle data fills them: any id, start time,
// points, sizes, variant and value words (NaN, infinities, huge counts). The requests are made on the
// recording fake device, then 30 frames are updated and drawn (alternating steps of 1/15 s and 1/990 s) and
// the table is emptied.
#include "app/D3DApplication.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "fuzz/harness/FuzzHarness.h"
#include "platform/win32/byteorder.h"
#include "tests/support/platform/FakeDevice.h"

#include <algorithm>
#include <cstring>

namespace {

testsupport::FakeDirect3D* g_fake = nullptr;

HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}

// The application on the fake device at 1280 x 720 with a camera looking down +z, and the catalog.
void Setup() {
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
    (void)ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    Setup();
    constexpr size_t kRecord = 4 + 8 + 12 * 4 + 4 + 4 + 4; // one request
    uint8_t record[kRecord];
    const size_t records = std::min<size_t>(8, std::max<size_t>(1, (size + kRecord - 1) / kRecord));
    for (size_t r = 0; r < records; ++r) {
        const size_t at = r * kRecord;
        std::memset(record, 0, sizeof record);
        if (at < size)
            std::memcpy(record, data + at, std::min(kRecord, size - at));
        SEffectRequest q;
        const uint8_t* p = record;
        q.id = le_i32(p) % 800;
        q.startTime = le_f64(p + 4);
        float* fields[] = {&q.position.x,  &q.position.y, &q.position.z,  &q.target.x,
                           &q.target.y,    &q.target.z,   &q.direction.x, &q.direction.y,
                           &q.direction.z, &q.scale.x,    &q.scale.y,     &q.scale.z};
        for (size_t i = 0; i < 12; ++i)
            *fields[i] = le_f32(p + 12 + 4 * i);
        q.variant = (int32_t)le_u32(p + 60);
        q.value = le_u32(p + 64);
        q.value2 = le_u32(p + 68);
        // A handed-back effect outside the table joins it, as the effect bench does, so the frames drive
        // it and the clear deletes it.
        if (CEffect* made = CreateEffect(q); made && !(made->flags & EFFECT_REGISTERED))
            made->Register(1);
    }
    for (int frame = 0; frame < 30; ++frame) {
        CEffect::UpdateAll(frame % 2 == 0 ? 1.0 / 15 : 1.0 / 990);
        for (int layer = 0; layer < kEffectLayerCount; ++layer)
            CEffect::DrawLayer(layer, -1);
    }
    CEffect::ClearAll();
    return 0;
}
