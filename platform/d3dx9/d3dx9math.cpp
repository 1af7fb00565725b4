// D3DX maths: matrices, vectors, quaternions, planes and colours.
#include "platform/d3dx9/d3dx9math.h"

#include <algorithm>

#include <cmath>
#include <cstring>

namespace {

// Applies a one-vector transform to n vectors laid out with byte strides.
template <class Out, class In>
Out* TransformStrided(Out* out, UINT outStride, const In* v, UINT vStride, const D3DXMATRIX* m, UINT n,
                      Out* (*one)(Out*, const In*, const D3DXMATRIX*)) {
    for (UINT i = 0; i < n; ++i)
        one(reinterpret_cast<Out*>(reinterpret_cast<char*>(out) + i * outStride),
            reinterpret_cast<const In*>(reinterpret_cast<const char*>(v) + i * vStride), m);
    return out;
}

} // namespace

// ---- Operators
// ------------------------------------------------------------------------------------------------

D3DXMATRIX::D3DXMATRIX(const float* f) {
    std::memcpy(&_11, f, sizeof(float) * 16);
}

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34, float f41, float f42, float f43,
                       float f44) {
    _11 = f11, _12 = f12, _13 = f13, _14 = f14;
    _21 = f21, _22 = f22, _23 = f23, _24 = f24;
    _31 = f31, _32 = f32, _33 = f33, _34 = f34;
    _41 = f41, _42 = f42, _43 = f43, _44 = f44;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other) {
    D3DXMatrixMultiply(this, this, &other);
    return *this;
}
D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& other) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] += other.m[i][j];
    return *this;
}
D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& other) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] -= other.m[i][j];
    return *this;
}
D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] *= f;
    return *this;
}
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &other);
    return r;
}
D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& other) const {
    return D3DXMATRIX(*this) += other;
}
D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& other) const {
    return D3DXMATRIX(*this) -= other;
}
D3DXMATRIX D3DXMATRIX::operator*(float f) const {
    return D3DXMATRIX(*this) *= f;
}
D3DXMATRIX D3DXMATRIX::operator-() const {
    return D3DXMATRIX(*this) *= -1.0f;
}
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != other.m[i][j])
                return false;
    return true;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}

D3DXCOLOR::operator DWORD() const {
    auto channel = [](float v) -> DWORD {
        if (!(v > 0.0f))
            return 0;
        if (v >= 1.0f)
            return 255;
        return (DWORD)(v * 255.0f + 0.5f);
    };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// ---- Vectors
// --------------------------------------------------------------------------------------------------

float D3DXVec2Length(const D3DXVECTOR2* v) {
    return std::sqrt(v->x * v->x + v->y * v->y);
}

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    float length = D3DXVec2Length(v);
    if (length == 0.0f)
        *out = {0.0f, 0.0f};
    else
        *out = {v->x / length, v->y / length};
    return out;
}

D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    float x = v->x * m->_11 + v->y * m->_21 + m->_41;
    float y = v->x * m->_12 + v->y * m->_22 + m->_42;
    float w = v->x * m->_14 + v->y * m->_24 + m->_44;
    *out = {x / w, y / w};
    return out;
}

D3DXVECTOR2* D3DXVec2TransformCoordArray(D3DXVECTOR2* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n) {
    return TransformStrided(out, outStride, v, vStride, m, n, &D3DXVec2TransformCoord);
}

float D3DXVec3Length(const D3DXVECTOR3* v) {
    return std::sqrt(D3DXVec3LengthSq(v));
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    float length = D3DXVec3Length(v);
    if (length == 0.0f)
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    else
        *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    return out;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    *out = D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = *a + *b;
    return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = *a - *b;
    return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
    *out = *v * s;
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
    float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
    float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
    float w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
    *out = D3DXVECTOR3(x / w, y / w, z / w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n) {
    return TransformStrided(out, outStride, v, vStride, m, n, &D3DXVec3TransformCoord);
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = D3DXVECTOR3(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                       v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                       v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 v4(*v, 1.0f);
    return D3DXVec4Transform(out, &v4, m);
}

D3DXVECTOR4* D3DXVec3TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
    return TransformStrided(out, outStride, v, vStride, m, n, &D3DXVec3Transform);
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r;
    for (int c = 0; c < 4; ++c)
        (&r.x)[c] = v->x * m->m[0][c] + v->y * m->m[1][c] + v->z * m->m[2][c] + v->w * m->m[3][c];
    *out = r;
    return out;
}

namespace {
D3DXMATRIX WorldViewProjection(const D3DXMATRIX* projection, const D3DXMATRIX* view,
                               const D3DXMATRIX* world) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (world)
        m = *world;
    if (view)
        m = m * *view;
    if (projection)
        m = m * *projection;
    return m;
}
} // namespace

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    D3DXMATRIX m = WorldViewProjection(projection, view, world);
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, v, &m);
    if (viewport) {
        p.x = (float)viewport->X + (1.0f + p.x) * (float)viewport->Width / 2.0f;
        p.y = (float)viewport->Y + (1.0f - p.y) * (float)viewport->Height / 2.0f;
        p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = p;
    return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view,
                               const D3DXMATRIX* world) {
    D3DXMATRIX m = WorldViewProjection(projection, view, world);
    if (D3DXMatrixInverse(&m, nullptr, &m) == nullptr)
        return nullptr;
    D3DXVECTOR3 p = *v;
    if (viewport) {
        p.x = 2.0f * (p.x - (float)viewport->X) / (float)viewport->Width - 1.0f;
        p.y = 1.0f - 2.0f * (p.y - (float)viewport->Y) / (float)viewport->Height;
        p.z = (p.z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
    }
    return D3DXVec3TransformCoord(out, &p, &m);
}

D3DXVECTOR3* D3DXVec3ProjectArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                  const D3DVIEWPORT9* viewport, const D3DXMATRIX* projection,
                                  const D3DXMATRIX* view, const D3DXMATRIX* world, UINT n) {
    D3DXMATRIX m = WorldViewProjection(projection, view, world);
    for (UINT i = 0; i < n; ++i) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(
            &p, reinterpret_cast<const D3DXVECTOR3*>(reinterpret_cast<const char*>(v) + i * vStride), &m);
        if (viewport) {
            p.x = (float)viewport->X + (1.0f + p.x) * (float)viewport->Width / 2.0f;
            p.y = (float)viewport->Y + (1.0f - p.y) * (float)viewport->Height / 2.0f;
            p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
        }
        *reinterpret_cast<D3DXVECTOR3*>(reinterpret_cast<char*>(out) + i * outStride) = p;
    }
    return out;
}

D3DXVECTOR3* D3DXVec3UnprojectArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                    const D3DVIEWPORT9* viewport, const D3DXMATRIX* projection,
                                    const D3DXMATRIX* view, const D3DXMATRIX* world, UINT n) {
    D3DXMATRIX m = WorldViewProjection(projection, view, world);
    if (D3DXMatrixInverse(&m, nullptr, &m) == nullptr)
        return nullptr;
    for (UINT i = 0; i < n; ++i) {
        D3DXVECTOR3 p = *reinterpret_cast<const D3DXVECTOR3*>(reinterpret_cast<const char*>(v) + i * vStride);
        if (viewport) {
            p.x = 2.0f * (p.x - (float)viewport->X) / (float)viewport->Width - 1.0f;
            p.y = 1.0f - 2.0f * (p.y - (float)viewport->Y) / (float)viewport->Height;
            p.z = (p.z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
        }
        D3DXVec3TransformCoord(reinterpret_cast<D3DXVECTOR3*>(reinterpret_cast<char*>(out) + i * outStride),
                               &p, &m);
    }
    return out;
}

// ---- Matrices
// -------------------------------------------------------------------------------------------------

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return *m == identity;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

namespace {

// Cofactor expansion; `inv` receives the adjugate.
float Adjugate(const D3DXMATRIX& m, D3DXMATRIX* inv) {
    const float* a = &m._11;
    float* o = &inv->_11;
    o[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    o[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    o[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    o[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    o[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    o[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    o[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    o[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    o[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    o[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    o[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    o[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    o[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    o[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    o[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    o[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    return a[0] * o[0] + a[1] * o[4] + a[2] * o[8] + a[3] * o[12];
}

} // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    D3DXMATRIX adjugate;
    return Adjugate(*m, &adjugate);
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    D3DXMATRIX adjugate;
    float det = Adjugate(*m, &adjugate);
    if (determinant)
        *determinant = det;
    if (det == 0.0f || !std::isfinite(det))
        return nullptr;
    *out = adjugate * (1.0f / det);
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *out = D3DXMATRIX(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
                      t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0,
                      t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = z * x * y;
    return out;
}

D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter,
                                     const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                     const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation,
                                     const D3DXVECTOR3* translation) {
    D3DXMATRIX m, step;
    D3DXMatrixIdentity(&m);
    if (scaling) {
        D3DXMATRIX toCenter, fromCenter, turn, unturn;
        D3DXMatrixIdentity(&toCenter);
        D3DXMatrixIdentity(&fromCenter);
        D3DXMatrixIdentity(&turn);
        D3DXMatrixIdentity(&unturn);
        if (scalingCenter) {
            D3DXMatrixTranslation(&toCenter, -scalingCenter->x, -scalingCenter->y, -scalingCenter->z);
            D3DXMatrixTranslation(&fromCenter, scalingCenter->x, scalingCenter->y, scalingCenter->z);
        }
        if (scalingRotation) {
            D3DXMatrixRotationQuaternion(&turn, scalingRotation);
            D3DXMatrixTranspose(&unturn, &turn); // a pure rotation's inverse
        }
        D3DXMatrixScaling(&step, scaling->x, scaling->y, scaling->z);
        m = toCenter * unturn * step * turn * fromCenter;
    }
    if (rotation) {
        D3DXMatrixRotationQuaternion(&step, rotation);
        if (rotationCenter) {
            D3DXMATRIX toCenter, fromCenter;
            D3DXMatrixTranslation(&toCenter, -rotationCenter->x, -rotationCenter->y, -rotationCenter->z);
            D3DXMatrixTranslation(&fromCenter, rotationCenter->x, rotationCenter->y, rotationCenter->z);
            m = m * toCenter * step * fromCenter;
        } else {
            m = m * step;
        }
    }
    if (translation) {
        m._41 += translation->x;
        m._42 += translation->y;
        m._43 += translation->z;
    }
    *out = m;
    return out;
}

D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, scaling, scaling, scaling);
    if (rotation) {
        D3DXMATRIX step;
        D3DXMatrixRotationQuaternion(&step, rotation);
        if (rotationCenter) {
            D3DXMATRIX toCenter, fromCenter;
            D3DXMatrixTranslation(&toCenter, -rotationCenter->x, -rotationCenter->y, -rotationCenter->z);
            D3DXMatrixTranslation(&fromCenter, rotationCenter->x, rotationCenter->y, rotationCenter->z);
            m = m * toCenter * step * fromCenter;
        } else {
            m = m * step;
        }
    }
    if (translation) {
        m._41 += translation->x;
        m._42 += translation->y;
        m._43 += translation->z;
    }
    *out = m;
    return out;
}

HRESULT D3DXMatrixDecompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation,
                            const D3DXMATRIX* m) {
    D3DXVECTOR3 row[3] = {{m->_11, m->_12, m->_13}, {m->_21, m->_22, m->_23}, {m->_31, m->_32, m->_33}};
    D3DXVECTOR3 s(D3DXVec3Length(&row[0]), D3DXVec3Length(&row[1]), D3DXVec3Length(&row[2]));
    if (translation)
        *translation = D3DXVECTOR3(m->_41, m->_42, m->_43);
    if (scale)
        *scale = s;
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f)
        return D3DERR_INVALIDCALL;
    D3DXMATRIX r(row[0].x / s.x, row[0].y / s.x, row[0].z / s.x, 0, row[1].x / s.y, row[1].y / s.y,
                 row[1].z / s.y, 0, row[2].x / s.z, row[2].y / s.z, row[2].z / s.z, 0, 0, 0, 0, 1);
    if (rotation)
        D3DXQuaternionRotationMatrix(rotation, &r);
    return S_OK;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    D3DXVECTOR3 zaxis = *at - *eye, xaxis, yaxis;
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVec3Cross(&xaxis, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z,
                      0, -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    float yScale = 1.0f / std::tan(fovy / 2.0f), xScale = yScale / aspect;
    *out =
        D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf) {
    *out = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0, (l + r) / (l - r),
                      (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

// ---- Quaternions
// ----------------------------------------------------------------------------------------------

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = {0.0f, 0.0f, 0.0f, 1.0f};
    return out;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) {
    return std::sqrt(D3DXQuaternionDot(q, q));
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    float length = D3DXQuaternionLength(q);
    if (length == 0.0f)
        *out = {0.0f, 0.0f, 0.0f, 0.0f};
    else
        *out = {q->x / length, q->y / length, q->z / length, q->w / length};
    return out;
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    *out = {-q->x, -q->y, -q->z, q->w};
    return out;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    float norm = D3DXQuaternionDot(q, q);
    if (norm == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f, 0.0f};
        return out;
    }
    *out = {-q->x / norm, -q->y / norm, -q->z / norm, q->w / norm};
    return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                       const D3DXQUATERNION* q2) {
    D3DXQUATERNION r;
    r.x = q2->w * q1->x + q2->x * q1->w + q2->y * q1->z - q2->z * q1->y;
    r.y = q2->w * q1->y - q2->x * q1->z + q2->y * q1->w + q2->z * q1->x;
    r.z = q2->w * q1->z + q2->x * q1->y - q2->y * q1->x + q2->z * q1->w;
    r.w = q2->w * q1->w - q2->x * q1->x - q2->y * q1->y - q2->z * q1->z;
    *out = r;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    float s = std::sin(angle / 2.0f);
    *out = {v.x * s, v.y * s, v.z * s, std::cos(angle / 2.0f)};
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s};
    } else if (m->_11 > m->_22 && m->_11 > m->_33) {
        float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
        q = {0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s};
    } else if (m->_22 > m->_33) {
        float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
        q = {(m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s};
    } else {
        float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
        q = {(m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s};
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
    float cy = std::cos(yaw / 2), sy = std::sin(yaw / 2), cp = std::cos(pitch / 2), sp = std::sin(pitch / 2),
          cr = std::cos(roll / 2), sr = std::sin(roll / 2);
    *out = {cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
            cy * cp * cr + sy * sp * sr};
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                    float t) {
    float dot = D3DXQuaternionDot(a, b);
    float sign = 1.0f;
    if (dot < 0.0f) {
        dot = -dot;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    if (1.0f - dot > 0.001f) {
        float theta = std::acos(dot), s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    wb *= sign;
    *out = {wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z, wa * a->w + wb * b->w};
    return out;
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
    if (axis)
        *axis = D3DXVECTOR3(q->x, q->y, q->z);
    if (angle)
        *angle = 2.0f * std::acos(q->w);
}

// ---- Planes and colours
// ---------------------------------------------------------------------------------------

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    *out = {normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal)};
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                               const D3DXVECTOR3* c) {
    D3DXVECTOR3 e1 = *b - *a, e2 = *c - *a, normal;
    D3DXVec3Cross(&normal, &e1, &e2);
    D3DXVec3Normalize(&normal, &normal);
    return D3DXPlaneFromPointNormal(out, a, &normal);
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    if (length == 0.0f)
        *out = {0, 0, 0, 0};
    else
        *out = {p->a / length, p->b / length, p->c / length, p->d / length};
    return out;
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* a,
                                    const D3DXVECTOR3* b) {
    D3DXVECTOR3 direction = *b - *a;
    float dot = D3DXPlaneDotNormal(p, &direction);
    if (dot == 0.0f)
        return nullptr;
    float t = D3DXPlaneDotCoord(p, a) / dot;
    *out = *a - direction * t;
    return out;
}

D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) {
    *out = {a->r + s * (b->r - a->r), a->g + s * (b->g - a->g), a->b + s * (b->b - a->b),
            a->a + s * (b->a - a->a)};
    return out;
}

D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = {a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a};
    return out;
}

BOOL D3DXBoxBoundProbe(const D3DXVECTOR3* min, const D3DXVECTOR3* max, const D3DXVECTOR3* rayPosition,
                       const D3DXVECTOR3* rayDirection) {
    // Slabs: the ray's parameter range inside each pair of planes must overlap, beyond the ray's start.
    float enter = 0.0f, leave = INFINITY;
    const float* lo = *min;
    const float* hi = *max;
    const float* p = *rayPosition;
    const float* d = *rayDirection;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0f) {
            if (p[i] < lo[i] || p[i] > hi[i])
                return FALSE;
            continue;
        }
        float t0 = (lo[i] - p[i]) / d[i], t1 = (hi[i] - p[i]) / d[i];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return FALSE;
    }
    return TRUE;
}
