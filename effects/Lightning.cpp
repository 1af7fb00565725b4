// Lightning strips: path generation, the screen-space strip, fading and travelling bolts, the bolt emitter.
#include "effects/Lightning.h"

#include "effects/EffectRandom.h"
#include "effects/EffectResources.h"
#include "effects/EffectView.h"
#include "effects/RenderStateGuard.h"
#include "effects/VertexMgr.h"
#include "qlib/HResult.h"
#include "qlib/Xorshift.h"
#include "qlib/log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kStripCapacity = 129; // the longest strip: a beam's trail

// Shared by every strip and beam: drawing is window-thread only and not re-entrant.
SStripPoint g_projected[kStripCapacity];
SScreenVertex g_pairs[kStripCapacity * 2];

float LightningUnit() {
    return quillon::fx_random_real(kFxUnitFloat);
}

D3DXVECTOR3 LightningRandomDirection() {
    D3DXVECTOR3 d;
    const float e = kEffectTwoPi * LightningUnit();
    DirectionFromAngles(&d, e, kEffectTwoPi * LightningUnit());
    return d;
}

// A double truncated toward zero into int32, limited to the range; not finite gives 0.
int32_t TruncInt(double x) {
    if (!std::isfinite(x))
        return 0;
    return (int32_t)std::clamp(std::trunc(x), -2147483648.0, 2147483647.0);
}

} // namespace

int64_t EffectTickCount(double time, double dt, double interval) {
    if (interval == 0 || !std::isfinite(interval))
        return 0;
    auto ticks = [&](double t) -> int64_t {
        const double q = std::trunc(t / interval);
        if (!std::isfinite(q))
            return 0;
        return (int64_t)std::clamp(q, -9.0e18, 9.0e18);
    };
    return ticks(time) - ticks(time - dt);
}

// ---- The shared strip ----

void SetStripTexture(const TextureRef& texture) {
    IDirect3DDevice9Ex* device = EffectDevice();
    const HRESULT hr = device->SetTexture(0, texture ? texture->texture() : nullptr);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
    device->SetFVF(kScreenBillboardFVF);
}

float ProjectStripPoints(const D3DXVECTOR3* points, int count, float width, SStripPoint* out) {
    const CEffectView* view = CEffectView::Get();
    D3DXVECTOR4 p[kStripCapacity];
    count = std::min(count, kStripCapacity);
    D3DXVec3TransformArray(p, sizeof(D3DXVECTOR4), points, sizeof(D3DXVECTOR3), &view->viewProjection,
                           (UINT)count);
    for (int i = 0; i < count; ++i) {
        const float rhw = 1.0f / p[i].w;
        out[i] = {(rhw * p[i].x + view->offsetX) * view->halfWidth,
                  (view->offsetY - rhw * p[i].y) * view->halfHeight, p[i].z * rhw, rhw, p[i].z < 0};
    }
    return view->projectionScale * width;
}

D3DCOLOR StripFogWord(float rhw) {
    const CEffectView* view = CEffectView::Get();
    return view->fog.enabled ? CEffectView::FogFactor(view->fog, 1.0f / rhw, 0) : 0;
}

void WriteStripPair(SScreenVertex* pair, const SStripPoint& p, float dx, float dy, float halfWidth,
                    D3DCOLOR color, float uLeft, float uRight, float v) {
    const D3DCOLOR fog = StripFogWord(p.rhw);
    pair[0] = {p.x - dy * halfWidth, p.y + dx * halfWidth, p.z, p.rhw, color, fog, uLeft, v};
    pair[1] = {p.x + dy * halfWidth, p.y - dx * halfWidth, p.z, p.rhw, color, fog, uRight, v};
}

void StripDirection(const SStripPoint* points, int i, int last, float* dx, float* dy) {
    const SStripPoint& next = points[std::min(i + 1, last)];
    const SStripPoint& previous = points[std::max(i - 1, 0)];
    D3DXVECTOR3 d(next.x - previous.x, next.y - previous.y, next.z - previous.z);
    D3DXVec3Normalize(&d, &d);
    *dx = d.x;
    *dy = d.y;
}

void DrawStripRun(const SScreenVertex* pairs, int points) {
    if (points < 2)
        return;
    EffectDevice()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, (UINT)(2 * points - 2), pairs,
                                    sizeof(SScreenVertex));
}

// ---- CEffectThunder ----

CEffectThunder::CEffectThunder(const D3DXVECTOR3* fromIn, const D3DXVECTOR3* viaIn, const D3DXVECTOR3* toIn,
                               float widthIn, float amplitudeIn, float intervalIn)
    : CEffect(5, kEffectGroupNormal, 1, 0.0, 1), from(*fromIn), via(*viaIn), to(*toIn), width(widthIn),
      amplitude(amplitudeIn), interval(intervalIn) {}

bool CEffectThunder::Generate() {
    segments = std::clamp(segments, 1, kThunderMaxSegments);
    const int n = segments;
    if (builtCount != n) {
        const D3DXVECTOR3 across = (to - from) * 0.25f;
        for (int i = 0; i <= n; ++i) {
            const float f = (float)i / (float)n;
            float t;
            D3DXVECTOR3 p0, q, p1;
            if (f < 0.5f) {
                t = 2 * f;
                p0 = from;
                q = via - across;
                p1 = via;
            } else {
                t = 2 * f - 1;
                p0 = via;
                q = via + across;
                p1 = to;
            }
            base[i] = p0 + (q - p0) * (2 * t) + (p1 - q - (q - p0)) * (t * t);
        }
        builtCount = n;
    }
    for (int i = 1; i < n; ++i) {
        const D3DXVECTOR3 d = LightningRandomDirection();
        const float r = LightningUnit() * amplitude;
        bolt[i] = base[i] + d * r;
    }
    bolt[0] = from;
    bolt[n] = to;
    const float r = LightningUnit();
    vStart += r;
    vNext += r;
    return true;
}

bool CEffectThunder::IntervalTicked(double dt) const {
    return interval != 0 && EffectTickCount(time, dt, interval) != 0;
}

bool CEffectThunder::Update(double dt) {
    if (IntervalTicked(dt))
        Generate();
    return true;
}

bool CEffectThunder::Draw() {
    const int n = segments;
    if (builtCount != n || n < 1)
        return false;
    const int first = std::max(0, std::min(firstVisible, lastVisible));
    if (first > std::min(n, lastVisible)) {
        lastVisible = first;
        return true;
    }
    const int last = std::min(lastVisible, n);
    firstVisible = first;
    lastVisible = last;
    if (first == last)
        return true;
    if (EffectDevice() == nullptr)
        return true;
    SetStripTexture(texture);
    CRenderStateGuard depth(D3DRS_ZENABLE, depthTest ? TRUE : FALSE);
    const float k = ProjectStripPoints(bolt, n + 1, width, g_projected);
    float v = vStart;
    const float dv = vNext - vStart;
    int runStart = first;
    for (int i = first; i <= last; ++i) {
        const SStripPoint& p = g_projected[i];
        if (p.behind) {
            DrawStripRun(g_pairs + runStart * 2, i - runStart);
            runStart = i + 1;
            continue;
        }
        SScreenVertex* pair = g_pairs + i * 2;
        if (!endCaps || (i != first && i != last)) {
            float dx, dy;
            StripDirection(g_projected, i, n, &dx, &dy);
            WriteStripPair(pair, p, dx, dy, p.rhw * k, color, uLeft, uRight, v);
        } else {
            const D3DCOLOR fog = StripFogWord(p.rhw);
            const float u = (uLeft + uRight) / 2;
            pair[0] = {p.x, p.y, p.z, p.rhw, endColor, fog, u, v};
            pair[1] = pair[0];
        }
        v += dv;
    }
    DrawStripRun(g_pairs + runStart * 2, last + 1 - runStart);
    return true;
}

// ---- CLightningVolt and CLightningRun ----

namespace {

// Amplitude and segment count from the path length when they are not given; a width of 0 or a length that
// is not finite gives one segment and no displacement.
void SizeBolt(CEffectThunder* bolt, float width, float amplitude, int segments) {
    const D3DXVECTOR3 first = bolt->from - bolt->via, second = bolt->to - bolt->via;
    const float length = D3DXVec3Length(&first) + D3DXVec3Length(&second);
    const bool usable = width != 0 && std::isfinite(length);
    if (amplitude != 0) {
        bolt->amplitude = amplitude;
    } else {
        const float derived = length * width / 10.0f;
        bolt->amplitude = usable && std::isfinite(derived) ? derived : 0.0f;
    }
    if (segments != 0) {
        bolt->segments = segments;
    } else {
        const double derived = (double)(length / width / 5.0f);
        bolt->segments = usable && std::isfinite(derived) ? TruncInt(derived) : 1;
    }
    bolt->lastVisible = bolt->segments;
    bolt->Generate();
}

} // namespace

CLightningVolt::CLightningVolt(const D3DXVECTOR3* fromIn, const D3DXVECTOR3* viaIn, const D3DXVECTOR3* toIn,
                               float widthIn, float amplitudeIn, int segmentsIn, double lifetimeIn)
    : CEffectThunder(fromIn, viaIn, toIn, widthIn, 0.0f, 0.03f), lifetime(lifetimeIn) {
    SizeBolt(this, widthIn, amplitudeIn, segmentsIn);
}

bool CLightningVolt::Update(double dt) {
    if (IntervalTicked(dt))
        Generate();
    if (lifetime < time)
        return false;
    if (!texture && !textureTried) {
        textureTried = true;
        LoadEffectTexture(&texture, layer == 6 ? u"thunder_10" : u"thunder_00");
    }
    const double p = lifetime > 0 ? time / lifetime : 1.0;
    const D3DCOLOR alpha = (D3DCOLOR)(TruncInt((1.0 - p) * 255.0) & 0xFF) << 24;
    color = (color & 0x00FFFFFFu) | alpha;
    endColor = (endColor & 0x00FFFFFFu) | alpha;
    if (p > 0.8)
        interval = 0;
    return true;
}

CLightningRun::CLightningRun(const D3DXVECTOR3* fromIn, const D3DXVECTOR3* viaIn, const D3DXVECTOR3* toIn,
                             float widthIn, float amplitudeIn, int segmentsIn, float trailIn,
                             double lifetimeIn)
    : CEffectThunder(fromIn, viaIn, toIn, widthIn, 0.0f, 0.03f), lifetime(lifetimeIn), trail(trailIn) {
    SizeBolt(this, widthIn, amplitudeIn, segmentsIn);
}

CLightningRun* CLightningRun::Create(const WCHAR* textureName, const D3DXVECTOR3* from,
                                     const D3DXVECTOR3* via, const D3DXVECTOR3* to, float width,
                                     float amplitude, int segments, float trail, double lifetime) {
    auto* run = new CLightningRun(from, via, to, width, amplitude, segments, trail, lifetime);
    LoadEffectTexture(&run->texture, textureName);
    run->endCaps = true;
    return run;
}

bool CLightningRun::Update(double dt) {
    if (lifetime < time)
        return false;
    const int n = segments;
    const double f = (lifetime > 0 ? time / lifetime : 1.0) * (trail + 1.0);
    firstVisible = std::max(std::min(TruncInt((f - trail) * n), n), 0);
    lastVisible = std::max(std::min(TruncInt(n * f), n), 0);
    if (IntervalTicked(dt))
        Generate();
    return true;
}

// ---- CThunderBall ----

CThunderBall::CThunderBall(const D3DXVECTOR3* centreIn, float sizeIn, float widthFactorIn, bool recolorIn,
                           double durationIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), centre(*centreIn),
      size(sizeIn), widthFactor(widthFactorIn), step(sizeIn / 18.0f), recolor(recolorIn) {}

CThunderBall* CThunderBall::Create(const D3DXVECTOR3* centre, float size, float widthFactor, bool recolor,
                                   double duration) {
    return new CThunderBall(centre, size, widthFactor, recolor, duration);
}

bool CThunderBall::Update(double dt) {
    // A size or duration that is not a finite positive number makes nothing and ends at once.
    if (!(std::isfinite(size) && size > 0 && std::isfinite(duration) && duration > 0))
        return false;
    const double limit = std::min(duration * 35.0, 4294967295.0);
    const int64_t n = EffectTickCount(time, dt, 0.015);
    if (n > 0 && !texturesLooked) {
        texturesLooked = true;
        // A recoloured bolt keeps its own default picture: the one of its layer 5.
        LoadEffectTexture(&boltTexture, recolor ? u"thunder_00" : u"thunder_04");
        LoadEffectTexture(&sparkTexture, u"ball_02");
    }
    for (int64_t k = 0; k < n; ++k) {
        const float w = (0.6f + 0.4f * LightningUnit()) * step * widthFactor;
        const float amplitudeHere = (1.8f + 0.4f * LightningUnit()) * step;
        quillon::Xorshift::global_engine_t engine;
        const int segmentsHere = 5 + quillon::Xorshift::uniform_int({0, 2147483647}, engine) % 4;
        const double q = std::max(0.0, ((double)k * 0.03 + (time - dt)) / (duration * 0.5));
        const float r = (float)std::sqrt(std::sqrt(q));
        const D3DXVECTOR3 end = centre + LightningRandomDirection() * (size * step * r);
        const D3DXVECTOR3 middle = (centre + end) * 0.5f;
        auto* bolt = new CLightningVolt(&centre, &middle, &end, w, amplitudeHere, segmentsHere, 0.7);
        bolt->endCaps = true;
        bolt->depthTest = false;
        bolt->texture = boltTexture;
        bolt->textureTried = true;
        for (int spark = 0; sparks != 0 && spark < 2; ++spark) {
            const double life = 0.5 + 0.3 * EffectRandom();
            const float half = (0.8f + 1.6f * LightningUnit()) * step;
            const SBillboardParam param(0.0f, centre, D3DXVECTOR2(half, half),
                                        recolor ? 0xFF6464C8 : 0xFFC86432, D3DXVECTOR4(0, 0, 1, 1));
            auto* billboard = new CBillboard(life, &param, 5);
            if (CVertexMgr::AddPrimitive(billboard) == nullptr) {
                delete billboard;
                continue;
            }
            billboard->texture = sparkTexture;
            billboard->depthTest = 0;
            const D3DXVECTOR3 direction = LightningRandomDirection();
            billboard->positionTrack.func = &TrackLerpVec3;
            billboard->positionTrack.ease.curve = &EaseSqrt;
            billboard->positionTrack.a = centre + direction * ((1.0f + 16.0f * LightningUnit()) * step);
            billboard->alphaTrack.func = &TrackFadeEnvelope;
            billboard->alphaTrack.ease.curve = &EaseFlicker;
            billboard->alphaTrack.a = 0.0f;
            billboard->alphaTrack.b = 1.0f;
        }
        if (++spawnCount >= (uint32_t)limit)
            return false;
    }
    return true;
}

SStripPoint* StripPointArray() {
    return g_projected;
}
SScreenVertex* StripPairArray() {
    return g_pairs;
}
