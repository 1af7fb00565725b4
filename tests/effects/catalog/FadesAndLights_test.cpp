// Screen and field fades and effect lights: the fade's alpha over its life, the field fade's creation and
// end, a light's range and attenuation by level, the device light indices the lights take and give back,
// the timer that hands a light its fade-out, and the hooks the catalog installs into the framework.
#include "effects/EffectGraphics.h"
#include "effects/catalog/FadesAndLights.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <algorithm>
#include <cfloat>
#include <vector>

namespace FadesAndLights_test {

namespace {

using namespace catalogtest;
using efEffect::CAutoLight;
using efEffect::CFieldFade;
using efEffect::CLight;
using efEffect::CScreenFade;

const D3DCOLORVALUE kWhite{1, 1, 1, 1};

TEST_F(CatalogTest, ScreenFadeHoldsBetweenItsTwoPoints) {
    CScreenFade* fade = CScreenFade::Create(0xFF000000, 1.5, 0.333f, 0.666f);
    EXPECT_EQ(fade->layer, 8);
    const struct {
        double time;
        uint32_t alpha;
    } cases[] = {{0, 0}, {0.25, 127}, {0.6, 255}, {0.9, 255}, {1.25, 127}, {1.5, 0}};
    for (const auto& c : cases) {
        fade->time = c.time;
        EXPECT_EQ(fade->CurrentColour() >> 24, c.alpha) << c.time;
        EXPECT_EQ(fade->CurrentColour() & 0xFFFFFF, 0u);
    }
    fade->time = 0;
    Step(0);
    Step(0.5, 2);
    EXPECT_EQ(LiveEffects(), 1u);
    Step(0.5);
    EXPECT_EQ(LiveEffects(), 0u) << "ends at its duration";
}

TEST_F(CatalogTest, ScreenFadePutsEveryStateBack) {
    CScreenFade::Create(0xFF000000, 1.5, 0.333f, 0.666f);
    Step(0);
    Step(0.5);
    DWORD before[3] = {};
    device().GetRenderState(D3DRS_ZENABLE, &before[0]);
    device().GetRenderState(D3DRS_DESTBLEND, &before[1]);
    device().GetRenderState(D3DRS_ZWRITEENABLE, &before[2]);
    device().ClearCalls();
    CEffect::DrawLayer(8, -1);
    EXPECT_FALSE(CallsOf({"DrawPrimitiveUP"}).empty()) << "the fill is drawn";
    DWORD after[3] = {};
    device().GetRenderState(D3DRS_ZENABLE, &after[0]);
    device().GetRenderState(D3DRS_DESTBLEND, &after[1]);
    device().GetRenderState(D3DRS_ZWRITEENABLE, &after[2]);
    EXPECT_EQ(std::vector<DWORD>(before, before + 3), std::vector<DWORD>(after, after + 3));
}

TEST_F(CatalogTest, FieldFadeIsMadeOnlyWithATimeAndEndsAfterItsWaitAndDuration) {
    EXPECT_EQ(CFieldFade::Create(0, 0.5f, 0), nullptr);
    EXPECT_EQ(LiveEffects(), 0u);
    CFieldFade* fade = CFieldFade::Create(1.0, 0.25f, 0.5);
    ASSERT_NE(fade, nullptr);
    Step(0);
    Step(0.5);
    EXPECT_EQ(fade->Level(), 1.0f);
    Step(0.5);
    EXPECT_FLOAT_EQ(fade->Level(), 0.625f);
    Step(0.5);
    EXPECT_EQ(LiveEffects(), 0u);
    CFieldFade::Create(0, 0.5f, 0.25); // a wait alone ends once it has passed
    Step(0);
    Step(0.25);
    EXPECT_EQ(LiveEffects(), 0u);
}

// The graphics as a field fade reaches them: the levels handed to the field's drawing.
class LevelRecorder : public IEffectGraphics {
  public:
    void SetFieldLevel(float level) override { levels.push_back(level); }
    std::vector<float> levels;
};

// A fade carries the field's level to its drawing every update; the field stays where the fade ended, a fade
// back goes on from there, and clearing every effect lights the field again.
TEST_F(CatalogTest, FieldFadeHandsItsLevelToTheFieldAndTheFieldKeepsIt) {
    LevelRecorder graphics;
    SetEffectGraphics(&graphics);
    ASSERT_EQ(EffectFieldLevel(), 1.0f);
    CFieldFade::Create(1.0, 0.0f, 0);
    Step(0);
    Step(0.25, 2);
    EXPECT_FLOAT_EQ(EffectFieldLevel(), 0.5f);
    Step(0.5);
    EXPECT_EQ(LiveEffects(), 0u);
    EXPECT_EQ(EffectFieldLevel(), 0.0f) << "dark after the fade has ended";
    Step(0.5);
    EXPECT_EQ(EffectFieldLevel(), 0.0f);
    CFieldFade* back = CFieldFade::Create(1.0, 1.0f, 0.5);
    Step(0);
    Step(0.25);
    EXPECT_EQ(EffectFieldLevel(), 0.0f) << "waiting";
    Step(0.25);
    EXPECT_EQ(back->startLevel, 0.0f) << "from where the field is";
    Step(0.5);
    EXPECT_FLOAT_EQ(EffectFieldLevel(), 0.5f) << "half-way back, not a jump to full";
    Step(0.5);
    EXPECT_EQ(EffectFieldLevel(), 1.0f);
    ASSERT_FALSE(graphics.levels.empty());
    EXPECT_EQ(graphics.levels.back(), 1.0f);
    EXPECT_EQ(*std::min_element(graphics.levels.begin(), graphics.levels.end()), 0.0f);

    CFieldFade::Create(1.0, 0.2f, 0);
    Step(0);
    Step(1.0);
    EXPECT_FLOAT_EQ(EffectFieldLevel(), 0.2f);
    CEffect::ClearAll();
    EXPECT_EQ(EffectFieldLevel(), 1.0f) << "cleared with the effects";
    EXPECT_EQ(graphics.levels.back(), 1.0f);
    SetEffectGraphics(nullptr);
}

TEST_F(CatalogTest, LightRangeAndAttenuationFollowItsLevel) {
    auto* light = new CLight(D3DXVECTOR3(0, 0, 10), kWhite, 3, 0.5);
    EXPECT_EQ(light->light.Attenuation1, FLT_MAX) << "no light before the first update";
    Step(0);
    EXPECT_EQ(light->light.Range, 0.0f);
    EXPECT_EQ(light->light.Attenuation0, FLT_MAX);
    Step(0.5);
    EXPECT_FLOAT_EQ(light->level, 1);
    EXPECT_FLOAT_EQ(light->light.Range, 29.608814f);
    EXPECT_FLOAT_EQ(light->light.Attenuation0, 1);
    EXPECT_FLOAT_EQ(light->light.Attenuation1, 0.6981317f);
    EXPECT_FLOAT_EQ(light->light.Attenuation2, 0.6981317f);
    Step(0.25);
    EXPECT_EQ(light->level, 1.0f) << "held";
    EXPECT_EQ(LiveEffects(), 1u) << "a light without a timer never ends";
}

TEST_F(CatalogTest, LightsTakeFreeDeviceIndicesAndGiveThemBack) {
    auto* first = new CLight(D3DXVECTOR3(0, 0, 10), kWhite, 3, 0.1);
    auto* second = new CLight(D3DXVECTOR3(1, 0, 10), kWhite, 3, 0.1);
    ApplyEffectLights();
    EXPECT_EQ(first->deviceIndex, 1) << "index 0 is never used; a never-set index counts as free";
    EXPECT_EQ(second->deviceIndex, 2);
    EXPECT_TRUE(device().lightEnabled[1]);
    delete first;
    EXPECT_FALSE(device().lightEnabled[1]) << "the ending light switches its index off";
    auto* third = new CLight(D3DXVECTOR3(2, 0, 10), kWhite, 3, 0.1);
    ApplyEffectLights();
    EXPECT_EQ(third->deviceIndex, 1);
    EXPECT_EQ(second->deviceIndex, 2) << "a held index stays";
    // Indices 1 to 7 of eight: the eighth light waits for a free one.
    std::vector<CLight*> more;
    for (int i = 0; i < 6; ++i)
        more.push_back(new CLight(D3DXVECTOR3(0, 0, 10), kWhite, 3, 0.1));
    ApplyEffectLights();
    EXPECT_EQ(more[4]->deviceIndex, 7);
    EXPECT_EQ(more[5]->deviceIndex, -1);
    delete third;
    ApplyEffectLights();
    EXPECT_EQ(more[5]->deviceIndex, 1) << "it takes the index freed since";
    EXPECT_EQ(LiveEffectLightCount(), 7u);
    CEffect::ClearAll();
    EXPECT_EQ(LiveEffectLightCount(), 0u);
}

TEST_F(CatalogTest, AFailingSetLightLeavesTheLightToTryAgain) {
    auto* light = new CLight(D3DXVECTOR3(0, 0, 10), kWhite, 3, 0.1);
    device().Fail("SetLight", E_FAIL);
    ApplyEffectLights();
    EXPECT_EQ(light->deviceIndex, -1);
    device().Fail("SetLight", D3D_OK);
    ApplyEffectLights();
    EXPECT_EQ(light->deviceIndex, 1);
}

TEST_F(CatalogTest, AutoLightHandsOverItsFadeOutAfterTheHold) {
    CAutoLight* timer = CAutoLight::Create(D3DXVECTOR3(0, 0, 10), kWhite, 3, 0.05, 0.3, 0.2);
    CLight* light = timer->light.get();
    ASSERT_NE(light, nullptr);
    Step(0);
    Step(0.05, 6); // 0.3 s
    EXPECT_EQ(LiveEffects(), 2u);
    EXPECT_EQ(light->fadeOut, 0.0);
    Step(0.05); // 0.35 s: the hand-over; the timer ends
    EXPECT_EQ(LiveEffects(), 1u);
    EXPECT_EQ(light->fadeOut, 0.2);
    EXPECT_EQ(light->finish, 1);
    EXPECT_FLOAT_EQ(light->level, 0.75f) << "faded from its level on, in the same pass";
    Step(0.05, 3); // 0.2 s after the hand-over: dark, not yet ended
    EXPECT_FLOAT_EQ(light->level, 0);
    EXPECT_EQ(light->light.Range, 0.0f);
    EXPECT_EQ(LiveEffects(), 1u);
    Step(0.05);
    EXPECT_EQ(LiveEffects(), 0u);
}

TEST_F(CatalogTest, TheCatalogAnswersTheFrameworkHooks) {
    auto* light = new CLight(D3DXVECTOR3(0, 0, 10), kWhite, 3, 0.1);
    ApplyEffectLights();
    EXPECT_EQ(light->deviceIndex, 1);
    CEffect* fade = CreateFieldFade(1.0, 1.0f, 0);
    ASSERT_NE(fade, nullptr);
    EXPECT_NE(dynamic_cast<CFieldFade*>(fade), nullptr);
    EXPECT_EQ(CreateFieldFade(0, 1.0f, 0), nullptr);
}

} // namespace

} // namespace FadesAndLights_test
