// The falling strike, the column splash and the catalog rows that reach them.
#include "effects/catalog/FallingStrike.h"

#include "effects/Billboard.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectModel.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

// The translation, turn and scale of the strike's model as its world matrix.
void PlaceModel(const SEffectField& model, const D3DXVECTOR3& at, const D3DXVECTOR3& scale, float yaw) {
    if (model.fieldMap == nullptr)
        return;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXQUATERNION turn;
    D3DXQuaternionRotationAxis(&turn, &up, yaw);
    D3DXMATRIX m;
    D3DXMatrixTransformation(&m, nullptr, nullptr, &scale, nullptr, &turn, &at);
    EffectGraphics().SetFieldModelMatrix(model.fieldMap, &m);
}

// One column of the splash shooting up thin and collapsing wide; deleted when its mesh cannot be built.
void SpawnSplashColumn(const D3DXVECTOR3& P, float s, double late) {
    SModelParam p;
    p.position = P;
    p.scale = D3DXVECTOR3(0, 1.6f * s, 0);
    p.angle = kEffectTwoPi * R();
    p.topColor = p.bottomColor = 0x3287CDEB;
    p.uv = D3DXVECTOR4(0, 0, 3, 0.8f);
    auto* column = new CEffectModel(0.4, &p, 5);
    if (!column->model.CreateCone(16, 1.0f, 1.0f)) {
        delete column;
        return;
    }
    LoadEffectTexture(&column->texture, u"effect01");
    column->scaleTrack.func = &TrackLerpVec3;
    column->scaleTrack.ease.curve = &EaseLinear;
    column->scaleTrack.a = D3DXVECTOR3(0.4f * s, 0.2f * s, 0.4f * s);
    column->rectTrack.func = &TrackLerpRect;
    column->rectTrack.ease.curve = &EaseSqrt;
    column->rectTrack.a = D3DXVECTOR4(0, 0, 1, 1);
    column->alphaTrack.func = &TrackFadeEnvelope;
    column->alphaTrack.ease.curve = &EaseLinear;
    column->alphaTrack.a = 0.3f;
    column->alphaTrack.b = 0.6f;
    column->model.SetColorGradient(135 / 255.0f, 205 / 255.0f, 235 / 255.0f, 0, 200 / 255.0f, 80 / 255.0f,
                                   50 / 255.0f, 0, &EaseLinear);
    column->initial.topColor = WithAlpha(column->initial.topColor, 50);
    column->initial.bottomColor = WithAlpha(column->initial.bottomColor, 100);
    column->rotationAxis = D3DXVECTOR3(0, 1, 0);
    column->tiltToAxis = true;
    column->time = -late;
}

} // namespace

namespace efEffect {

CVeskStrike::CVeskStrike(const D3DXVECTOR3* targetIn, float scale, float yawIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), modelScale(scale / 7), impactSize(scale),
      target(*targetIn), yaw(yawIn) {}

bool CVeskStrike::Update(double dt) {
    if (model.fieldMap == nullptr || time >= fallTime + holdTime + fadeTime)
        return false;
    const float f = (float)std::min(1.0, time / fallTime);
    const D3DXVECTOR3 at(target.x, target.y + (1 - f) * dropHeight, target.z);
    const float m = modelScale;
    D3DXVECTOR3 scale(m, m, m);
    if (time >= fallTime && time < fallTime + 0.7 * holdTime) {
        const float w = (float)std::sin(kEffectPi * (time - fallTime) / (0.7 * holdTime));
        scale = D3DXVECTOR3(m * (1 + w), m * (0.5f + 0.5f * (1 - w)), m * (1 + w));
    }
    PlaceModel(model, at, scale, yaw + f * spin);
    if (time >= fallTime + holdTime)
        model.SetAlpha((float)(1 - (time - fallTime - holdTime) / fadeTime));
    if (time >= fallTime && time - dt < fallTime) {
        const float s = impactSize;
        for (int i = 0; i < 2; ++i) {
            auto* smoke = new CSmoke(D3DXVECTOR3(target.x, at.y + 0.175f * s, target.z), 0.7f * s, 0xA0F0F0F0,
                                     nullptr, 0.015, 1.0f, 0);
            smoke->time = 0.4;
        }
        for (int i = 0; i < 2; ++i)
            if (CEffectModel* wave = SpawnCylinderWave(D3DXVECTOR3(target.x, at.y, target.z), 0x506464C8, 0.7,
                                                       2 * s, 0x64C85032, 1.0f))
                wave->time = -0.07 * i;
        for (const WCHAR* cue : {u"ef060", u"ef061", u"ef803"})
            PlayEffectSE(cue, 100, 0);
    }
    return true;
}

} // namespace efEffect

efEffect::CVeskStrike* BuildVeskStrike(const D3DXVECTOR3* target, float scale, float yaw) {
    auto* strike = new efEffect::CVeskStrike(target, scale, yaw);
    if (strike->model.Load(u"effect\\obj033", 20, true) && strike->model.fieldMap) {
        const D3DXVECTOR3 top = *target + D3DXVECTOR3(0, strike->dropHeight, 0);
        D3DXMATRIX m;
        D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, &top);
        EffectGraphics().SetFieldModelMatrix(strike->model.fieldMap, &m);
    }
    return strike;
}

void BuildColumnSplash(const D3DXVECTOR3* position, float s) {
    const D3DXVECTOR3& P = *position;
    const D3DXVECTOR3 up(0, 1, 0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            const double late = 0.2 * j + 0.05 * i;
            SpawnSplashColumn(P, s, late);
            SBillboardParam rp = Param(P, 0, 0, 0x64C89664);
            if (CPrimitive* ring = Add(new CPrimitive(&rp, 5, true, &up, 0, 0.29), u"Circle_11")) {
                SizeTo(ring, 0.5f * s, 0.5f * s, &EaseSqrt);
                Fade(ring, 0.2, 0.3);
                ring->time = -late;
            }
        }
    for (int i = 0; i < 2; ++i)
        if (CEffectModel* wave = SpawnCylinderWave(P, 0x506464C8, 0.7, 1.5f * s, 0x64C85032, 1.0f))
            wave->time = -0.07 * i;
    for (int i = 0; i < 2; ++i) {
        auto* smoke = new efEffect::CSmoke(P + D3DXVECTOR3(0, 0.0625f * s, 0), 0.5f * s, 0x78F0F0F0, nullptr,
                                           0.012, 1.0f, 0);
        smoke->time = 0.2;
    }
    for (const WCHAR* cue : {u"se910", u"ef060", u"ef073"})
        PlayEffectSE(cue, 100, 0);
}

namespace {

// The row's words: the base part (layer, time group, time, mode), the field's visible flag, model name,
// folder kind, colour and alpha factors and gradient, the three times, the model scale, the impact size,
// the target, the drop height, the yaw and the spin.
CEffect* VeskStrikeOp(CatalogCall& c) {
    c.Int(0);
    c.Int(0);
    c.Double(0);
    c.Int(0);
    c.Int(1);
    c.Name(nullptr);
    c.Int(20);
    c.Float(1);
    c.Float(1);
    c.Int(0);
    const double t1 = c.Double(0.5), t2 = c.Double(0.5), t3 = c.Double(0.5);
    c.Float(c.Scale() / 7);
    const float s = c.Float(c.Scale());
    const D3DXVECTOR3 target = c.Point();
    const float height = c.Float(25);
    const float yaw = c.Float(c.request.direction.x + kEffectPi);
    c.Int(0);
    efEffect::CVeskStrike* strike = BuildVeskStrike(&target, s, yaw);
    strike->fallTime = t1, strike->holdTime = t2, strike->fadeTime = t3;
    strike->dropHeight = height;
    return nullptr;
}

CEffect* ColumnSplashOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildColumnSplash(&position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kFallingStrikeRows[] = {
    {CatalogOp::CVeskStrike, &VeskStrikeOp},
    {CatalogOp::SpawnEffect180, &ColumnSplashOp},
};

} // namespace

std::span<const CatalogOpRow> FallingStrikeOps() {
    return kFallingStrikeRows;
}
