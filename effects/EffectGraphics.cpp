#include "effects/EffectGraphics.h"

namespace {

IEffectGraphics g_defaultGraphics;
IEffectGraphics* g_graphics = &g_defaultGraphics;
void (*g_applyLights)() = nullptr;
FieldFadeCreator g_fieldFade = nullptr;

} // namespace

void SetEffectGraphics(IEffectGraphics* graphics) {
    g_graphics = graphics ? graphics : &g_defaultGraphics;
}

IEffectGraphics& EffectGraphics() {
    return *g_graphics;
}

void ApplyEffectLights() {
    if (g_applyLights)
        g_applyLights();
}

void SetApplyEffectLights(void (*apply)()) {
    g_applyLights = apply;
}

CEffect* CreateFieldFade(double fadeTime, float target, double delay) {
    if (fadeTime == 0 && delay == 0)
        return nullptr;
    return g_fieldFade ? g_fieldFade(fadeTime, target, delay) : nullptr;
}

void SetFieldFadeCreator(FieldFadeCreator creator) {
    g_fieldFade = creator;
}
