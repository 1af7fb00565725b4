// The ice needle row and volley, the shattering of their shards, the sparkle spawners, and the catalog rows
// that reach them.
#include "effects/catalog/IceNeedles.h"

#include "app/D3DTexture.h"
#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/FireBurstAndAuras.h"
#include "qlib/Xorshift.h"

#include <cmath>
#include <string>

using namespace catalogkit;

float EaseSqrtFifth(double x) {
    return x < 0.2 ? (float)std::sqrt(x / 0.2) : 1.0f;
}

float EaseSqrtTwoFifths(double x) {
    return x < 0.4 ? (float)std::sqrt(x / 0.4) : 1.0f;
}

float EasePulse10(double x) {
    return (float)std::fabs(std::sin(x * (double)(kEffectPi * 10)));
}

float EaseConstOne(double) {
    return 1.0f;
}

namespace {

// Advances every carrier by dt; a finished one is deleted and its entry cleared.
void StepCarriers(std::vector<CBillboard*>& carriers, double dt) {
    for (CBillboard*& carrier : carriers) {
        if (carrier == nullptr)
            continue;
        carrier->time += dt;
        if (!carrier->Update(dt)) {
            delete carrier;
            carrier = nullptr;
        }
    }
}

void DeleteCarriers(std::vector<CBillboard*>& carriers) {
    for (CBillboard*& carrier : carriers) {
        delete carrier;
        carrier = nullptr;
    }
    carriers.clear();
}

// The file part of a texture's path without its extension ("" without a texture or path).
std::u16string TextureStem(const TextureRef& texture) {
    if (!texture || texture->path() == nullptr)
        return std::u16string();
    std::u16string path(texture->path());
    const size_t slash = path.find_last_of(u"\\/");
    if (slash != std::u16string::npos)
        path.erase(0, slash + 1);
    const size_t dot = path.find_last_of(u'.');
    if (dot != std::u16string::npos)
        path.erase(dot);
    return path;
}

} // namespace

bool ShatterIceShard(CEffectModel* shard, uint32_t power) {
    if (shard == nullptr)
        return false;
    const std::u16string name = TextureStem(shard->texture);
    const D3DXVECTOR4& uv = shard->uv;
    const D3DXVECTOR3 scaling(uv.z - uv.x, uv.w - uv.y, 0), translation(uv.x, uv.y, 0);
    D3DXMATRIX textureTransform, world;
    D3DXMatrixTransformation(&textureTransform, nullptr, nullptr, &scaling, nullptr, nullptr, &translation);
    shard->BuildWorldMatrix(&world);
    shard->model.Shatter(name.c_str(), shard->layer, &world, &textureTransform, 13.0f, 1.0);
    if (power == 0)
        return false;
    const D3DXVECTOR3 C = shard->position;
    const float k = (float)power;
    for (int i = 0; i < 2; ++i) {
        const double e = 0.7 + 0.4 * R();
        const float size = 0.6f + 0.6f * R();
        const uint32_t alpha = Raw() % 100 + 80;
        const float q = (0.7f + 0.6f * R()) * k;
        const float yaw = R() * kEffectTwoPi;
        const float pitch = R() * kEffectTwoPi;
        D3DXVECTOR3 u;
        DirectionFromAngles(&u, pitch, yaw);
        const D3DXVECTOR3 end = C + q * D3DXVECTOR3(u.x, u.y + 1, u.z);
        if (CBBAfter* streak = SpawnPulseCrossStreak(&C, &end, alpha << 24 | 0x6464C8, size, e))
            streak->afterimageDuration = e / 3;
    }
    static constexpr float kLift[4] = {2, 2, 1, 1};
    for (float lift : kLift) {
        const float size = (0.1f - 0.06f * R()) * k;
        const double life = 0.4 + 0.1 * EffectRandom();
        const float rotation = R() * kEffectTwoPi;
        SBillboardParam p = Param(C, size, size, 0xC86464C8, rotation);
        CBillboard* glint = Add(new CBillboard(life, &p, 5), u"ice_01");
        if (glint == nullptr)
            continue;
        const float theta = R() * kEffectTwoPi;
        const float q = (0.7f + 0.6f * R()) * k;
        PositionTo(glint, C + q * D3DXVECTOR3(std::cos(theta), lift, std::sin(theta)), &EaseSqrt);
        Fade(glint, 0.1, 0.7);
        glint->depthTest = 0;
        glint->time = -0.15 * EffectRandom();
    }
    return false;
}

CBillboard* SpawnFlickerSpark(const D3DXVECTOR3* from, const D3DXVECTOR3* to, D3DCOLOR colour, float size,
                              double duration) {
    SBillboardParam p = Param(*from, size, size, WithAlpha(colour, 0));
    CBillboard* spark = Add(new CBillboard(duration, &p, 5), u"ball_02");
    if (spark == nullptr)
        return nullptr;
    PositionTo(spark, *to, &EaseSqrt);
    spark->alphaTrack.func = &TrackLerpFloat;
    spark->alphaTrack.ease.curve = &EaseFlicker;
    spark->alphaTrack.a = (float)(colour >> 24) / 255.0f;
    return spark;
}

CBBAfter* SpawnPulseCrossStreak(const D3DXVECTOR3* from, const D3DXVECTOR3* to, D3DCOLOR colour, float size,
                                double duration) {
    SBillboardParam p = Param(*from, size, size, WithAlpha(colour, 0));
    auto* streak = new CBBAfter(duration, &p, 5);
    streak->afterimageInterval = 0.1;
    streak->afterimageDuration = duration;
    if (Add(streak, u"cross_00") == nullptr)
        return nullptr;
    PositionTo(streak, *to, &EaseSqrt);
    streak->alphaTrack.func = &TrackLerpFloat;
    streak->alphaTrack.ease.curve = &EasePulse10;
    streak->alphaTrack.a = (float)(colour >> 24) / 255.0f;
    streak->depthTest = 0;
    return streak;
}

namespace efEffect {

CIceNeedle::CIceNeedle(const D3DXVECTOR3* positionIn, uint32_t count, uint8_t registerIt, double startTime,
                       float directionIn, float scaleIn)
    : CEffect(5, kEffectGroupNormal, 1, startTime, registerIt ? 5 : 0), position(*positionIn),
      direction(directionIn), scale(scaleIn), stepTotal(count > 1 ? count : 1) {
    PreloadTextures(resources, {u"ice_00", u"cross_00", u"wind_00"});
    const D3DXVECTOR3 raw(direction, 3, 0);
    D3DXVec3Normalize(&axis, &raw);
}

CIceNeedle::~CIceNeedle() {
    DeleteCarriers(carriers);
}

bool CIceNeedle::Update(double dtIn) {
    const double dt = (timeGroup & effectUpdateMask) != 0 ? dtIn : 0.0;
    StepCarriers(carriers, dt);
    if (steps < stepTotal) {
        int64_t n = Emissions(time, dt, stepInterval);
        if (steps == 0 && n < 1)
            n = 1;
        const float d = direction;
        const float T = (float)stepTotal;
        D3DXMATRIX lean;
        D3DXMatrixRotationZ(&lean, -0.3f * d);
        for (; n > 0 && steps < stepTotal; --n) {
            const uint32_t k = steps;
            const float m = scale * ((float)k + 1 + T) / (2 * T);
            const D3DXVECTOR3 Q(position.x + 1.5f * d * m * (float)k, position.y + 0.3f, position.z);
            const double age = time - (double)k * stepInterval;

            SBillboardParam cp = Param(d != 0 ? Q + D3DXVECTOR3(0.8f * d * m, 0, 0) : Q, m, 0, 0xFFFFFFFF);
            cp.anchor = D3DXVECTOR2(0, 1);
            CBillboard* carrier = MakeCarrier(cp, shardLife);
            SizeTo(carrier, (d == 0 ? 1.5f : 2.1f) * m, 3.45f * m, &EaseSqrtFifth);
            carrier->time = age;
            carriers.push_back(carrier);

            static constexpr float kAxisX[5] = {0, -1, 1, -2, 2};
            static constexpr float kHeight[5] = {6.9f, 4.5f, 4.5f, 3, 3};
            for (int i = 0; i < 5; ++i) {
                SModelParam mp;
                mp.position = Q;
                mp.scale = D3DXVECTOR3(m, 0, m);
                mp.topColor = mp.bottomColor = 0x006464C8;
                mp.uv = D3DXVECTOR4(0, 0, 2, 3);
                auto* shard = new CEffectModel(shardLife, &mp, 5);
                shard->time = age;
                if (!shard->model.CreateSphere(3 + (Raw() & 1), 2, 0, kEffectPi)) {
                    delete shard;
                    continue;
                }
                TextureByName(&shard->texture, u"ice_00");
                shard->model.SetAlphaGradient(255, -240, &EaseLinear);
                const uint32_t power = TruncToCount(2.0 * m, UINT32_MAX);
                shard->finish = [power](CEffectModel* self) { return ShatterIceShard(self, power); };
                shard->alphaTrack.func = &TrackLerpFloat;
                shard->alphaTrack.ease.curve = &EaseConstOne;
                shard->alphaTrack.a = 1.0f;
                shard->rectTrack.func = &TrackLerpRect;
                shard->rectTrack.ease.curve = &EaseLinear;
                const float u0 = 0.1f * R();
                shard->rectTrack.a = D3DXVECTOR4(u0, 0.1f + 0.2f * R(), 2, 3);
                D3DXVECTOR3 shardAxis(axis.x * kAxisX[i], axis.y, axis.z);
                if (i == 0)
                    shardAxis.x = 0;
                D3DXVec3TransformNormal(&shard->rotationAxis, &shardAxis, &lean);
                shard->tiltToAxis = true;
                shard->scaleTrack.func = &TrackLerpVec3;
                shard->scaleTrack.ease.curve = &EaseSqrtFifth;
                shard->scaleTrack.a = D3DXVECTOR3(m, kHeight[i] * m, m);
            }
            for (D3DCOLOR glowColour : {0xA0643296u, 0xA06464C8u}) {
                SBillboardParam gp = Param(Q, 1.4f * m, 1.4f * m, glowColour);
                if (CBillboard* glow = Add(new CBillboard(shardLife, &gp, 5), u"ball_02")) {
                    Fade(glow, 0.1, 0.9);
                    glow->depthTest = 0;
                }
            }
            const float g = m * 2.8f * (0.8f + 0.4f * R());
            SpawnWindSwirl(&Q, 0xB4FFFFFF, shardLife, 0.4f * g, g, 2);
            SpawnWindSwirl(&Q, 0xB4FFFFFF, shardLife, 0.2f * g, 0.7f * g, 2);
            PlayEffectSE(u"ef051", 100, 0);
            ++steps;
        }
    }
    if (time >= shardLife)
        PlayEffectSE(u"ef095", 100, 0);
    return time < (double)(stepTotal - 1) * stepInterval + shardLife;
}

void CIceNeedle::CollectRects(std::vector<EffectRect>* rects) {
    for (const CBillboard* carrier : carriers)
        AppendCarrierRect(carrier, rects, false);
}

CIceSpecial::CIceSpecial(const D3DXVECTOR3& columnIn, float heightIn, float widthIn, double startTime)
    : CEffect(5, kEffectGroupNormal, 1, startTime, 0), column(columnIn), height(heightIn), width(widthIn) {}

CIceSpecial::~CIceSpecial() {
    DeleteCarriers(carriers);
}

bool CIceSpecial::Update(double dtIn) {
    const double dt = (timeGroup & effectUpdateMask) != 0 ? dtIn : 0.0;
    StepCarriers(carriers, dt);
    if (carriers.empty()) {
        SBillboardParam p = Param(column + D3DXVECTOR3(0, 0.3f, 0), 1.5f * width, 0, 0xFFFFFFFF);
        p.anchor = D3DXVECTOR2(0, -1);
        CBillboard* carrier = MakeCarrier(p, life);
        SizeTo(carrier, 3 * width, height / 2, &EaseSqrtTwoFifths);
        carriers.push_back(carrier);
    }
    return time < life;
}

void CIceSpecial::CollectRects(std::vector<EffectRect>* rects) {
    for (const CBillboard* carrier : carriers)
        AppendCarrierRect(carrier, rects, false);
}

} // namespace efEffect

efEffect::CIceNeedle* BuildIceNeedle(const SEffectRequest& q) {
    const float n = q.ValueFloat();
    const uint32_t count = TruncToCount(std::fabs((double)n), INT32_MAX);
    const float direction = TruncToInt(n) < 0 ? -q.direction.x : q.direction.x;
    return new efEffect::CIceNeedle(&q.position, count, 0, q.startTime, direction, q.scale.x);
}

efEffect::CIceSpecial* BuildIceSpecial(const SEffectRequest& q) {
    const float c = 1.5f * q.scale.x, c2 = 1.5f * c, reach = 20 * c;
    const D3DXVECTOR3& P = q.position;
    for (int i = 0; i < 6; ++i) {
        const float y = P.y + reach * (float)(5 - i) / 5;
        const struct {
            float x, direction, scale;
        } rows[3] = {{P.x + c2, 1, c}, {P.x - c2, -1, c}, {P.x, 0, c2}};
        for (const auto& row : rows) {
            const D3DXVECTOR3 at(row.x, y, P.z);
            auto* needle = new efEffect::CIceNeedle(&at, 1, 1, q.startTime, row.direction, row.scale);
            needle->time = -0.04 * i;
        }
    }
    const float H = reach + 15 * c;
    return new efEffect::CIceSpecial(D3DXVECTOR3(P.x, P.y + H, P.z), H, c2, q.startTime);
}

namespace {

// Rows: the request.
CEffect* IceNeedleOp(CatalogCall& c) {
    return BuildIceNeedle(c.Request());
}

CEffect* IceSpecialOp(CatalogCall& c) {
    return BuildIceSpecial(c.Request());
}

const CatalogOpRow kIceNeedlesRows[] = {
    {CatalogOp::SpawnEffect99, &IceNeedleOp},
    {CatalogOp::SpawnEffect149, &IceSpecialOp},
};

} // namespace

std::span<const CatalogOpRow> IceNeedleOps() {
    return kIceNeedlesRows;
}
