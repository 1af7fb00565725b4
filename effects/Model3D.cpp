// Procedural effect meshes: building, colouring, drawing and shattering the ring-and-segment grid.
#include "effects/Model3D.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectResources.h"
#include "effects/RenderStateGuard.h"
#include "effects/StateRun.h"
#include "effects/VertexMgr.h"
#include "qlib/log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

template <class B> void* LockWhole(B* buffer) {
    void* data = nullptr;
    if (buffer == nullptr || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK)) || data == nullptr)
        return nullptr;
    return data;
}

// One buffer of a mesh to a new count, carrying the leading elements over.
template <class B> bool ResizeBuffer(CBuffer<B>& wrapper, uint32_t count) {
    if (count == wrapper.count && (count == 0 || wrapper.buffer != nullptr))
        return true;
    if (count == 0) {
        wrapper.Release();
        return true;
    }
    B* fresh = wrapper.Create(count);
    if (fresh == nullptr)
        return false;
    if (wrapper.buffer != nullptr && wrapper.count != 0) {
        void* from = LockWhole(wrapper.buffer);
        if (from == nullptr) {
            fresh->Release();
            return false;
        }
        void* to = LockWhole(fresh);
        if (to == nullptr) {
            wrapper.buffer->Unlock();
            fresh->Release();
            return false;
        }
        std::memcpy(to, from, (size_t)std::min(wrapper.count, count) * wrapper.elementSize);
        fresh->Unlock();
        wrapper.buffer->Unlock();
    }
    if (wrapper.buffer != nullptr)
        wrapper.buffer->Release();
    wrapper.buffer = fresh;
    wrapper.count = count;
    return true;
}

// A colour channel 0..1 as a byte, rounded.
uint32_t Model3DChannelByte(float c) {
    if (c >= 1.0f)
        return 255;
    if (c <= 0.0f)
        return 0;
    return (uint32_t)(c * 255.0f + 0.5f);
}

D3DCOLOR PackChannels(float r, float g, float b, float a) {
    return Model3DChannelByte(a) << 24 | Model3DChannelByte(r) << 16 | Model3DChannelByte(g) << 8 |
           Model3DChannelByte(b);
}

float RowCurve(EaseFunc curve, uint32_t row, uint32_t rings) {
    const double x = rings == 0 ? 0.0 : (double)row / (double)rings;
    return curve ? curve(x) : (float)x;
}

// The last cone shape built, its vertices without their colour: a burst or a rain makes hundreds of cones
// of one shape, each of which would work out the same sines and cosines again. The radii are kept by their
// bits, so a shape is the same only where every vertex would come out the same bit for bit.
struct SConeShape {
    uint32_t segments = 0;
    uint32_t top = 0, bottom = 0;
    std::vector<SModelVertex> vertices;
};

const std::vector<SModelVertex>& ConeShape(uint32_t segments, float topRadius, float bottomRadius) {
    static SConeShape shape;
    const uint32_t top = std::bit_cast<uint32_t>(topRadius), bottom = std::bit_cast<uint32_t>(bottomRadius);
    if (!shape.vertices.empty() && shape.segments == segments && shape.top == top && shape.bottom == bottom)
        return shape.vertices;
    shape.vertices.clear();
    for (uint32_t r = 0; r <= 1; ++r) {
        const float f = (float)r;
        const float radius = topRadius + (bottomRadius - topRadius) * f;
        for (uint32_t s = 0; s <= segments; ++s) {
            const float g = segments == 0 ? 0.0f : (float)s / (float)segments;
            const float phi = kEffectTwoPi * g - kEffectHalfPi;
            shape.vertices.push_back({std::cos(phi) * radius, 1.0f - f, std::sin(phi) * radius, 0, g, f});
        }
    }
    shape.segments = segments;
    shape.top = top;
    shape.bottom = bottom;
    return shape.vertices;
}

} // namespace

// ---- Buffers ----

IDirect3DVertexBuffer9* CBasicVertexBuffer::Create(uint32_t n) {
    IDirect3DDevice9Ex* device = EffectDevice();
    IDirect3DVertexBuffer9* made = nullptr;
    if (device == nullptr ||
        FAILED(device->CreateVertexBuffer(n * elementSize, 0, format, D3DPOOL_DEFAULT, &made, nullptr)))
        return nullptr;
    return made;
}

IDirect3DIndexBuffer9* CBasicIndexBuffer::Create(uint32_t n) {
    IDirect3DDevice9Ex* device = EffectDevice();
    IDirect3DIndexBuffer9* made = nullptr;
    if (device == nullptr || FAILED(device->CreateIndexBuffer(n * elementSize, 0, (D3DFORMAT)format,
                                                              D3DPOOL_DEFAULT, &made, nullptr)))
        return nullptr;
    return made;
}

bool SMeshBuffers::Resize(uint32_t vertexCount, uint32_t indexCount) {
    if (vertexCount > kModelMaxVertices) {
        quillon::log_print("SMeshBuffers::Resize: %u vertices are more than 16-bit indices reach",
                           vertexCount);
        return false;
    }
    return ResizeBuffer(vertices, vertexCount) && ResizeBuffer(indices, indexCount);
}

bool SMeshBuffers::Draw(uint32_t primitiveCount, bool formatMayStand) {
    // The vertex format the last mesh drawn set, while it may still stand: forgotten by a draw whose format
    // cannot stand, before it sets its own.
    static struct {
        bool set = false;
        DWORD fvf = 0;
    } lastFormat;
    if (!formatMayStand)
        lastFormat.set = false;
    IDirect3DDevice9Ex* device = EffectDevice();
    if (device == nullptr)
        return false;
    if (FAILED(device->SetIndices(indices.buffer)) ||
        FAILED(device->SetStreamSource(0, vertices.buffer, 0, vertices.elementSize)))
        return false;
    if (!lastFormat.set || lastFormat.fvf != vertices.format) {
        const bool set = SUCCEEDED(device->SetFVF(vertices.format));
        lastFormat = {set, vertices.format};
        if (!set)
            return false;
    }
    return SUCCEEDED(device->DrawIndexedPrimitive((D3DPRIMITIVETYPE)primitiveType, 0, 0, vertices.count, 0,
                                                  primitiveCount));
}

// ---- C3DModel ----

C3DModel::~C3DModel() {
    if (mesh) {
        mesh->indices.Release();
        mesh->vertices.Release();
        delete mesh;
    }
}

SModelVertex* C3DModel::LockVertices() {
    return mesh ? static_cast<SModelVertex*>(LockWhole(mesh->vertices.buffer)) : nullptr;
}

void C3DModel::UnlockVertices() {
    mesh->vertices.buffer->Unlock();
}

bool C3DModel::Create(uint32_t segmentsIn, uint32_t ringsIn) {
    segments = segmentsIn;
    rings = ringsIn;
    delete mesh;
    mesh = new SMeshBuffers();
    const uint64_t vertexCount = (uint64_t)(segments + 1ull) * (rings + 1ull);
    if (vertexCount > kModelMaxVertices) {
        quillon::log_print("SMeshBuffers::Resize: %llu vertices are more than 16-bit indices reach",
                           (unsigned long long)vertexCount);
        return false;
    }
    const uint32_t indexCount = segments * rings * 6;
    if (!mesh->Resize((uint32_t)vertexCount, indexCount))
        return false;
    if (indexCount == 0)
        return true;
    auto* index = static_cast<uint16_t*>(LockWhole(mesh->indices.buffer));
    if (index == nullptr)
        return false;
    for (uint32_t r = 0; r < rings; ++r)
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = r * (segments + 1) + s, b = (r + 1) * (segments + 1) + s;
            *index++ = (uint16_t)a;
            *index++ = (uint16_t)(a + 1);
            *index++ = (uint16_t)b;
            *index++ = (uint16_t)(a + 1);
            *index++ = (uint16_t)(b + 1);
            *index++ = (uint16_t)b;
        }
    mesh->indices.buffer->Unlock();
    return true;
}

bool C3DModel::CreateSphere(uint32_t segmentsIn, uint32_t ringsIn, float startAngle, float endAngle) {
    if (!Create(segmentsIn, ringsIn))
        return false;
    SModelVertex* v = LockVertices();
    if (v == nullptr)
        return false;
    for (uint32_t r = 0; r <= rings; ++r) {
        const float f = rings == 0 ? 0.0f : (float)r / (float)rings;
        const float theta = startAngle + kEffectHalfPi + (endAngle - startAngle) * f;
        const float ring = std::cos(theta), y = std::sin(theta);
        for (uint32_t s = 0; s <= segments; ++s) {
            const float g = segments == 0 ? 0.0f : (float)s / (float)segments;
            const float phi = kEffectTwoPi * g - kEffectHalfPi;
            *v++ = {std::cos(phi) * ring, y, std::sin(phi) * ring, color, g, f};
        }
    }
    UnlockVertices();
    return true;
}

bool C3DModel::CreateCone(uint32_t segmentsIn, float topRadius, float bottomRadius) {
    if (!Create(segmentsIn, 1))
        return false;
    SModelVertex* v = LockVertices();
    if (v == nullptr)
        return false;
    for (const SModelVertex& shaped : ConeShape(segments, topRadius, bottomRadius)) {
        *v = shaped;
        (v++)->color = color;
    }
    UnlockVertices();
    return true;
}

bool C3DModel::SetColorGradient(float topR, float topG, float topB, float topA, float bottomR, float bottomG,
                                float bottomB, float bottomA, EaseFunc curve) {
    SModelVertex* v = LockVertices();
    if (v == nullptr)
        return false;
    for (uint32_t r = 0; r <= rings; ++r) {
        const float k = RowCurve(curve, r, rings);
        const D3DCOLOR c = PackChannels(topR + (bottomR - topR) * k, topG + (bottomG - topG) * k,
                                        topB + (bottomB - topB) * k, topA + (bottomA - topA) * k);
        for (uint32_t s = 0; s <= segments; ++s)
            (v++)->color = c;
    }
    color = PackChannels(topR, topG, topB, topA);
    UnlockVertices();
    return true;
}

bool C3DModel::SetAlphaGradient(int topAlpha, int bottomAlpha, EaseFunc curve) {
    SModelVertex* v = LockVertices();
    if (v == nullptr)
        return false;
    for (uint32_t r = 0; r <= rings; ++r) {
        const float k = RowCurve(curve, r, rings);
        const double step = std::trunc((double)k * (double)(bottomAlpha - topAlpha));
        const double alpha = std::clamp((double)topAlpha + (std::isfinite(step) ? step : 0.0), 0.0, 255.0);
        const D3DCOLOR a = (D3DCOLOR)alpha << 24;
        for (uint32_t s = 0; s <= segments; ++s, ++v)
            v->color = (v->color & 0x00FFFFFFu) | a;
    }
    UnlockVertices();
    return true;
}

bool C3DModel::SetUniformColor(D3DCOLOR value) {
    SModelVertex* v = LockVertices();
    if (v == nullptr)
        return false;
    for (uint32_t i = 0; i < mesh->vertices.count; ++i)
        v[i].color = value;
    color = value;
    UnlockVertices();
    return true;
}

bool C3DModel::SetUniformAlpha(int alpha) {
    SModelVertex* v = LockVertices();
    if (v == nullptr)
        return false;
    const D3DCOLOR a = (D3DCOLOR)std::clamp(alpha, 0, 255) << 24;
    for (uint32_t i = 0; i < mesh->vertices.count; ++i)
        v[i].color = (v[i].color & 0x00FFFFFFu) | a;
    color = (color & 0x00FFFFFFu) | a;
    UnlockVertices();
    return true;
}

bool C3DModel::Draw() {
    if (mesh == nullptr)
        return false;
    if (LitByScene()) {
        CStateRun::Restore(EStateKind::Render, D3DRS_LIGHTING);
        return DrawMesh();
    }
    CSharedStateGuard lighting(EStateKind::Render, D3DRS_LIGHTING, FALSE);
    return DrawMesh();
}

bool C3DModel::LitByScene() const {
    return mesh && (mesh->vertices.format & D3DFVF_NORMAL);
}

bool C3DModel::DrawMesh(bool formatMayStand) {
    return mesh && mesh->Draw(mesh->indices.count / 3, formatMayStand);
}

bool C3DModel::Shatter(const WCHAR* textureName, int layer, const D3DXMATRIX* positionTransform,
                       const D3DXMATRIX* textureTransform, float speed, double life) {
    SModelVertex* vertex = LockVertices();
    if (vertex == nullptr)
        return false;
    auto* index = static_cast<const uint16_t*>(LockWhole(mesh->indices.buffer));
    if (index == nullptr) {
        UnlockVertices();
        return false;
    }
    const uint32_t vertexCount = mesh->vertices.count;
    std::vector<D3DXVECTOR3> positions(vertexCount);
    std::vector<D3DXVECTOR2> coords(vertexCount);
    D3DXVECTOR3 centre(0, 0, 0);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        D3DXVECTOR3 p(vertex[i].x, vertex[i].y, vertex[i].z);
        D3DXVECTOR2 t(vertex[i].u, vertex[i].v);
        if (positionTransform)
            D3DXVec3TransformCoord(&p, &p, positionTransform);
        if (textureTransform)
            D3DXVec2TransformCoord(&t, &t, textureTransform);
        positions[i] = p;
        coords[i] = t;
        centre += p;
    }
    if (vertexCount != 0)
        centre /= (float)vertexCount;

    const uint32_t triangles = mesh->indices.count / 3;
    for (uint32_t t = 0; t < triangles; ++t) {
        const uint16_t corner[3] = {index[t * 3], index[t * 3 + 1], index[t * 3 + 2]};
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            continue;
        const D3DXVECTOR3 c =
            (positions[corner[0]] + positions[corner[1]] + positions[corner[2]]) * 0.33333334f;
        const double lifeTime = (0.7 + 0.6 * quillon::fx_random_real(kFxUnitFloat)) * life;
        D3DXVECTOR3 axis;
        const float e = kEffectTwoPi * quillon::fx_random_real(kFxUnitFloat);
        DirectionFromAngles(&axis, e, kEffectTwoPi * quillon::fx_random_real(kFxUnitFloat));
        const SBillboardParam param(0.0f, c, D3DXVECTOR2(1, 1), 0xFFFFFFFF, D3DXVECTOR4(0, 0, 1, 1));
        auto* triangle = new CTriangle(lifeTime, &param, layer);
        triangle->axis = axis;
        triangle->axisFlag = 1;
        if (CVertexMgr::AddPrimitive(triangle) == nullptr) {
            delete triangle;
            continue;
        }
        LoadEffectTexture(&triangle->texture, textureName);
        for (int k = 0; k < 3; ++k) {
            triangle->points[k] = positions[corner[k]] - c;
            triangle->uvOffsets[k] = coords[corner[k]];
            triangle->colors[k] = vertex[corner[k]].color;
        }
        D3DXVECTOR3 away = c - centre;
        D3DXVec3Normalize(&away, &away);
        triangle->positionTrack.func = &TrackRateVec3;
        triangle->positionTrack.ease.curve = &EaseSqrt;
        triangle->positionTrack.a = away * ((0.7f + 0.6f * quillon::fx_random_real(kFxUnitFloat)) * speed);
        triangle->rotationTrack.func = &TrackRateFloat;
        triangle->rotationTrack.ease.curve = &EaseLinear;
        triangle->rotationTrack.a = kEffectTwoPi * quillon::fx_random_real(kFxUnitFloat) - kEffectPi;
        triangle->alphaTrack.func = &TrackFadeEnvelope;
        triangle->alphaTrack.ease.curve = &EaseLinear;
        triangle->alphaTrack.a = 0.0f;
        triangle->alphaTrack.b = 0.7f;
    }
    mesh->indices.buffer->Unlock();
    UnlockVertices();
    return true;
}

// ---- Rotations ----

D3DXVECTOR3* MatrixRotationAxisBetween(D3DXVECTOR3* axis, float* angle, const D3DXVECTOR3* a,
                                       const D3DXVECTOR3* b) {
    D3DXVec3Cross(axis, a, b);
    const float length = D3DXVec3Length(axis);
    if (length < 1e-6f) {
        const D3DXVECTOR3 up(0, 1, 0), forward(0, 0, 1);
        D3DXVec3Cross(axis, &up, a);
        if (D3DXVec3Length(axis) < 1e-6f)
            D3DXVec3Cross(axis, &forward, a);
        *angle = 0.0f;
    } else {
        *angle = std::asin(std::min(length, 1.0f));
    }
    if (D3DXVec3Dot(a, b) < 0.0f)
        *angle = kEffectPi - *angle;
    return axis;
}

D3DXMATRIX* MatrixRotationAlign(D3DXMATRIX* out, const D3DXVECTOR3* from, const D3DXVECTOR3* reference,
                                const D3DXVECTOR3* to, const D3DXVECTOR3* referenceTarget) {
    D3DXVECTOR3 axis;
    float angle = 0;
    D3DXMATRIX first, second;
    MatrixRotationAxisBetween(&axis, &angle, from, to);
    D3DXMatrixRotationAxis(&first, &axis, angle);
    D3DXVECTOR3 carried;
    D3DXVec3TransformNormal(&carried, reference, &first);
    MatrixRotationAxisBetween(&axis, &angle, &carried, referenceTarget);
    D3DXMatrixRotationAxis(&second, &axis, angle);
    D3DXMatrixMultiply(out, &first, &second);
    return out;
}
