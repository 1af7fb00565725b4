#include "graphics/field/ShadowBody.h"

#include <algorithm>
#include <cmath>

namespace field_shadow {

namespace {

float Side(const D3DXPLANE& p, const D3DXVECTOR3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

void AddUnique(std::vector<D3DXVECTOR3>& points, const D3DXVECTOR3& v) {
    for (const D3DXVECTOR3& p : points)
        if (SamePoint(p, v))
            return;
    points.push_back(v);
}

// Orders the points of a planar convex cut around their centre, so they form the closing face.
Polygon CloseCut(std::vector<D3DXVECTOR3> points, const D3DXPLANE& plane) {
    if (points.size() < 3)
        return {};
    D3DXVECTOR3 centre(0, 0, 0);
    for (const D3DXVECTOR3& p : points)
        centre += p;
    centre /= (float)points.size();
    const D3DXVECTOR3 n(plane.a, plane.b, plane.c);
    D3DXVECTOR3 u = points[0] - centre, w;
    D3DXVec3Normalize(&u, &u);
    D3DXVec3Cross(&w, &n, &u);
    std::sort(points.begin(), points.end(), [&](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        const D3DXVECTOR3 da = a - centre, db = b - centre;
        return std::atan2(D3DXVec3Dot(&da, &w), D3DXVec3Dot(&da, &u)) <
               std::atan2(D3DXVec3Dot(&db, &w), D3DXVec3Dot(&db, &u));
    });
    return points;
}

} // namespace

bool SamePoint(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float* x = a;
    const float* y = b;
    for (int i = 0; i < 3; ++i) {
        const float tolerance = std::max(0.001f, 0.001f * std::max(std::fabs(x[i]), std::fabs(y[i])));
        if (!(std::fabs(x[i] - y[i]) <= tolerance))
            return false;
    }
    return true;
}

Body FrustumBody(const D3DXMATRIX& viewProjection) {
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &viewProjection))
        return {};
    D3DXVECTOR3 c[8];
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 ndc(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : 0.0f);
        D3DXVec3TransformCoord(&c[i], &ndc, &inverse);
    }
    // Corner i has x from bit 0, y from bit 1, z from bit 2.
    return {{c[0], c[1], c[3], c[2]}, {c[4], c[6], c[7], c[5]}, {c[0], c[2], c[6], c[4]},
            {c[1], c[5], c[7], c[3]}, {c[0], c[4], c[5], c[1]}, {c[2], c[3], c[7], c[6]}};
}

void ClipBodyByPlane(Body& body, const D3DXPLANE& plane) {
    Body kept;
    std::vector<D3DXVECTOR3> cut;
    for (const Polygon& poly : body) {
        Polygon out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const D3DXVECTOR3& a = poly[i];
            const D3DXVECTOR3& b = poly[(i + 1) % poly.size()];
            const float sa = Side(plane, a), sb = Side(plane, b);
            if (sa >= 0.0f)
                out.push_back(a);
            if ((sa >= 0.0f) != (sb >= 0.0f)) {
                const float t = sa / (sa - sb);
                const D3DXVECTOR3 p = a + (b - a) * t;
                out.push_back(p);
                AddUnique(cut, p);
            } else if (sa == 0.0f) {
                AddUnique(cut, a);
            }
        }
        if (out.size() >= 3)
            kept.push_back(std::move(out));
    }
    Polygon closing = CloseCut(std::move(cut), plane);
    if (!closing.empty())
        kept.push_back(std::move(closing));
    body = std::move(kept);
}

bool RayBoxExit(const D3DXVECTOR3& from, const D3DXVECTOR3& direction, const D3DXVECTOR3& boxMin,
                const D3DXVECTOR3& boxMax, D3DXVECTOR3* exit) {
    const float* p = from;
    const float* d = direction;
    const float* lo = boxMin;
    const float* hi = boxMax;
    float best = INFINITY;
    for (int i = 0; i < 3; ++i) {
        if (d[i] > 0.0f)
            best = std::min(best, (hi[i] - p[i]) / d[i]);
        else if (d[i] < 0.0f)
            best = std::min(best, (lo[i] - p[i]) / d[i]);
    }
    if (!std::isfinite(best))
        return false;
    *exit = from + direction * std::max(0.0f, best);
    return true;
}

std::vector<D3DXVECTOR3> ComputeBody(const D3DXMATRIX& viewProjection, const D3DXVECTOR3& boxMin,
                                     const D3DXVECTOR3& boxMax, const D3DXVECTOR3& lightDirection) {
    Body body = FrustumBody(viewProjection);
    const D3DXPLANE planes[6] = {{1, 0, 0, -boxMin.x}, {-1, 0, 0, boxMax.x}, {0, 1, 0, -boxMin.y},
                                 {0, -1, 0, boxMax.y}, {0, 0, 1, -boxMin.z}, {0, 0, -1, boxMax.z}};
    for (const D3DXPLANE& plane : planes) {
        if (body.empty())
            break;
        ClipBodyByPlane(body, plane);
    }
    std::vector<D3DXVECTOR3> corners;
    for (const Polygon& poly : body)
        for (const D3DXVECTOR3& v : poly)
            AddUnique(corners, v);
    std::vector<D3DXVECTOR3> points;
    const D3DXVECTOR3 towardLight = -lightDirection;
    for (const D3DXVECTOR3& v : corners) {
        points.push_back(v);
        D3DXVECTOR3 exit;
        if (RayBoxExit(v, towardLight, boxMin, boxMax, &exit))
            points.push_back(exit);
    }
    return points;
}

} // namespace field_shadow
