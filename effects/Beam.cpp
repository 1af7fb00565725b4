// Beam trails: the point list, its ageing and the fading strip with its head billboards.
#include "effects/Beam.h"

#include "effects/Billboard.h"
#include "effects/Lightning.h"
#include "effects/RenderStateGuard.h"

#include <algorithm>
#include <cstring>

CEffectBeam::CEffectBeam(D3DCOLOR colorIn, bool fadeAlphaIn, double pointLifeIn, float widthIn,
                         float scrollRateIn)
    : CEffect(5, kEffectGroupNormal, 1, 0.0, 1), color(colorIn), width(widthIn), pointLife(pointLifeIn),
      scrollRate(scrollRateIn), fadeAlpha(fadeAlphaIn) {}

CEffectBeam::~CEffectBeam() {
    for (CBillboard* billboard : primitives)
        delete billboard;
    primitives.clear();
    texture.reset();
}

float CEffectBeam::LengthAt(int i) const {
    const D3DXVECTOR3 d = points[i] - points[i - 1];
    return D3DXVec3Length(&d) * (uRight - uLeft) / (width * 2) + lengths[i - 1];
}

void CEffectBeam::AddPoint(const D3DXVECTOR3* point) {
    if (lastIndex == kBeamMaxPoints - 1) {
        std::memmove(ages, ages + 1, sizeof ages[0] * (kBeamMaxPoints - 1));
        std::memmove(points, points + 1, sizeof points[0] * (kBeamMaxPoints - 1));
        std::memmove(lengths, lengths + 1, sizeof lengths[0] * (kBeamMaxPoints - 1));
    } else {
        ++lastIndex;
        if (lastIndex == 0) {
            // The tail starts fully aged, so the trail tapers (or fades) to nothing there.
            ages[0] = pointLife;
            points[0] = *point;
            lengths[0] = 0;
            expired = false;
            return;
        }
    }
    ages[lastIndex] = 0;
    points[lastIndex] = *point;
    lengths[lastIndex] = LengthAt(lastIndex);
}

void CEffectBeam::SetLastPoint(const D3DXVECTOR3* point) {
    if (lastIndex < 0)
        return;
    points[lastIndex] = *point;
    if (lastIndex > 0)
        lengths[lastIndex] = LengthAt(lastIndex);
}

bool CEffectBeam::Update(double dt) {
    if (lastIndex >= 0) {
        int aged = 0;
        for (int i = 0; i <= lastIndex; ++i) {
            if (ages[i] < pointLife) {
                ages[i] += dt;
                lengths[i] += scrollRate * (float)dt;
            } else {
                ++aged;
            }
        }
        expired = aged == lastIndex + 1;
    }
    bool any = false;
    for (CBillboard*& billboard : primitives) {
        if (billboard == nullptr)
            continue;
        billboard->time = time;
        if (!billboard->Update(dt)) {
            delete billboard;
            billboard = nullptr;
        } else {
            any = true;
        }
    }
    if (!any)
        primitives.clear();
    return !(expired && primitives.empty());
}

bool CEffectBeam::Draw() {
    const int count = lastIndex + 1;
    if (count < 1 || EffectDevice() == nullptr)
        return true;
    CRenderStateGuard depth(D3DRS_ZENABLE, depthTest ? TRUE : FALSE);
    if (count >= 2) {
        SetStripTexture(texture);
        SStripPoint* projected = StripPointArray();
        SScreenVertex* pairs = StripPairArray();
        const float k = ProjectStripPoints(points, count, width, projected);
        const double t = time, d = pointLife;
        int runStart = 0;
        for (int i = 0; i < count; ++i) {
            const SStripPoint& p = projected[i];
            if (p.behind) {
                DrawStripRun(pairs + runStart * 2, i - runStart);
                runStart = i + 1;
                continue;
            }
            const double a = ages[i];
            D3DCOLOR c = color;
            float s = p.rhw * k;
            if (fadeAlpha) {
                double f = d > t ? (t - a) / d : a < d ? 1.0 - a / d : 0.0;
                if (!(f >= 0))
                    f = 0;
                const double alpha = (double)(color >> 24) * std::min(1.0, 2.0 * f);
                c = (color & 0x00FFFFFFu) | (D3DCOLOR)alpha << 24;
            } else {
                s *= (float)std::max(0.0, 1.0 - a / d);
            }
            float dx, dy;
            StripDirection(projected, i, count - 1, &dx, &dy);
            WriteStripPair(pairs + i * 2, p, dx, dy, s, c, uLeft, uRight, lengths[i]);
        }
        DrawStripRun(pairs + runStart * 2, count - runStart);
    }
    for (CBillboard* billboard : primitives) {
        if (billboard == nullptr)
            continue;
        billboard->current.position = points[lastIndex];
        billboard->DrawSingle();
        const D3DXVECTOR2 size = billboard->current.size;
        CTextureStageStateGuard brighten(0, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
        billboard->current.size = size * 0.75f;
        billboard->DrawSingle();
        billboard->current.size = size;
    }
    return true;
}
