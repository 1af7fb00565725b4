// The billboard kinds: afterimages, sprite sheets, world-space primitives and triangles.
#include "app/D3DApplication.h"
#include "effects/Billboard.h"
#include "effects/EffectView.h"
#include "effects/RenderStateGuard.h"
#include "effects/VertexMgr.h"

#include <algorithm>
#include <cmath>

// ---- Afterimages ----

CBBAfter::CBBAfter(double durationIn, const SBillboardParam* param, int layerIn)
    : CBillboard(durationIn, param, layerIn), afterimageDuration(durationIn) {}

bool CBBAfter::Update(double dt) {
    if (!CBillboard::Update(dt))
        return false;
    if (afterimageInterval != 0 &&
        std::trunc((time - dt) / afterimageInterval) != std::trunc(time / afterimageInterval))
        return SpawnAfterimage();
    return true;
}

bool CBBAfter::SpawnAfterimage() {
    const double saved = duration;
    duration = afterimageDuration;
    CBillboard* copy = new CBillboard(static_cast<const CBillboard&>(*this));
    duration = saved;
    copy->flags &= ~(BILLBOARD_IN_MANAGER | BILLBOARD_KEEP);
    copy->runOnBits = 0;
    copy->time = 0;
    copy->current.position = current.position;
    copy->positionTrack = STrack<D3DXVECTOR3>{};
    if (CVertexMgr::AddPrimitive(copy) == nullptr)
        delete copy;
    return true;
}

// ---- Sprite sheets ----

int32_t SSpriteSheet::FrameAt(double f) const {
    const int32_t count = frameCount;
    if (count <= 0)
        return 0;
    if (f <= 1.0) {
        const double k = std::trunc(f * (count + 1));
        return k <= 0 ? 0 : (int32_t)std::min<double>(k, count - 1);
    }
    switch (mode) {
    case 1: {
        if (!std::isfinite(f))
            return 0;
        const double k = std::trunc((f - std::floor(f)) * (count - 0.5));
        return k >= count || k < 0 ? 0 : (int32_t)k;
    }
    case 2:
        return count - 1;
    default:
        return 0;
    }
}

void SSpriteSheet::PlaceCell(int32_t frame, D3DXVECTOR4* rect) const {
    const int64_t index = (int64_t)frame + firstFrame;
    const int64_t cols = columns ? (int64_t)columns : 1;
    const float column = (float)(index % cols), row = (float)(index / cols);
    const float cu0 = column * cellWidth, cv0 = row * cellHeight;
    const float cu1 = cu0 + cellWidth, cv1 = cv0 + cellHeight;
    const D3DXVECTOR4 r = *rect;
    rect->x = r.x + (r.z - r.x) * cu0;
    rect->z = r.x + (r.z - r.x) * cu1;
    rect->y = r.y + (r.w - r.y) * cv0;
    rect->w = r.y + (r.w - r.y) * cv1;
}

namespace {

// The sheet cell of the billboard's time, placed inside the rectangle the tracks left.
void PlaceSheetCell(CBillboard& billboard, const SSpriteSheet& sheet) {
    const double x = billboard.time / sheet.period;
    const double f = sheet.ease ? sheet.ease(x) : x;
    sheet.PlaceCell(sheet.FrameAt(f), &billboard.current.uv);
}

} // namespace

bool CBBSprite::Update(double dt) {
    current.uv = initial.uv;
    if (!CBillboard::Update(dt))
        return false;
    PlaceSheetCell(*this, sheet);
    return true;
}

bool CPRSprite::Update(double dt) {
    current.uv = initial.uv;
    if (!CPrimitive::Update(dt))
        return false;
    PlaceSheetCell(*this, sheet);
    return true;
}

// ---- World-space primitives ----

namespace {

// Turns the local y axis onto `axis`.
D3DXMATRIX TurnYOnto(const D3DXVECTOR3& axis) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    const float length = D3DXVec3Length(&axis);
    if (length == 0)
        return m;
    const D3DXVECTOR3 y(0, 1, 0);
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &y, &axis);
    const float cosine = std::clamp(axis.y / length, -1.0f, 1.0f);
    if (D3DXVec3Length(&cross) < 1e-6f * length) {
        // Parallel: nothing to turn, or a half turn about x for the opposite direction.
        if (cosine < 0)
            D3DXMatrixRotationX(&m, kEffectPi);
        return m;
    }
    D3DXMatrixRotationAxis(&m, &cross, std::acos(cosine));
    return m;
}

// D3DXMatrixRotationAxis about the axis (+0, 1, +0), which it normalises to itself, for a finite angle: with
// t = 1 - c never below +0, every product of t by a zero is +0, so each entry is the general formula's sum
// with those terms written as the zeros they are, and the matrix is the general one bit for bit.
// Written entry by entry rather than through the sixteen-value constructor, which is not inlined.
D3DXMATRIX TurnAboutUp(float angle) {
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    D3DXMATRIX m;
    m._11 = 0.0f + c, m._12 = 0.0f + s * 0.0f, m._13 = 0.0f - s, m._14 = 0;
    m._21 = 0.0f - s * 0.0f, m._22 = t + c, m._23 = 0.0f + s * 0.0f, m._24 = 0;
    m._31 = 0.0f + s, m._32 = 0.0f - s * 0.0f, m._33 = 0.0f + c, m._34 = 0;
    m._41 = 0, m._42 = 0, m._43 = 0, m._44 = 1;
    return m;
}

bool IsUp(const D3DXVECTOR3& axis) {
    return axis.x == 0 && !std::signbit(axis.x) && axis.y == 1 && axis.z == 0 && !std::signbit(axis.z);
}

} // namespace

D3DXMATRIX PrimitiveOrientation(float rotation, bool axisFlag, const D3DXVECTOR3& axis) {
    D3DXMATRIX m;
    if (rotation == 0) {
        if (axisFlag)
            return TurnYOnto(axis);
        D3DXMatrixIdentity(&m);
        return m;
    }
    if (!axisFlag) {
        // Flat rings turn about the up axis: most primitives of a busy frame.
        if (IsUp(axis) && std::isfinite(rotation))
            return TurnAboutUp(rotation);
        D3DXMatrixRotationAxis(&m, &axis, rotation);
        return m;
    }
    D3DXMatrixRotationY(&m, rotation);
    return m * TurnYOnto(axis);
}

CPrimitive::CPrimitive(const SBillboardParam* param, int layerIn, bool axisFlagIn, const D3DXVECTOR3* axis,
                       uint32_t, double durationIn)
    : CBillboard(durationIn, param, layerIn), facingAxis(axis ? *axis : D3DXVECTOR3(0, 1, 0)),
      axisFlag(axisFlagIn ? 1 : 0) {}

D3DXMATRIX CPrimitive::Placement() const {
    D3DXMATRIX translation;
    D3DXMatrixTranslation(&translation, current.position.x, current.position.y, current.position.z);
    return Orientation() * translation;
}

D3DXMATRIX CPrimitive::Orientation() const {
    D3DXMATRIX orientation;
    if (faceCamera) {
        D3DXVECTOR3 axis;
        D3DXVec3Normalize(&axis, &facingAxis);
        D3DApplication* app = EffectApplication();
        D3DXVECTOR3 toEye = (app ? app->eye : D3DXVECTOR3(0, 0, 0)) - current.position;
        D3DXVec3Normalize(&toEye, &toEye);
        D3DXVECTOR3 u;
        const D3DXVECTOR3 fallbacks[3] = {toEye, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)};
        for (const D3DXVECTOR3& candidate : fallbacks) {
            u = candidate - axis * D3DXVec3Dot(&candidate, &axis);
            if (D3DXVec3Length(&u) >= 1e-6f)
                break;
        }
        D3DXVec3Normalize(&u, &u);
        D3DXVECTOR3 x;
        D3DXVec3Cross(&x, &axis, &u);
        orientation = D3DXMATRIX(x.x, x.y, x.z, 0, axis.x, axis.y, axis.z, 0, u.x, u.y, u.z, 0, 0, 0, 0, 1);
    } else {
        orientation = PrimitiveOrientation(current.rotation, axisFlag != 0, facingAxis);
    }
    return orientation;
}

int CPrimitive::WriteVertices(void* buffer) {
    // The corners go through Placement() as D3DXVec3TransformCoord takes them, without the general product
    // and calls: each entry of orientation x translation and each coordinate is the same sum of the same
    // products in the same order (the translation's ones and zeros written out, a product by one being the
    // factor itself), so the vertices are bit for bit those of the matrix path, -0, infinities and NaN too.
    const D3DXMATRIX o = Orientation();
    const float tx = current.position.x, ty = current.position.y, tz = current.position.z;
    float m[4][4];
    for (int i = 0; i < 4; ++i) {
        m[i][0] = o.m[i][0] + o.m[i][1] * 0.0f + o.m[i][2] * 0.0f + o.m[i][3] * tx;
        m[i][1] = o.m[i][0] * 0.0f + o.m[i][1] + o.m[i][2] * 0.0f + o.m[i][3] * ty;
        m[i][2] = o.m[i][0] * 0.0f + o.m[i][1] * 0.0f + o.m[i][2] + o.m[i][3] * tz;
        m[i][3] = o.m[i][0] * 0.0f + o.m[i][1] * 0.0f + o.m[i][2] * 0.0f + o.m[i][3];
    }
    // The corners lie in their plane (z = 0): that column's products are the same for all four.
    const float flat[4] = {0.0f * m[2][0], 0.0f * m[2][1], 0.0f * m[2][2], 0.0f * m[2][3]};
    const float w = current.size.x, h = current.size.y, ax = current.anchor.x, ay = current.anchor.y;
    const D3DXVECTOR4 uv = TextureRect();
    const float corners[4][4] = {{-(1 + ax) * w, (1 + ay) * h, uv.x, uv.y},
                                 {(1 - ax) * w, (1 + ay) * h, uv.z, uv.y},
                                 {-(1 + ax) * w, -(1 - ay) * h, uv.x, uv.w},
                                 {(1 - ax) * w, -(1 - ay) * h, uv.z, uv.w}};
    const D3DCOLOR color = LayerColor(current.color);
    SWorldVertex* v = static_cast<SWorldVertex*>(buffer);
    for (int i = 0; i < 4; ++i) {
        const float cx = corners[i][0], cy = corners[i][1];
        float p[4];
        for (int j = 0; j < 4; ++j)
            p[j] = cx * m[0][j] + cy * m[1][j] + flat[j] + m[3][j];
        v[i] = {p[0] / p[3], p[1] / p[3], p[2] / p[3], color, 0, corners[i][2], corners[i][3]};
    }
    return 4;
}

// ---- Triangles ----

int CTriangle::WriteVertices(void* buffer) {
    const CEffectView* view = CEffectView::Get();
    const D3DXMATRIX orientation = PrimitiveOrientation(current.rotation, axisFlag != 0, axis);
    const D3DXVECTOR4 uv = TextureRect();
    const uint32_t alpha = current.color >> 24;
    SScreenVertex* v = static_cast<SScreenVertex*>(buffer);
    for (int i = 0; i < 3; ++i) {
        D3DXVECTOR3 placed;
        D3DXVec3TransformCoord(&placed, &points[i], &orientation);
        placed += current.position;
        D3DXVECTOR4 p;
        D3DXVec3Transform(&p, &placed, &view->viewProjection);
        if (p.z < 0)
            return 0;
        const D3DCOLOR own = colors[i];
        const D3DCOLOR color = LayerColor((own & 0x00FFFFFFu) | (((own >> 24) * alpha / 255) << 24));
        const D3DCOLOR specular = view->fog.enabled ? CEffectView::FogFactor(view->fog, p.w, 0) : 0;
        v[i] = {(p.x / p.w + view->offsetX) * view->halfWidth,
                (view->offsetY - p.y / p.w) * view->halfHeight,
                p.z / p.w,
                1.0f / p.w,
                color,
                specular,
                uv.x + uvOffsets[i].x,
                uv.y + uvOffsets[i].y};
    }
    v[3] = v[2];
    return 4;
}
