// Sprite drawing on screen: the cells of the current frame as screen quads with mirroring, scale, rotation
// about a pivot, per-cell angles and blend modes; the frame-end drawing of auto-drawn sprites.
#include "graphics/sprite/ISprite.h"
#include "graphics/sprite/SpriteDrawing.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "app/GraphicsDevice.h"
#include "app/Settings.h"
#include "graphics/sprite/SpriteRegistry.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <algorithm>
#include <cmath>

namespace spritedraw {

void SetBlendStates(IDirect3DDevice9* device, int mode) {
    DWORD src = D3DBLEND_SRCALPHA, dest = D3DBLEND_INVSRCALPHA;
    switch (mode) {
    case 2:
        dest = D3DBLEND_ONE;
        break;
    case 3:
        src = D3DBLEND_ZERO;
        dest = D3DBLEND_INVSRCCOLOR;
        break;
    case 4:
        src = D3DBLEND_ZERO;
        dest = D3DBLEND_INVDESTCOLOR;
        break;
    default:
        break;
    }
    device->SetRenderState(D3DRS_SRCBLEND, src);
    device->SetRenderState(D3DRS_DESTBLEND, dest);
}

DWORD MipFilter(DWORD minFilter, uint32_t flags) {
    if (g_settings.mipMap && minFilter > 1)
        return (flags & SPRITE_MIP_POINT) ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    return D3DTEXF_NONE;
}

MirroredCell Mirror(const SpriteCell& cell, uint32_t flags) {
    MirroredCell m;
    m.sL = (float)cell.left;
    m.sR = (float)cell.right;
    m.sT = (float)cell.top;
    m.sB = (float)cell.bottom;
    m.w = (float)(cell.right - cell.left);
    m.h = (float)(cell.bottom - cell.top);
    m.ox = (float)cell.ox;
    m.oy = (float)cell.oy;
    if (flags & SPRITE_MIRROR_X) {
        std::swap(m.sL, m.sR);
        m.ox = -m.w - m.ox;
    }
    if (flags & SPRITE_MIRROR_Y) {
        std::swap(m.sT, m.sB);
        m.oy = -m.h - m.oy;
    }
    return m;
}

D3DXMATRIX CellAngles(const SpriteCell& cell, uint32_t flags, float cx, float cy, bool withScale) {
    const bool mx = (flags & SPRITE_MIRROR_X) != 0, my = (flags & SPRITE_MIRROR_Y) != 0;
    const float yaw = my ? -cell.angle[1] : cell.angle[1];
    const float pitch = mx ? cell.angle[0] : -cell.angle[0];
    const float roll = (mx != my) ? cell.angle[2] : -cell.angle[2];
    D3DXMATRIX to, back, turn, scale;
    D3DXMatrixTranslation(&to, -cx, -cy, 0);
    D3DXMatrixTranslation(&back, cx, cy, 0);
    D3DXMatrixRotationYawPitchRoll(&turn, yaw, pitch, roll);
    if (withScale) {
        D3DXMatrixScaling(&scale, cell.scale[0], cell.scale[1], 1);
        return to * scale * turn * back;
    }
    return to * turn * back;
}

D3DXMATRIX RotationAbout(float rotation, float px, float py) {
    D3DXMATRIX to, back, turn;
    D3DXMatrixTranslation(&to, -px, -py, 0);
    D3DXMatrixRotationZ(&turn, rotation);
    D3DXMatrixTranslation(&back, px, py, 0);
    return to * turn * back;
}

D3DTexture* CellTexture(const SpriteData* data, const SpriteCell& cell) {
    if (cell.texture < 0 || cell.texture >= kSpriteMaxTextures)
        return nullptr;
    return data->textures[cell.texture].get();
}

void SetCellTexture(IDirect3DDevice9* device, D3DTexture* texture) {
    const HRESULT hr = device->SetTexture(0, texture ? texture->texture() : nullptr);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
}

} // namespace spritedraw

using namespace spritedraw;

void ISprite::Draw(bool setBlendStates) {
    bounds = RECT{0x7FFFFFFF, 0x7FFFFFFF, (LONG)0x80000001, (LONG)0x80000001};
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (data == nullptr || device == nullptr) {
        drawnThisFrame = 1;
        return;
    }
    const float zq = (flags & SPRITE_QUAD_DEPTH) ? z : 0.0f;
    bool rotationPending = rotation != 0;
    float pivotY = 0;
    for (const SpriteCell& cell : data->cells) {
        if ((int32_t)cell.frameId != frameId)
            continue;
        if (setBlendStates)
            SetBlendStates(device, CellBlendMode(cell));
        const MirroredCell m = Mirror(cell, flags);
        const float X0 = m.ox * scaleX, X1 = (m.w + m.ox) * scaleX, Y0 = m.oy * scaleY,
                    Y1 = (m.h + m.oy) * scaleY;
        float x0, y0, x1, y1;
        if (flags & SPRITE_FRACTIONAL) {
            x0 = x + X0;
            y0 = y + Y0;
            x1 = x + X1;
            y1 = y + Y1;
        } else {
            x0 = std::trunc(X0) + std::trunc(x);
            y0 = std::trunc(Y0) + std::trunc(y);
            x1 = std::trunc(X1) + std::trunc(x);
            y1 = std::trunc(Y1) + std::trunc(y);
        }
        if (filter != 0) {
            device->SetSamplerState(0, D3DSAMP_MINFILTER, (DWORD)filter);
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, (DWORD)filter);
        }
        DWORD savedMip = D3DTEXF_NONE;
        device->GetSamplerState(0, D3DSAMP_MIPFILTER, &savedMip);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, MipFilter((DWORD)filter, flags));
        if (rotationPending) {
            if (std::isnan(pivot))
                pivotY = (y0 + y1) * 0.5f;
            else
                pivotY = y + ((flags & SPRITE_MIRROR_Y) ? pivot : -pivot) * scaleY;
            rotationPending = false;
        }
        D3DTexture* texture = CellTexture(data, cell);
        if (rotation == 0 && !cell.HasAngles()) {
            const float dest[4] = {x0, y0, x1, y1};
            const float source[4] = {m.sL, m.sT, m.sR, m.sB};
            const float savedDepth = ScreenQuadDepth;
            ScreenQuadDepth = zq;
            D3DTexture::DrawQuad(texture, dest, texture ? source : nullptr, color, 0.0f);
            ScreenQuadDepth = savedDepth;
        } else {
            const float tw = texture && texture->width() ? (float)texture->width() : 1.0f;
            const float th = texture && texture->height() ? (float)texture->height() : 1.0f;
            ScreenVertex v[4] = {{x0, y0, zq, 1, color, m.sL / tw, m.sT / th},
                                 {x1, y0, zq, 1, color, m.sR / tw, m.sT / th},
                                 {x0, y1, zq, 1, color, m.sL / tw, m.sB / th},
                                 {x1, y1, zq, 1, color, m.sR / tw, m.sB / th}};
            D3DXMATRIX transform;
            D3DXMatrixIdentity(&transform);
            if (cell.HasAngles())
                transform = CellAngles(cell, flags, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, false);
            if (rotation != 0)
                transform = transform * RotationAbout(rotation, x, pivotY);
            for (ScreenVertex& vertex : v) {
                D3DXVECTOR2 p(vertex.x, vertex.y), out;
                D3DXVec2TransformCoord(&out, &p, &transform);
                vertex.x = out.x;
                vertex.y = out.y;
            }
            SetCellTexture(device, texture);
            device->SetFVF(kScreenFVF);
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
        }
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, savedMip);
        bounds.left = std::min<LONG>(bounds.left, ScreenLong(std::min(x0, x1)));
        bounds.top = std::min<LONG>(bounds.top, ScreenLong(std::min(y0, y1)));
        bounds.right = std::max<LONG>(bounds.right, ScreenLong(std::max(x0, x1)));
        bounds.bottom = std::max<LONG>(bounds.bottom, ScreenLong(std::max(y0, y1)));
    }
    drawnThisFrame = 1;
}

void ISprite::DrawAutoSprites() {
    std::vector<std::pair<ISprite*, int32_t>> pass;
    for (ISprite* s : spriteregistry::Sprites())
        pass.emplace_back(s, s->id);
    for (const auto& [sprite, spriteId] : pass) {
        if (!spriteregistry::IsLive(sprite, spriteId))
            continue;
        if (sprite->layer == 0 && sprite->data && (sprite->flags & SPRITE_AUTO_DRAW) &&
            !sprite->drawnThisFrame) {
            sprite->Draw(true);
            sprite->drawnThisFrame = 1;
        }
    }
}
