#include "effects/Effect.h"

#include "app/D3DApplication.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/EffectView.h"
#include "effects/RenderStateGuard.h"
#include "effects/StateRun.h"
#include "qlib/log.h"

#include <typeinfo>

double effectTimeStep = 0;
int32_t effectUpdateMask = kEffectMaskAll;
int32_t effectDrawLayer = kEffectLogicLayer;
int32_t effectDrawMask = kEffectMaskAll;
uint8_t effectInterfaceFlag = 0;
int32_t effectVolumeContext = 100;

namespace {

bool CountedLayer(int32_t layer) {
    return layer >= 0 && layer < kEffectLayerCount;
}

// Whether the current pass draws the effect.
bool DrawnNow(const CEffect* effect) {
    return effect && effect->time >= 0 && (effect->drawMask & effectDrawMask) &&
           effect->layer == effectDrawLayer && (effect->flags & EFFECT_UPDATED);
}

} // namespace

CEffectTable& CEffectTable::Get() {
    static CEffectTable table;
    return table;
}

CEffect::CEffect(int layerIn, int timeGroupIn, int drawMaskIn, double startTime, int registerMode)
    : layer(layerIn),
      timeGroup(effectInterfaceFlag && timeGroupIn != kEffectGroupAll ? kEffectGroupInterface : timeGroupIn),
      drawMask(drawMaskIn), volume(effectVolumeContext), time(startTime) {
    if (registerMode != 0)
        Register(registerMode);
}

CEffect::~CEffect() {
    Unregister();
    if (handle_)
        *handle_ = nullptr;
}

void CEffect::Register(int mode) {
    if (flags & EFFECT_REGISTERED)
        return;
    const bool frontLayers = layer == 1 || layer == 2;
    if (mode == 4)
        mode = frontLayers ? 2 : 1;
    else if (mode == 5)
        mode = frontLayers ? 3 : 1;
    if (mode < 1 || mode > 3)
        return;
    CEffectTable& table = CEffectTable::Get();
    if (mode == 1 && !table.freeSlots.empty()) {
        slot = table.freeSlots.back();
        table.freeSlots.pop_back();
        table.entries[(size_t)slot] = this;
    } else if (mode == 2) {
        table.entries.insert(table.entries.begin(), this);
        for (size_t i = 1; i < table.entries.size(); ++i)
            if (table.entries[i])
                table.entries[i]->slot = (int32_t)i;
        for (int32_t& free : table.freeSlots)
            ++free;
        slot = 0;
    } else {
        slot = (int32_t)table.entries.size();
        table.entries.push_back(this);
    }
    flags |= EFFECT_REGISTERED;
    if (CountedLayer(layer))
        ++table.layerCounts[layer];
}

void CEffect::Unregister() {
    if (!(flags & EFFECT_REGISTERED))
        return;
    flags &= ~EFFECT_REGISTERED;
    CEffectTable& table = CEffectTable::Get();
    if (slot >= 0 && (size_t)slot < table.entries.size() && table.entries[(size_t)slot] == this) {
        table.entries[(size_t)slot] = nullptr;
        table.freeSlots.push_back(slot);
    }
    if (CountedLayer(layer))
        --table.layerCounts[layer];
}

bool CEffect::UpdateOne(CEffect* effect) {
    if (effect == nullptr)
        return false;
    double dt = (effect->timeGroup & effectUpdateMask) ? effectTimeStep : 0.0;
    if (effect->time < 0) {
        effect->time += dt;
        if (effect->time < 0)
            return true;
        dt = effect->time;
        effect->time = 0;
    }
    if (!(effect->flags & EFFECT_UPDATED))
        dt = 0;
    const int32_t savedContext = effectVolumeContext;
    effectVolumeContext = effect->volume;
    if (effect->timeGroup & kEffectGroupInterface)
        effectInterfaceFlag = 1;
    effect->time += dt;
    const bool alive = effect->Update(dt);
    if (alive) {
        effect->flags |= EFFECT_UPDATED;
    } else if (effect->flags & EFFECT_KEEP) {
        effect->Unregister();
        effect->flags |= EFFECT_UPDATED;
    } else {
        delete effect;
    }
    effectInterfaceFlag = 0;
    effectVolumeContext = savedContext;
    return alive;
}

bool CEffect::UpdateAll(double dt) {
    EffectCameraWork& camera = EffectCameraWork::Get();
    camera.Advance(dt);
    camera.Apply();
    effectTimeStep = dt;
    CEffectTable& table = CEffectTable::Get();
    const size_t count = table.Count();
    for (size_t i = 0; i < count; ++i)
        UpdateOne(table.At(i));
    if (effectTimeStep != 0)
        ExpireRecentEffectSounds(effectTimeStep);
    effectTimeStep = 0;
    return true;
}

void CEffect::DrawOne(CEffect* effect) {
    if (DrawnNow(effect))
        effect->Draw();
}

void CEffect::DrawTable(unsigned count) {
    CEffectTable& table = CEffectTable::Get();
    // A pass over a layer no registered effect is on draws nothing: the walk over every entry is left out
    // (the second passes of layers 2 and 5 over layer 3, which most scenes leave empty).
    if (CountedLayer(effectDrawLayer) && table.layerCounts[effectDrawLayer] == 0)
        return;
    CStateRun::BeginPass();
    for (unsigned i = 0; i < count; ++i) {
        CEffect* effect = table.At(i);
        if (!DrawnNow(effect))
            continue;
        // Effects of one kind in a row may share their states; any other effect draws with the pass's.
        CStateRun::Before(typeid(*effect));
        effect->Draw();
    }
    CStateRun::EndPass();
}

bool CEffect::DrawLayer(int layerIn, int drawMaskIn) {
    CEffectTable& table = CEffectTable::Get();
    if (!CountedLayer(layerIn))
        return true;
    int32_t present = table.layerCounts[layerIn];
    if (layerIn == 2 || layerIn == 5)
        present += table.layerCounts[3];
    if (present == 0 || table.Count() == 0 || table.LiveCount() == 0)
        return true;
    D3DApplication* app = EffectApplication();
    IDirect3DDevice9Ex* device = EffectDevice();
    if (app == nullptr || device == nullptr)
        return true;

    CEffectView* view = CEffectView::Get();
    view->Update();
    D3DMATRIX savedWorld = app->world;
    device->GetTransform(D3DTS_WORLD, &savedWorld);

    effectDrawLayer = layerIn;
    effectDrawMask = drawMaskIn;
    const unsigned count = (unsigned)table.Count();
    switch (layerIn) {
    case 0: {
        CRenderStateGuard ref(D3DRS_ALPHAREF, 8);
        CRenderStateGuard func(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        CRenderStateGuard test(D3DRS_ALPHATESTENABLE, TRUE);
        CRenderStateGuard blend(D3DRS_ALPHABLENDENABLE, TRUE);
        CRenderStateGuard src(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        CRenderStateGuard dest(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        DrawTable(count);
        break;
    }
    case 1:
    case 2:
        DrawTable(count);
        effectDrawLayer = layerIn == 2 ? 3 : layerIn;
        DrawTable(count);
        effectDrawLayer = layerIn;
        break;
    case 4:
    case 5: {
        CTextureStageStateGuard modulate(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
        DrawTable(count);
    }
        effectDrawLayer = layerIn == 5 ? 3 : layerIn;
        DrawTable(count);
        effectDrawLayer = layerIn;
        break;
    case 7: {
        CRenderStateGuard specular(D3DRS_SPECULARENABLE, FALSE);
        CRenderStateGuard fog(D3DRS_FOGENABLE, FALSE);
        CRenderStateGuard lighting(D3DRS_LIGHTING, FALSE);
        DrawTable(count);
        break;
    }
    default: // 3, 6 and the layers above 7
        DrawTable(count);
        break;
    }

    app->SetTransform(D3DTS_WORLD, &savedWorld);
    view->valid = 0;
    return true;
}

void CEffect::ClearAll() {
    CEffectTable& table = CEffectTable::Get();
    // A destructor may register another effect, even into a slot the walk has passed: walk again until a
    // walk finds nothing, so nothing is left behind in the freed table.
    constexpr int kMaxWalks = 64;
    for (int walk = 0;; ++walk) {
        bool deleted = false;
        for (size_t i = 0; i < table.Count(); ++i) {
            if (CEffect* effect = table.entries[i]) {
                if (walk == kMaxWalks) {
                    // Destructors that keep making effects: leave them out of the table rather than spin.
                    effect->Unregister();
                    continue;
                }
                delete effect;
                deleted = true;
            }
        }
        if (walk == kMaxWalks) {
            quillon::log_print("CEffect::ClearAll: effects kept registering effects while being deleted");
            break;
        }
        if (!deleted)
            break;
    }
    table.entries.clear();
    table.entries.shrink_to_fit();
    table.freeSlots.clear();
    for (int32_t& count : table.layerCounts)
        count = 0;
    CEffectResources::Get().ReleaseAll();
    CEffectView::Get()->DropHeldTexture();
    ClearRecentEffectSounds();
    effectVolumeContext = 100;
    EffectCameraWork::Get().Reset();
    // A field darkened by a fade that was cleared with everything else is lit again.
    SetEffectFieldLevel(1.0f);
}

namespace quillon::core {
void advance_effects(double dt) {
    CEffect::UpdateAll(dt);
}
} // namespace quillon::core
