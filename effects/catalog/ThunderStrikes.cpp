// The thunder storm, the single strike, the lone thunder ball, and the catalog rows that reach them.
#include "effects/catalog/ThunderStrikes.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "qlib/Xorshift.h"

#include <cmath>
#include <cstdint>

using namespace catalogkit;

bool SpawnStrikeGlow(const D3DXVECTOR3* position, float duration, float size, D3DCOLOR colour) {
    return SpawnSpreadBillboardSqrt(u"circle_11", *position, (double)duration, size, colour, 5) != nullptr;
}

void BuildThunderBall(const D3DXVECTOR3* position, float scale) {
    PlayEffectSE(u"ef153", 100, 0);
    CThunderBall::Create(position, scale * 1.5f + 5.5f, 0.7f, true, 0.5);
}

namespace {

// Three bolts from T through the middle down to S, the first twice as wide; "thunder_04" unless blue.
void StrikeStrips(const D3DXVECTOR3& T, const D3DXVECTOR3& S, float width, bool blue, double start) {
    const D3DXVECTOR3 M = (T + S) * 0.5f;
    for (int k = 0; k < 3; ++k) {
        auto* strip = new ::CLightningVolt(&T, &M, &S, (k == 0 ? 1.0f : 0.5f) * width, 0, 0, 1.0);
        strip->time = start;
        strip->endCaps = true;
        if (!blue)
            TextureByName(&strip->texture, u"thunder_04");
    }
}

} // namespace

namespace efEffect {

CThunder::CThunder(const D3DXVECTOR3* positionIn, float boltScaleIn, float glowScaleIn, float heightIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn),
      boltScale(boltScaleIn), glowScale(glowScaleIn), height(heightIn) {
    cells[3 * 6 + 3] = 1;
}

bool CThunder::Update(double dt) {
    for (int64_t n = Emissions(time, dt, 0.01); n > 0; --n) {
        D3DXVECTOR3 offset(0, 0, 0);
        bool found = false;
        for (int tries = 0; tries < 10000 && !found; ++tries) {
            const int row = quillon::Xorshift::uniform_int128(0, INT32_MAX) % 6;
            const int column = quillon::Xorshift::uniform_int128(0, INT32_MAX) % 6;
            uint32_t& cell = cells[row * 6 + column];
            if (cell)
                continue;
            cell = 1;
            ++taken;
            offset = D3DXVECTOR3(((float)row - 3 + 0.5f) * 6, 0, ((float)column - 3 + 0.5f) * 6);
            found = true;
        }
        if (!found) {
            const float phi = R() * kEffectTwoPi;
            const float r = std::sqrt(RPrime()) * 18;
            offset = D3DXVECTOR3(std::cos(phi) * r, 0, std::sin(phi) * r);
        }
        const D3DXVECTOR3 S = position + offset;
        const D3DXVECTOR3 T = S + D3DXVECTOR3(0, height, 0);
        StrikeStrips(T, S, 1.2f * boltScale, blue != 0, 0);
        if (taken % 2 == 1)
            SpawnStrikeGlow(&S, 0.7f, glowScale * 13, blue ? 0x646464C8 : 0x64C86432);
        CThunderBall::Create(&S, boltScale * 6, 1.2f, blue != 0, 1.1);
        if (taken >= (uint32_t)kCells)
            return false;
    }
    return true;
}

CThunderVolt::CThunderVolt(const D3DXVECTOR3* positionIn, uint8_t blueIn, double delayIn, double startTime,
                           float sizeIn)
    : CEffect(5, kEffectGroupNormal, 1, startTime, 1), position(*positionIn), size(sizeIn), blue(blueIn),
      delay(delayIn) {
    const float s = size;
    const double d = delay;
    SBillboardParam cp = Param(position, s / 2, 40, 0xFFFFFFFF);
    cp.anchor = D3DXVECTOR2(0, 1);
    carrier = MakeCarrier(cp, 1.0);
    carrier->time = -d;
    StrikeStrips(position + D3DXVECTOR3(0, 40, 0), position, s / 2, blue != 0, -d);
    if (CBillboard* glow = SpawnSpreadBillboardSqrt(u"circle_11", position, 0.7, s * 6.5f,
                                                    blue ? 0x806464C8 : 0x50C8C88C, 5))
        glow->time = -d;
    if (CThunderBall* ball = CThunderBall::Create(&position, s * 4, s * 0.35f, blue != 0, 1.0))
        ball->time = -d;
    if (d > 0) {
        const double D = d + 1.0;
        const D3DXVECTOR3 up(0, 1, 0);
        SBillboardParam gp = Param(position, 2 * s, 2 * s, blue ? 0xFF6464C8 : 0xFFC86432);
        if (CBillboard* warning = Add(new CPrimitive(&gp, 5, false, &up, 0, D), u"ball_02"))
            Fade(warning, d / D, (D - 0.5) / D);
    }
    PlayEffectSE(u"ef153", 100, d);
    PlayEffectSE(u"ef931", 100, d);
}

CThunderVolt::~CThunderVolt() {
    delete carrier;
    carrier = nullptr;
}

bool CThunderVolt::Update(double dt) {
    if (carrier == nullptr)
        return false;
    carrier->time += dt;
    if (carrier->time < 0)
        return true;
    return carrier->Update(dt);
}

void CThunderVolt::CollectRects(std::vector<EffectRect>* rects) {
    if (carrier != nullptr && carrier->time >= 0)
        AppendCarrierRectStretched(carrier, rects, true);
}

} // namespace efEffect

namespace {

// Rows: position, the kind 1 to 3 (small, medium, large storm). The entry plays the sounds.
CEffect* ThunderOp(CatalogCall& c) {
    static constexpr float kScales[3][2] = {{0.65f, 0.65f}, {0.9f, 0.95f}, {1.25f, 1.35f}};
    const D3DXVECTOR3 position = c.Point();
    c.Float(0);
    const int32_t kind = c.Int(1);
    const float* scales = kScales[kind >= 1 && kind <= 3 ? kind - 1 : 0];
    new efEffect::CThunder(&position, scales[0], scales[1], 40);
    return nullptr;
}

// Rows: position, size, delay, start time, blue flag.
CEffect* ThunderVoltOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    double delay = c.Double(0);
    if (!std::isfinite(delay))
        delay = 0;
    const double start = c.Double(c.request.startTime);
    return new efEffect::CThunderVolt(&position, (uint8_t)c.Int(0), delay, start, size);
}

// Rows: position, scale.
CEffect* ThunderBallOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildThunderBall(&position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kThunderStrikesRows[] = {
    {CatalogOp::CThunder, &ThunderOp},
    {CatalogOp::CThunderVolt, &ThunderVoltOp},
    {CatalogOp::SpawnEffect489, &ThunderBallOp},
};

} // namespace

std::span<const CatalogOpRow> ThunderStrikeOps() {
    return kThunderStrikesRows;
}
