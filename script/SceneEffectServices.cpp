#include "script/SceneEffectServices.h"

#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectRandom.h"
#include "effects/EffectView.h"
#include "graphics/field/FieldPerspective.h"
#include "scene/field_services.h"

namespace script {

namespace {

// The effect calls of the 3D layer: the effect pass, the effect view and lights, the layered draw with its
// draw mask as the selector, and the update mask as the update selector. The framework has no in-3D flag of
// its own; the adapter keeps it.
class SceneEffects : public quillon::core::IEffectServices {
  public:
    void AdvanceEffects(double dt) override { quillon::core::advance_effects(dt); }
    void UpdateEffectView() override { CEffectView::Get()->Update(); }
    void ApplyEffectLights() override { ::ApplyEffectLights(); }
    void DrawLayer(int32_t layer, int32_t selector) override { CEffect::DrawLayer(layer, selector); }
    int32_t UpdateSelector() override { return effectUpdateMask; }
    void SetUpdateSelector(int32_t value) override { effectUpdateMask = value; }
};

} // namespace

void InstallSceneEffectServices() {
    static SceneEffects effects;
    quillon::core::SetEffectServices(&effects);
    SetFieldRandomReal([](float lo, float hi) { return quillon::fx_random_real({lo, hi}); });
}

} // namespace script
