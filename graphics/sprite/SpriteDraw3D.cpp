// Sprite drawing in the 3D scene: camera-facing quads placed at the sprite's world position, leaning and
// ordered by depth, optionally upright and split at the anchor line, optionally lit by the scene's lights.
#include "graphics/sprite/ISprite.h"
#include "graphics/sprite/SpriteCamera.h"
#include "graphics/sprite/SpriteDrawing.h"

#include "app/D3DTexture.h"
#include "app/GraphicsDevice.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace spritedraw;

namespace {

constexpr float kSpriteDraw3DPi = 3.1415927f;

struct Projected {
    float depth, rhw;
    bool inside;
};

// Projects a world point leaned back by its height and moved forward by the part's bias.
Projected Project(const SpriteCamera& cam, const D3DXVECTOR3& p, float lean, float bias, bool noCull) {
    const D3DXVECTOR3 leaned(p.x, p.y, p.z + p.y * lean + bias);
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, &leaned, &cam.viewProjection);
    const float depth = h.z / h.w;
    const bool inside = depth >= cam.depthNear && depth <= cam.depthFar;
    return {inside || noCull ? depth : h.z, 1.0f / h.w, inside};
}

// The blended light direction of the lights around the anchor: the vertex normal of lit sprites is its
// opposite. Zero when no light contributes.
D3DXVECTOR3 SpriteDraw3DLightDirection(IDirect3DDevice9* device, const D3DXVECTOR3& anchor,
                                       const D3DXVECTOR3& eye) {
    struct Contribution {
        float weight;
        D3DXVECTOR3 direction;
    };
    std::vector<Contribution> lights;
    D3DXVECTOR3 v = anchor - eye;
    D3DXVec3Normalize(&v, &v);
    for (DWORD i = 0; i < 8; ++i) {
        BOOL enabled = FALSE;
        D3DLIGHT9 light{};
        if (FAILED(device->GetLightEnable(i, &enabled)) || !enabled || FAILED(device->GetLight(i, &light)))
            continue;
        float attenuation = 1;
        D3DXVECTOR3 l;
        if (light.Type == D3DLIGHT_DIRECTIONAL) {
            l = D3DXVECTOR3(light.Direction);
        } else {
            const D3DXVECTOR3 position(light.Position);
            l = anchor - position;
            const float d = D3DXVec3Length(&l);
            if (d > light.Range)
                continue;
            const float denominator =
                light.Attenuation0 + light.Attenuation1 * d + light.Attenuation2 * d * d;
            attenuation = denominator != 0 ? 1.0f / denominator : 0.0f;
            if (!(attenuation > 0))
                continue;
        }
        const float hi = std::max({light.Diffuse.r, light.Diffuse.g, light.Diffuse.b});
        const float lo = std::min({light.Diffuse.r, light.Diffuse.g, light.Diffuse.b});
        const float lightness = (hi + lo) / 2;
        if (!(lightness > 0))
            continue;
        D3DXVec3Normalize(&l, &l);
        D3DXVECTOR3 blended = (l + v) / 2;
        D3DXVec3Normalize(&blended, &blended);
        lights.push_back({lightness * attenuation, blended});
    }
    if (lights.empty())
        return D3DXVECTOR3(0, 0, 0);
    std::stable_sort(lights.begin(), lights.end(),
                     [](const Contribution& a, const Contribution& b) { return a.weight > b.weight; });
    D3DXVECTOR3 d = lights[0].direction;
    float w = lights[0].weight;
    for (size_t i = 1; i < lights.size(); ++i) {
        const float t = lights[i].weight / w / 2;
        if (w <= 0 || t <= 0)
            break;
        w = w + (lights[i].weight - w) * t;
        d = d + (lights[i].direction - d) * t;
        D3DXVec3Normalize(&d, &d);
    }
    return d;
}

// The cell's screen corners (x0, y0, x1, y1) for the anchor at (sx, sy) and pixel scale k.
void CellCorners(const MirroredCell& m, float sx, float sy, float k, float scaleX, float scaleY,
                 float out[4]) {
    out[0] = sx + m.ox * scaleX * k;
    out[1] = sy + m.oy * scaleY * k;
    out[2] = sx + (m.ox + m.w) * scaleX * k;
    out[3] = sy + (m.oy + m.h) * scaleY * k;
}

} // namespace

bool SpriteCellInPass(int pass, int textureMode, int effectiveMode) {
    return pass == 5 ? textureMode < 5 : effectiveMode == pass;
}

void ISprite::DrawTransformed(int pass) {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (data == nullptr || device == nullptr) {
        drawnThisFrame = 1;
        return;
    }
    const SpriteCamera cam = CurrentSpriteCamera();
    const bool lit = (flags & SPRITE_LIT) != 0;
    const bool noCull = (flags & SPRITE_NO_DEPTH_CULL) != 0;
    const bool upright = (flags & (SPRITE_UPRIGHT | SPRITE_FRACTIONAL)) != 0;

    // Lighting: a material of the sprite's colour and one normal for the whole sprite.
    D3DMATERIAL9 savedMaterial{};
    D3DVIEWPORT9 viewport{};
    D3DXMATRIX projection, view, world;
    D3DXVECTOR3 normal(0, 0, -1);
    if (lit) {
        device->GetMaterial(&savedMaterial);
        device->GetViewport(&viewport);
        device->GetTransform(D3DTS_PROJECTION, &projection);
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetTransform(D3DTS_WORLD, &world);
        D3DMATERIAL9 material{};
        const float r = ((color >> 16) & 0xFF) * brightness / 255,
                    g = ((color >> 8) & 0xFF) * brightness / 255, b = (color & 0xFF) * brightness / 255,
                    a = (color >> 24) / 255.0f;
        material.Diffuse = material.Ambient = D3DCOLORVALUE{r, g, b, a};
        device->SetMaterial(&material);
        const D3DXVECTOR3 d =
            SpriteDraw3DLightDirection(device, D3DXVECTOR3(x, y, z) + offset3D, cam.position);
        if (d != D3DXVECTOR3(0, 0, 0))
            normal = -d;
    }

    DWORD savedMip = D3DTEXF_NONE, minFilter = D3DTEXF_POINT, savedCull = D3DCULL_CCW;
    device->GetSamplerState(0, D3DSAMP_MIPFILTER, &savedMip);
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, MipFilter(minFilter, flags));
    device->GetRenderState(D3DRS_CULLMODE, &savedCull);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    const float lean = 0.15f * depthBiasScale;
    bool rotationPending = rotation != 0;
    float pivotY = 0;
    int part = -1;
    for (const SpriteCell& cell : data->cells) {
        if ((int32_t)cell.frameId != frameId)
            continue;
        ++part;
        if (cell.bottom == cell.top)
            continue; // no height to place
        const int textureMode = cell.texture < kSpriteMaxTextures ? data->blendModes[cell.texture] : 0;
        if (!SpriteCellInPass(pass, textureMode, CellBlendMode(cell)))
            continue;
        const D3DXVECTOR3 anchor = D3DXVECTOR3(x, y, z) + offset3D - cam.viewVector * depthPull;
        D3DXVECTOR4 h;
        D3DXVec3Transform(&h, &anchor, &cam.viewProjection);
        const float anchorDepth = h.z / h.w;
        if (!noCull && !(anchorDepth >= cam.depthNear && anchorDepth <= cam.depthFar))
            continue;
        const float sx = h.x / h.w, sy = h.y / h.w;
        const float k = cam.pixelScale * (1.0f / h.w) / pixelsPerUnit;
        const MirroredCell m = Mirror(cell, flags);
        float c[4];
        CellCorners(m, sx, sy, k, scaleX, scaleY, c);

        // Depths: later parts stand in front of earlier ones, higher points lean back.
        const float bias = -1.75f * depthBiasScale * (float)part;
        const float height = m.h;
        const float worldHeight = height / pixelsPerUnit * scaleY;
        const float ratio = height != 0 ? (float)cell.oy / height : 0.0f;
        const float yTop = anchor.y - ratio * worldHeight;
        const float yBottom = anchor.y - (ratio + 1) * worldHeight;

        if (rotationPending) {
            if (std::isnan(pivot))
                pivotY = (c[1] + c[3]) * 0.5f;
            else
                pivotY = sy + ((flags & SPRITE_MIRROR_Y) ? pivot : -pivot) * k * scaleY;
            rotationPending = false;
        }
        const bool scaled = cell.scale[0] != 1 || cell.scale[1] != 1;
        const bool transformed = cell.HasAngles() || scaled || rotation != 0;
        D3DXMATRIX transform;
        D3DXMatrixIdentity(&transform);
        if (cell.HasAngles() || scaled)
            transform = CellAngles(cell, flags, (c[0] + c[2]) * 0.5f, (c[1] + c[3]) * 0.5f, true);
        if (rotation != 0)
            transform = transform * RotationAbout(rotation, sx, pivotY);

        D3DTexture* texture = CellTexture(data, cell);
        const float tw = texture && texture->width() ? (float)texture->width() : 1.0f;
        const float th = texture && texture->height() ? (float)texture->height() : 1.0f;
        const float u0 = m.sL / tw, u1 = m.sR / tw, v0 = m.sT / th, v1 = m.sB / th;

        ScreenVertex v[6];
        int count = 4;
        if (upright) {
            const Projected p0 = Project(cam, D3DXVECTOR3(anchor.x, yTop, anchor.z), lean, bias, noCull);
            const Projected p1 = Project(cam, anchor, lean, bias, noCull);
            const float back = (1 - std::fabs(cam.viewVector.y)) * kSpriteDraw3DPi * (anchor.y - yBottom);
            Projected p2 = Project(cam, D3DXVECTOR3(anchor.x, anchor.y, anchor.z - back), lean, bias, noCull);
            const float f = yBottom != yTop ? (anchor.y - yTop) / (yBottom - yTop) : 1.0f;
            if ((flags & SPRITE_FRACTIONAL) && cam.ground && cam.position.y > (y + offset3D.y)) {
                // The bottom corners dropped onto the ground plane through the anchor, seen from the eye.
                D3DXPLANE plane;
                const D3DXVECTOR3 up(0, 1, 0);
                D3DXPlaneFromPointNormal(&plane, &anchor, &up);
                for (float cornerX : {c[0], c[2]}) {
                    D3DXVECTOR3 onScreen(cornerX, c[3], 0), world, hit;
                    D3DXVec3TransformCoord(&world, &onScreen, cam.ground);
                    if (D3DXPlaneIntersectLine(&hit, &plane, &cam.position, &world)) {
                        const Projected q = Project(cam, hit, 0, 0, true);
                        p2.depth = std::min(p2.depth, q.depth);
                    }
                }
            }
            if (!transformed && f < 1) {
                const float vm = v0 + (v1 - v0) * f;
                v[0] = {c[0], c[1], p0.depth, p1.rhw, color, u0, v0};
                v[1] = {c[2], c[1], p0.depth, p1.rhw, color, u1, v0};
                v[2] = {c[0], sy, p1.depth, p1.rhw, color, u0, vm};
                v[3] = {c[2], sy, p1.depth, p1.rhw, color, u1, vm};
                v[4] = {c[0], c[3], p2.depth, p1.rhw, color, u0, v1};
                v[5] = {c[2], c[3], p2.depth, p1.rhw, color, u1, v1};
                count = 6;
            } else {
                v[0] = {c[0], c[1], p0.depth, p0.rhw, color, u0, v0};
                v[1] = {c[2], c[1], p0.depth, p0.rhw, color, u1, v0};
                v[2] = {c[0], c[3], p1.depth, p1.rhw, color, u0, v1};
                v[3] = {c[2], c[3], p1.depth, p1.rhw, color, u1, v1};
            }
        } else {
            const Projected top = Project(cam, D3DXVECTOR3(anchor.x, yTop, anchor.z), lean, bias, noCull);
            const Projected bottom =
                Project(cam, D3DXVECTOR3(anchor.x, yBottom, anchor.z), lean, bias, noCull);
            v[0] = {c[0], c[1], top.depth, top.rhw, color, u0, v0};
            v[1] = {c[2], c[1], top.depth, top.rhw, color, u1, v0};
            v[2] = {c[0], c[3], bottom.depth, bottom.rhw, color, u0, v1};
            v[3] = {c[2], c[3], bottom.depth, bottom.rhw, color, u1, v1};
        }
        if (transformed) {
            for (int i = 0; i < count; ++i) {
                D3DXVECTOR2 p(v[i].x, v[i].y), out;
                D3DXVec2TransformCoord(&out, &p, &transform);
                v[i].x = out.x;
                v[i].y = out.y;
            }
        }
        if ((color >> 24) == 0)
            continue;
        SetCellTexture(device, texture);
        if (lit) {
            LitVertex w[6];
            D3DXVECTOR3 screen[6], placed[6];
            for (int i = 0; i < count; ++i)
                screen[i] = D3DXVECTOR3(v[i].x, v[i].y, anchorDepth);
            if (D3DXVec3UnprojectArray(placed, sizeof(D3DXVECTOR3), screen, sizeof(D3DXVECTOR3), &viewport,
                                       &projection, &view, &world, (UINT)count) == nullptr)
                continue;
            for (int i = 0; i < count; ++i)
                w[i] = {placed[i].x, placed[i].y, placed[i].z, normal.x, normal.y, normal.z, v[i].u, v[i].v};
            device->SetFVF(kLitFVF);
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, (UINT)count - 2, w, sizeof(LitVertex));
        } else {
            device->SetFVF(kScreenFVF);
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, (UINT)count - 2, v, sizeof(ScreenVertex));
        }
    }
    device->SetRenderState(D3DRS_CULLMODE, savedCull);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, savedMip);
    if (lit)
        device->SetMaterial(&savedMaterial);
    drawnThisFrame = 1;
}

void ISprite::CollectScreenRects(int mode, std::vector<SpriteRect>* rects) const {
    if (data == nullptr || rects == nullptr)
        return;
    const SpriteCamera cam = CurrentSpriteCamera();
    for (const SpriteCell& cell : data->cells) {
        if ((int32_t)cell.frameId != frameId || CellBlendMode(cell) != mode)
            continue;
        const D3DXVECTOR3 anchor = D3DXVECTOR3(x, y, z) + offset3D - cam.viewVector * depthPull;
        D3DXVECTOR4 h;
        D3DXVec3Transform(&h, &anchor, &cam.viewProjection);
        const float depth = h.z / h.w;
        if (!(depth >= cam.depthNear && depth <= cam.depthFar))
            continue;
        const float k = cam.pixelScale * (1.0f / h.w) / pixelsPerUnit;
        float c[4];
        CellCorners(Mirror(cell, flags), h.x / h.w, h.y / h.w, k, scaleX, scaleY, c);
        const float cx = (c[0] + c[2]) * 0.5f, cy = (c[1] + c[3]) * 0.5f;
        rects->push_back({cx + (c[0] - cx) * cell.scale[0], cy + (c[1] - cy) * cell.scale[1],
                          cx + (c[2] - cx) * cell.scale[0], cy + (c[3] - cy) * cell.scale[1]});
    }
}
