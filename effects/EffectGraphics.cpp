#include "effects/EffectGraphics.h"

#include <algorithm>
#include <cmath>

namespace {

IEffectGraphics g_defaultGraphics;
IEffectGraphics* g_graphics = &g_defaultGraphics;
void (*g_applyLights)() = nullptr;
FieldFadeCreator g_fieldFade = nullptr;
float g_fieldLevel = 1.0f;

} // namespace

void SetEffectGraphics(IEffectGraphics* graphics) {
    g_graphics = graphics ? graphics : &g_defaultGraphics;
    g_graphics->SetFieldLevel(g_fieldLevel);
}

IEffectGraphics& EffectGraphics() {
    return *g_graphics;
}

void SetEffectFieldLevel(float level) {
    g_fieldLevel = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f;
    EffectGraphics().SetFieldLevel(g_fieldLevel);
}

float EffectFieldLevel() {
    return g_fieldLevel;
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
