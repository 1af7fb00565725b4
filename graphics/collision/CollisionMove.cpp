// Collision queries and body movement: the searches over the precomputed faces and outlines (explicit stacks,
// the collision's marks as visited sets) and placing, stepping and moving a body.
#include "graphics/collision/Collision.h"

#include "qlib/log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

struct Collision::Move : CollisionMover {
    float radius2 = 0, halfHeight = 0;
    D3DXVECTOR3 target{0, 0, 0}, movement{0, 0, 0}, direction{0, 0, 0};
    float length = 0, length2 = 0, reach = 0;

    void SetMoveTarget(const D3DXVECTOR3& t) {
        radius2 = radius * radius;
        halfHeight = height * 0.5f;
        target = t;
        movement = t - position;
        length2 = movement.x * movement.x + movement.y * movement.y + movement.z * movement.z;
        length = std::sqrt(length2);
        direction = length > 0 ? movement * (1.0f / length) : D3DXVECTOR3(0, 0, 0);
        reach = std::sqrt(movement.x * movement.x + movement.z * movement.z) + radius + 1;
    }
};

namespace {

constexpr float kCollisionMoveTwoPi = 6.2831854820251465f;
constexpr size_t kMaxSteps = 100000;

float CollisionMoveDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 Flat(const D3DXVECTOR3& v) {
    return D3DXVECTOR3(v.x, 0, v.z);
}

float FlatDistance2(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
}

float Distance2(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return CollisionMoveDot(d, d);
}

float CollisionMoveAngle(float x, float z) {
    float a = std::atan2(z, x);
    while (a < 0)
        a += kCollisionMoveTwoPi;
    return std::fmod(a, kCollisionMoveTwoPi);
}

// The height of the plane above (x, z), or false for a vertical plane.
bool PlaneHeight(const D3DXPLANE& p, float x, float z, float* y) {
    if (p.b == 0)
        return false;
    *y = -(p.a * x + p.c * z + p.d) / p.b;
    return true;
}

// The point of segment a-b nearest to p (parameter clamped to [0, 1]).
D3DXVECTOR3 NearestOnSegment(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = b - a;
    const float len2 = CollisionMoveDot(d, d);
    const float t = len2 > 0 ? std::clamp(CollisionMoveDot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
    return a + d * t;
}

} // namespace

int Collision::FindGroundAt(const D3DXVECTOR3& point, D3DXVECTOR3* out, float* distance) const {
    D3DXVECTOR3 ground;
    const int found = FindGroundBelow(point, &ground);
    if (out)
        *out = point;
    if (distance)
        *distance = found >= 0 ? (ground.y - point.y) * (ground.y - point.y) : FLT_MAX;
    return found;
}

int Collision::FindNearestEdgePoint(const D3DXVECTOR3& point, float radius, D3DXVECTOR3* out,
                                    float* distance) const {
    int found = -1;
    float bestHere = FLT_MAX;
    for (size_t f = 0; f < FaceCount(); ++f)
        for (int k = 0; k < 3; ++k) {
            if (!IsBorder(f, k))
                continue;
            const D3DXVECTOR3 shift = faces[f].edgeNormal[k] * radius;
            const D3DXVECTOR3 q =
                NearestOnSegment(point, Corner(f, k) + shift, Corner(f, (k + 1) % 3) + shift);
            const float d = Distance2(q, point);
            if (d < bestHere) {
                bestHere = d;
                found = int(f);
                if (out)
                    *out = q;
            }
        }
    if (distance)
        *distance = bestHere;
    return found;
}

int Collision::FindPlace(const D3DXVECTOR3& point, float radius, D3DXVECTOR3* out) const {
    D3DXVECTOR3 atGround, atEdge;
    float groundDistance = FLT_MAX, edgeDistance = FLT_MAX;
    const int a = FindGroundAt(point, &atGround, &groundDistance);
    const int b = FindNearestEdgePoint(point, radius, &atEdge, &edgeDistance);
    if (a < 0 && b < 0)
        return -1;
    int face;
    D3DXVECTOR3 q;
    if (a < 0 || (b >= 0 && edgeDistance <= groundDistance)) {
        face = b;
        q = atEdge;
    } else {
        face = a;
        q = point;
    }
    const size_t f = size_t(face);
    const float normalY = faces[f].normal.y;
    for (int k = 0; k < 3; ++k) {
        if (!IsBorder(f, k))
            continue;
        const D3DXVECTOR3 n = faces[f].edgeNormal[k];
        const D3DXVECTOR3 shift = n * radius;
        D3DXVECTOR3 e0 = Flat(Corner(f, k) + shift), e1 = Flat(Corner(f, (k + 1) % 3) + shift);
        D3DXVECTOR3 s0 = Flat(q), s1 = Flat(q + shift), p1, p2;
        float s, t;
        ClosestPointsOfLines(s0, s1, e0, e1, &p1, &p2, &s, &t);
        if (s >= 0 && s <= 1 && t >= 0 && t <= 1 && normalY != 0 &&
            std::sqrt(Distance2(p1, p2)) <= radius / normalY) {
            q.x = p1.x;
            q.z = p1.z;
        }
    }
    for (size_t v = 0; v < points.size(); ++v) {
        if (points[v].corner >= 0)
            continue;
        const D3DXVECTOR3& c = positions[v];
        const float d2 = FlatDistance2(q, c);
        if (d2 < radius * radius) {
            const float d = std::sqrt(d2);
            D3DXVECTOR3 away =
                d > 0 ? D3DXVECTOR3((q.x - c.x) / d, 0, (q.z - c.z) / d) : points[v].back * -1.0f;
            q.x = c.x + away.x * radius;
            q.z = c.z + away.z * radius;
            break;
        }
    }
    if (out)
        *out = q;
    return face;
}

int Collision::FindGroundBelow(const D3DXVECTOR3& point, D3DXVECTOR3* out) const {
    int found = -1;
    float bestHere = FLT_MAX;
    const float limit = CollisionGroundLimit();
    for (size_t f = 0; f < FaceCount(); ++f) {
        float y;
        if (faces[f].normal.y <= limit ||
            !PointInTriangleXZ(point, Corner(f, 0), Corner(f, 1), Corner(f, 2)) ||
            !PlaneHeight(planes[f], point.x, point.z, &y))
            continue;
        const float d = (y - point.y) * (y - point.y);
        if (d < bestHere) {
            bestHere = d;
            found = int(f);
            if (out)
                *out = D3DXVECTOR3(point.x, y, point.z);
        }
    }
    return found;
}

// The ground faces reachable from `start` across shared edges, within `reach` of the target's column: the one
// whose plane passes nearest the target's height (with `inside`, only faces the column passes through).
int Collision::WalkGround(const D3DXVECTOR3& target, float reach, int start, D3DXVECTOR3* out, bool inside) {
    int found = -1;
    if (start < 0 || size_t(start) >= FaceCount())
        return -1;
    const float limit = CollisionGroundLimit();
    std::vector<uint32_t> stack{uint32_t(start)};
    while (!stack.empty()) {
        const size_t f = stack.back();
        stack.pop_back();
        if (FaceMarked(f))
            continue;
        MarkFace(f);
        if (std::sqrt(FlatDistance2(target, boxCentres[f])) > radii[f] + reach)
            continue;
        float y;
        if (faces[f].normal.y > limit &&
            (!inside || PointInTriangleXZ(target, Corner(f, 0), Corner(f, 1), Corner(f, 2))) &&
            PlaneHeight(planes[f], target.x, target.z, &y)) {
            const float d = (y - target.y) * (y - target.y);
            if (d < best) {
                best = d;
                found = int(f);
                if (out)
                    *out = D3DXVECTOR3(target.x, y, target.z);
            }
        }
        for (int k = 2; k >= 0; --k) {
            const uint32_t across = adjacency[f * 3 + size_t(k)];
            if (across < FaceCount() && !FaceMarked(across))
                stack.push_back(across);
        }
    }
    return found;
}

int Collision::FindGroundNear(const D3DXVECTOR3& target, float reach, int start, D3DXVECTOR3* out) {
    return WalkGround(target, reach, start, out, true);
}

int Collision::ProjectToGround(const D3DXVECTOR3& target, float reach, int start, D3DXVECTOR3* out) {
    ClearMarks();
    best = FLT_MAX;
    return WalkGround(target, reach, start, out, false);
}

int Collision::FindCrossedEdge(const Move& m, const D3DXVECTOR3& from, const D3DXVECTOR2& direction,
                               int start, int* face) {
    int edge = -1;
    if (start < 0 || size_t(start) >= FaceCount())
        return -1;
    std::vector<uint32_t> stack{uint32_t(start)};
    while (!stack.empty()) {
        const size_t f = stack.back();
        stack.pop_back();
        if (FaceMarked(f))
            continue;
        MarkFace(f);
        if (std::sqrt(FlatDistance2(m.target, boxCentres[f])) > radii[f] + m.reach)
            continue;
        for (int k = 0; k < 3; ++k) {
            if (EdgeMarked(f, k))
                continue;
            MarkEdge(f, k);
            const D3DXVECTOR3& n = faces[f].edgeNormal[k];
            if (!IsBorder(f, k) || n.x * direction.x + n.z * direction.y >= 0)
                continue;
            const D3DXVECTOR3 e0 = Corner(f, k) + n * m.radius, e1 = Corner(f, (k + 1) % 3) + n * m.radius;
            D3DXVECTOR3 p1, p2;
            float s, t;
            if (!ClosestPointsOfLines(Flat(from), Flat(m.target), Flat(e0), Flat(e1), nullptr, nullptr, &s,
                                      &t))
                continue;
            if (s < 0 || s > 1 || t < 0 || t > 1 || faces[f].normal.y == 0)
                continue;
            p1 = from + (m.target - from) * s;
            p2 = e0 + (e1 - e0) * t;
            const float limit = (m.radius / faces[f].normal.y) * (m.radius / faces[f].normal.y);
            const float d = Distance2(p1, p2);
            if (d <= limit && d < best) {
                best = d;
                edge = k;
                *face = int(f);
            }
        }
        for (int k = 2; k >= 0; --k) {
            const uint32_t across = adjacency[f * 3 + size_t(k)];
            if (across < FaceCount() && !FaceMarked(across))
                stack.push_back(across);
        }
    }
    return edge;
}

int Collision::FindCornerOnPath(const Move& m, const D3DXVECTOR3& from, const D3DXVECTOR3& to, int start,
                                int* face) {
    int edge = -1;
    if (start < 0 || size_t(start) >= FaceCount())
        return -1;
    const D3DXVECTOR3 path = to - from;
    const float path2 = path.x * path.x + path.z * path.z;
    std::vector<uint32_t> stack{uint32_t(start)};
    while (!stack.empty()) {
        const size_t f = stack.back();
        stack.pop_back();
        if (FaceMarked(f))
            continue;
        MarkFace(f);
        if (std::sqrt(FlatDistance2(m.target, boxCentres[f])) > radii[f] + m.reach)
            continue;
        for (int k = 0; k < 3; ++k) {
            if (EdgeMarked(f, k))
                continue;
            MarkEdge(f, k);
            const uint16_t v = indices[f * 3 + size_t(k)];
            if (points[v].corner >= 0)
                continue;
            const D3DXVECTOR3& c = positions[v];
            const float t =
                path2 > 0
                    ? std::clamp(((c.x - from.x) * path.x + (c.z - from.z) * path.z) / path2, 0.0f, 1.0f)
                    : 0;
            const D3DXVECTOR3 q = from + path * t;
            if (FlatDistance2(q, c) >= m.radius2)
                continue;
            const float d = Distance2(q, c);
            if (d < best) {
                best = d;
                edge = k;
                *face = int(f);
            }
        }
        for (int k = 2; k >= 0; --k) {
            const uint32_t across = adjacency[f * 3 + size_t(k)];
            if (across < FaceCount() && !FaceMarked(across))
                stack.push_back(across);
        }
    }
    return edge;
}

int Collision::Place(CollisionMover* body, const D3DXVECTOR3& point) {
    if (FaceCount() == 0)
        return -1;
    Move m;
    static_cast<CollisionMover&>(m) = *body;
    m.position = point;
    D3DXVECTOR3 place;
    const int f = FindPlace(point, m.radius, &place);
    if (f < 0)
        return -1;
    m.SetMoveTarget(place);
    ClearMarks();
    best = FLT_MAX;
    D3DXVECTOR3 ground;
    const int g = FindGroundNear(m.target, m.reach, f, &ground);
    if (g >= 0) {
        m.position = ground;
        m.face = g;
    } else {
        m.position = centroids[size_t(f)];
        m.face = f;
    }
    CollisionMover work = m;
    if (Step(&work, D3DXVECTOR3(0, 0, 0)) < 0)
        return -1;
    *body = work;
    return body->face;
}

int Collision::MoveBy(Collision* collision, CollisionMover* body, const D3DXVECTOR3& movement) {
    if (!collision)
        collision = CurrentCollision();
    if (!collision || !body)
        return -1;
    const float length = D3DXVec3Length(&movement);
    const float step = 0.9f * body->radius;
    if (!(body->radius > 0) || !std::isfinite(length) || step >= length)
        return collision->Step(body, movement);
    const float rest = std::fmod(length, step);
    size_t steps = size_t((length - rest) / step);
    if (steps > kMaxSteps) {
        quillon::log_print("Collision: MoveBy: %zu steps cut to %zu", steps, kMaxSteps);
        steps = kMaxSteps;
    }
    const D3DXVECTOR3 unit = movement * (1.0f / length);
    int result = -1;
    for (size_t i = 0; i < steps; ++i)
        result = collision->Step(body, unit * step);
    if (rest > 0)
        result = collision->Step(body, unit * rest);
    return result;
}

int Collision::Step(CollisionMover* body, const D3DXVECTOR3& movement) {
    if (FaceCount() == 0)
        return -1;
    Move m;
    static_cast<CollisionMover&>(m) = *body;
    m.flags &= ~6;
    m.contactFace = m.contactEdge = -1;
    if (m.face < 0 || size_t(m.face) >= FaceCount()) {
        const int g = FindGroundBelow(m.position);
        if (g < 0)
            return -1;
        m.position = centroids[size_t(g)];
        m.face = g;
    }
    m.SetMoveTarget(m.position + movement);
    const bool wasAirborne = (m.flags & CollisionMover::kAirborne) != 0;
    m.flags &= ~CollisionMover::kAirborne;

    if (wasAirborne) {
        D3DXVECTOR3 contact = m.position;
        int g = FindGroundBelow(m.position, &contact);
        if (g < 0)
            g = FindPlace(m.position, m.radius, &contact);
        bool lands = g >= 0 && contact.y - m.position.y < 0.1f && !(m.target.y > contact.y);
        if (lands) {
            const uint32_t material = faceMaterial[size_t(g)];
            if (material < materials.size()) {
                const D3DCOLORVALUE& d = materials[material].MatD3D.Diffuse;
                auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
                if (byte(d.r) == 255 && byte(d.g) == 0 && byte(d.b) == 0)
                    lands = false; // pure red ground is never landed on
            }
        }
        if (g >= 0)
            m.contact = contact;
        if (!lands) {
            m.flags |= CollisionMover::kAirborne;
            m.position = m.target;
            if (g >= 0)
                m.face = g;
            *body = m;
            return body->face;
        }
        m.face = g;
    }

    D3DXVECTOR3 goal = m.target;
    const D3DXVECTOR3 flat(m.direction.x, 0, m.direction.z);
    const float flatLength = std::sqrt(flat.x * flat.x + flat.z * flat.z);
    const D3DXVECTOR2 h =
        flatLength > 0 ? D3DXVECTOR2(flat.x / flatLength, flat.z / flatLength) : D3DXVECTOR2(0, 0);
    const D3DXVECTOR3 start = m.position - m.direction * m.radius;
    ClearMarks();
    best = FLT_MAX;
    int crossedFace = -1;
    const int crossed = flatLength > 0 ? FindCrossedEdge(m, start, h, m.face, &crossedFace) : -1;
    if (crossed < 0) {
        ClearMarks();
        best = FLT_MAX;
        int cornerFace = -1;
        const int cornerEdge = FindCornerOnPath(m, m.position, m.target, m.face, &cornerFace);
        if (cornerEdge >= 0) {
            const uint16_t v = indices[size_t(cornerFace) * 3 + size_t(cornerEdge)];
            const CollisionPoint& p = points[v];
            const D3DXVECTOR3& c = positions[v];
            float aDir = CollisionMoveAngle(m.target.x - c.x, m.target.z - c.z);
            float aIn = p.angleIn, aOut = p.angleOut;
            if (aIn > aOut) {
                if (aDir < aOut)
                    aDir += kCollisionMoveTwoPi;
                aOut += kCollisionMoveTwoPi;
            }
            // A corner whose sector has no width is passed by without the sector rule.
            if (aOut != aIn) {
                if (aDir < aIn && aIn - aDir > aDir + kCollisionMoveTwoPi - aOut)
                    aDir += kCollisionMoveTwoPi;
                else if (aDir > aOut && aDir - aOut > aIn - (aDir - kCollisionMoveTwoPi))
                    aDir -= kCollisionMoveTwoPi;
                const float a = std::clamp(aDir, aIn, aOut);
                const D3DXVECTOR3 onCircle(c.x + m.radius * std::cos(a), c.y, c.z + m.radius * std::sin(a));
                const float t = (aDir - aIn) / (aOut - aIn);
                goal = onCircle;
                auto slide = [&](const D3DXVECTOR3& along, uint16_t other, const D3DXVECTOR3& normal,
                                 bool incoming) {
                    const float rest = std::sqrt(FlatDistance2(onCircle, m.target));
                    const D3DXVECTOR3 q = onCircle + along * rest;
                    const D3DXVECTOR3 a0 = (incoming ? positions[other] : c) + normal * m.radius;
                    const D3DXVECTOR3 a1 = (incoming ? c : positions[other]) + normal * m.radius;
                    const D3DXVECTOR3 d = a1 - a0;
                    const float len2 = d.x * d.x + d.z * d.z;
                    const float s = len2 > 0 ? ((q.x - a0.x) * d.x + (q.z - a0.z) * d.z) / len2 : 0;
                    return a0 + d * s;
                };
                if (t < 0 && CollisionMoveDot(m.direction, p.back) >= 0)
                    goal = slide(p.back, p.previous < positions.size() ? p.previous : v, p.normalIn, true);
                else if (t > 1)
                    goal = slide(p.forward, p.next < positions.size() ? p.next : v, p.normalOut, false);
                m.SetMoveTarget(goal);
                D3DXVECTOR3 ground;
                const int g = ProjectToGround(m.target, m.reach, m.face, &ground);
                if (g >= 0) {
                    m.position = ground;
                    m.face = g;
                }
            }
        }
    } else {
        const size_t f = size_t(crossedFace);
        m.contactFace = crossedFace;
        m.contactEdge = crossed;
        const D3DXVECTOR3 n = faces[f].edgeNormal[crossed];
        const uint16_t i0 = indices[f * 3 + size_t(crossed)], i1 = indices[f * 3 + size_t(crossed + 1) % 3];
        const D3DXVECTOR3 a0 = positions[i0] + n * m.radius, a1 = positions[i1] + n * m.radius;
        const D3DXVECTOR3 d = a1 - a0;
        const float len2 = d.x * d.x + d.z * d.z;
        const float t = len2 > 0 ? ((m.target.x - a0.x) * d.x + (m.target.z - a0.z) * d.z) / len2 : 0;
        m.position = a0 + d * t;
        m.face = crossedFace;
        goal = m.position;
        const uint16_t ends[2] = {i0, i1};
        for (int e = 0; e < 2; ++e) {
            int nf = -1, ne = -1;
            const CollisionPoint& corner = points[ends[e]];
            if (!NextBorderEdge(crossedFace, crossed, ends[e], &nf, &ne) || corner.corner <= 0.001f)
                continue;
            const D3DXVECTOR3 nn = faces[size_t(nf)].edgeNormal[ne];
            const D3DXVECTOR3 b0 = Corner(size_t(nf), ne) + nn * m.radius;
            const D3DXVECTOR3 b1 = Corner(size_t(nf), (ne + 1) % 3) + nn * m.radius;
            D3DXVECTOR3 p1, p2;
            float s, u;
            ClosestPointsOfLines(Flat(a0), Flat(a1), Flat(b0), Flat(b1), &p1, &p2, &s, &u);
            if (e == 0 ? !(s > t) : !(s < t))
                continue;
            goal = (p1 + p2) * 0.5f;
            goal.y = a0.y + d.y * s;
            if (CollisionMoveDot(m.direction, corner.back) >= 0)
                goal = goal + corner.back * 0.17f;
            else if (CollisionMoveDot(m.direction, corner.forward) >= 0)
                goal = goal + corner.forward * 0.17f;
            break;
        }
        m.SetMoveTarget(goal);
        D3DXVECTOR3 ground;
        const int g = ProjectToGround(m.target, m.reach, crossedFace, &ground);
        if (g >= 0) {
            m.position = ground;
            m.face = g;
        }
    }

    if (m.face >= 0) {
        ClearMarks();
        best = FLT_MAX;
        D3DXVECTOR3 ground;
        const int g = FindGroundNear(goal, m.reach, m.face, &ground);
        if (g >= 0) {
            m.face = g;
            m.position = ground;
        } else {
            // No ground under the goal: project; failing that the body keeps its last valid position.
            const int p = ProjectToGround(goal, m.reach, m.face, &ground);
            if (p >= 0) {
                m.face = p;
                m.position = ground;
            }
        }
        m.contact = m.position;
    }
    *body = m;
    return body->face;
}
