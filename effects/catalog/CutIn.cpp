// Cut-in pictures and the catalog rows that reach them.
#include "effects/catalog/CutIn.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "app/InterfaceScale.h"
#include "effects/Billboard.h"
#include "effects/EffectSound.h"
#include "effects/EffectView.h"
#include "effects/RenderStateGuard.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "qlib/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace catalogkit;

namespace {

constexpr int kPictureKind = 17;
constexpr int kCutInEffectTextureKind = 19;

// A colour channel 0..1 as a byte: 255 from 1 up, 0 from 0 down, else rounded half up.
uint32_t CutInChannelByte(float v) {
    if (v >= 1)
        return 255;
    if (v <= 0)
        return 0;
    return (uint32_t)(v * 255 + 0.5f);
}

} // namespace

std::string CutInPictureName(int number, int letter) {
    char name[64];
    if (letter < 0)
        std::snprintf(name, sizeof name, number < 1000 ? "effect\\cut%03d" : "effect\\cut%04d", number);
    else
        std::snprintf(name, sizeof name,
                      number < 100    ? "effect\\cutin%02d%c"
                      : number < 1000 ? "effect\\cutin%03d%c"
                                      : "effect\\cutin%04d%c",
                      number, 'a' + letter);
    return name;
}

namespace efEffect {

CCutIn::CCutIn(int pictureNumber, int letter, int secondPicture, float intensityIn, const float position[3],
               const float scale[2], uint8_t mirrorIn, uint8_t sound)
    : CEffect(8, kEffectGroupNormal, 1, 0.0, 3), interfaceScale((float)InterfaceScale()),
      intensity(intensityIn), mirror(mirrorIn) {
    LoadPicture(0, CutInPictureName(pictureNumber, letter));
    if (secondPicture != 0)
        LoadPicture(1, CutInPictureName(secondPicture, letter < 0 ? 0 : letter));
    if (pictureNumber == 10) {
        pictureOffset[0] = D3DXVECTOR2(-30, 150);
        SetUpSlideThrough(D3DXVECTOR3(-1, 0, 0), D3DXVECTOR3(-1, 1, 0));
    }
    if (phaseDurations.empty())
        for (int i = 0; i < laneCount; ++i)
            for (int k = 0; k < 2; ++k) {
                lanes[i].position[k] = D3DXVECTOR3(position[0], position[1], position[2]);
                lanes[i].scale[k] = D3DXVECTOR2(scale[0], scale[1]);
            }
    if (sound) {
        PlayEffectSE(u"ef70z2", 100, 0);
        PlayEffectSE(u"ef906", 100, 0.9);
        PlayEffectSE(u"ef907", 100, 0.9);
    } else {
        PlayEffectSE(u"ef720", 100, 0);
    }
}

CCutIn::~CCutIn() {
    for (C2DPlane*& plane : stripes) {
        delete plane;
        plane = nullptr;
    }
}

void CCutIn::LoadPicture(int slot, const std::string& name) {
    WCHAR wide[514];
    TRANS_CODE::ansi_to_wide_path(name.c_str(), wide);
    std::u16string path = CreateFileName(kPictureKind, wide);
    if (PathIsRelativeW(path.c_str()))
        path = CreateFileName(kCutInEffectTextureKind, path.c_str());
    D3DTexture* texture = nullptr;
    if (SUCCEEDED(D3DTexture::Acquire(path.c_str(), &texture, 0, 0, GetEffectTextureFormat(path.c_str()))) &&
        texture) {
        resources.textures.push_back(texture);
        picture[slot].reset(texture);
    }
    pictureScale[slot] = D3DXVECTOR2(1, 1);
}

void CCutIn::SetUpSlideThrough(D3DXVECTOR3 d, D3DXVECTOR3 e) {
    D3DVIEWPORT9 vp{0, 0, 1280, 720, 0, 1};
    if (IDirect3DDevice9Ex* device = EffectDevice())
        device->GetViewport(&vp);
    const float W = (float)vp.Width, H = (float)vp.Height;
    const float diag = std::sqrt(W * W + H * H), L = 2 * diag;
    D3DXVec3Normalize(&d, &d);
    D3DXVec3Normalize(&e, &e);
    phaseDurations = {0.26666666666666666, 0.6, 0.26666666666666666, laneCount * trailInterval};
    phaseCurves = {&EaseSqrt, &EaseLinear, &EaseSquare, nullptr};
    keys[0] = {-L * d, -40.0f * d, 40.0f * d, L * e};
    keys[1] = {L * e, 40.0f * d, -40.0f * d, -L * d};
    glowKeys = {0, 0, 0, 1};
    for (int i = 0; i < laneCount; ++i)
        for (int k = 0; k < 2; ++k) {
            lanes[i].position[k] = keys[k][0];
            lanes[i].scale[k] = D3DXVECTOR2(1, 1);
        }
    const double T = phaseDurations[0] + phaseDurations[1] + phaseDurations[2];
    const D3DXVECTOR3 centre(W / 2 + (float)vp.X, H / 2 + (float)vp.Y, depthReference);
    const float r = std::atan2(e.y, e.x) + 1.5707964f;
    const struct {
        D3DCOLOR colour;
        D3DXVECTOR4 uv;
        float p1;
        float rate;
        double start;
    } planes[2] = {{0xC8FFFFFF, {0, 0, 2.0f, 1.0f}, 0.25f, 1.0f, 0},
                   {0x64FFFFFF, {0, 0, 1.5f, 1.0f}, 0.5f, 1.5f, 0.1}};
    for (int k = 0; k < 2; ++k) {
        delete stripes[k];
        SBillboardParam p = Param(centre, 0.6f * diag, 0.6f * diag, planes[k].colour, r, planes[k].uv);
        auto* plane = new C2DPlane(T, &p, 5);
        LoadEffectTexture(&plane->texture, u"cutin");
        Fade(plane, planes[k].p1, 0.75);
        plane->rectTrack.func = &TrackRateRect;
        plane->rectTrack.ease.curve = &EaseSquare;
        plane->rectTrack.a = D3DXVECTOR4(0, planes[k].rate, 0, planes[k].rate);
        plane->time = planes[k].start;
        stripes[k] = plane;
    }
    if (flashPlane) {
        const D3DCOLOR flash = 0x80000000u | CutInChannelByte(colour.x) << 16 |
                               CutInChannelByte(colour.y) << 8 | CutInChannelByte(colour.z);
        SBillboardParam p = Param(D3DXVECTOR3(centre.x, centre.y, 0), 0.6f * diag, 0.6f * diag, flash,
                                  r + 1.5707964f, D3DXVECTOR4(0.1f, 0.6f, 0.4f, 1.4f));
        if (CBillboard* plane = AddPiece(new C2DPlane(T, &p, 5), u"effect06"))
            Fade(plane, 0.25, 0.75);
    }
}

bool CCutIn::Update(double dt) {
    double start = 0;
    for (size_t i = 0; i < phaseDurations.size(); ++i) {
        const double end = start + phaseDurations[i];
        if (phaseCurves[i] == nullptr) {
            if (end <= time)
                return false;
            lanes[0].position[0] = keys[0][i];
            lanes[0].position[1] = keys[1][i];
            glow = glowKeys[i];
            break;
        }
        if (time < end) {
            const float f = (float)((time - start) / phaseDurations[i]);
            for (int k = 0; k < 2; ++k)
                lanes[0].position[k] = keys[k][i] + (keys[k][i + 1] - keys[k][i]) * phaseCurves[i](f);
            glow = glowKeys[i] + (glowKeys[i + 1] - glowKeys[i]) * f;
            break;
        }
        start = end;
    }
    for (C2DPlane*& plane : stripes) {
        if (plane == nullptr)
            continue;
        plane->time += dt;
        if (plane->time >= 0 && !plane->Update(dt)) {
            delete plane;
            plane = nullptr;
        }
    }
    for (int64_t n = Emissions(time, dt, trailInterval); n > 0; --n)
        for (int j = laneCount - 2; j >= 0; --j)
            lanes[j + 1] = lanes[j];
    return true;
}

void CCutIn::DrawPicture(int slot, const Lane& lane, int laneIndex, const int viewport[2]) {
    D3DTexture* texture = picture[slot].get();
    if (texture == nullptr)
        return;
    // Mirrored by reading the picture from right to left; the quad stays where it is.
    const int w = (int)texture->pictureWidth(), h = (int)texture->pictureHeight();
    const int source[4] = {mirror ? w : 0, 0, mirror ? 0 : w, h};
    const float aspect = h != 0 ? (float)w / (float)h : 1.0f;
    const D3DXVECTOR2 s(lane.scale[slot].x * pictureScale[slot].x * interfaceScale,
                        lane.scale[slot].y * pictureScale[slot].y * interfaceScale);
    const int halfHeight = (int)(s.y * 512), halfWidth = (int)(s.x * 512 * aspect);
    const int cx = (int)lane.position[slot].x, cy = (int)lane.position[slot].y;
    RECT rect;
    SetRect(&rect, cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight);
    const CEffectView* view = CEffectView::Get();
    OffsetRect(&rect, (int)(s.x * pictureOffset[slot].x + view->halfWidth + (float)viewport[0]),
               (int)(s.y * pictureOffset[slot].y + view->halfHeight + (float)viewport[1]));
    const float f = (float)(laneCount - laneIndex) / (float)laneCount;
    const uint32_t red = CutInChannelByte(colour.x + f * (1 - colour.x));
    const uint32_t green = CutInChannelByte(colour.y + f * (1 - colour.y));
    const uint32_t blue = CutInChannelByte(colour.z + f * (1 - colour.z));
    const float a = glow < 0.5f ? 1.0f : 2 - 2 * glow;
    const uint32_t alpha = (uint32_t)(255 * a * intensity * f * (laneIndex > 0 ? 0.4f : 1.0f));
    const int dest[4] = {rect.left, rect.top, rect.right, rect.bottom};
    D3DTexture::Draw(texture, dest, source, alpha << 24 | red << 16 | green << 8 | blue, 0);
    if (glow > 0) {
        const uint32_t g = (uint32_t)(glow * 255);
        CTextureStageStateGuard bright(0, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
        CRenderStateGuard add(D3DRS_DESTBLEND, D3DBLEND_ONE);
        D3DTexture::Draw(texture, dest, source, alpha << 24 | g << 16 | g << 8 | g, 0);
    }
}

bool CCutIn::Draw() {
    if (intensity == 0 || !picture[0])
        return true;
    D3DApplication* app = EffectApplication();
    float depth = ScreenQuadDepth;
    if (app) {
        D3DXMATRIX viewProjection;
        const D3DXMATRIX view(app->view), projection(app->projection);
        D3DXMatrixMultiply(&viewProjection, &view, &projection);
        const D3DXVECTOR3 reference(app->lookAt.x, app->lookAt.y, depthReference);
        D3DXVECTOR3 projected;
        D3DXVec3TransformCoord(&projected, &reference, &viewProjection);
        depth = projected.z;
    }
    struct DepthScope {
        float saved = ScreenQuadDepth;
        ~DepthScope() { ScreenQuadDepth = saved; }
    } restore;
    ScreenQuadDepth = depth;
    D3DVIEWPORT9 vp{0, 0, 0, 0, 0, 1};
    if (IDirect3DDevice9Ex* device = EffectDevice())
        device->GetViewport(&vp);
    const int viewport[2] = {(int)vp.X, (int)vp.Y};
    CTextureStageStateGuard modulate(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    CRenderStateGuard source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    CRenderStateGuard destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    CRenderStateGuard depthTest(D3DRS_ZENABLE, FALSE);
    CRenderStateGuard depthWrite(D3DRS_ZWRITEENABLE, FALSE);
    for (C2DPlane* plane : stripes) {
        if (plane == nullptr)
            continue;
        CSamplerStateGuard wrapU(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        CSamplerStateGuard wrapV(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        CRenderStateGuard alphaSource(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        CRenderStateGuard additive(D3DRS_DESTBLEND, D3DBLEND_ONE);
        plane->current.position.z = depth;
        plane->DrawSingle();
    }
    for (int i = laneCount - 1; i >= 0; --i) {
        DrawPicture(1, lanes[i], i, viewport);
        DrawPicture(0, lanes[i], i, viewport);
    }
    return true;
}

} // namespace efEffect

efEffect::CCutIn* BuildCutIn(int picture, int letter, float scale, int mirrorSign, uint8_t sound) {
    const float position[3] = {0, 0, 0};
    const float scales[2] = {scale, scale};
    effectInterfaceFlag = 1;
    auto* cutIn = new efEffect::CCutIn(picture, letter, 0, 1.0f, position, scales, mirrorSign < 0, sound);
    effectInterfaceFlag = 0;
    return cutIn;
}

namespace {

// Rows: picture, letter, second picture, intensity, position, scale pair (a point's x and y), mirror flag,
// sound flag.
CEffect* CutInOp(CatalogCall& c) {
    const int32_t pictureNumber = c.Int(10);
    const int32_t letter = c.Int(-1);
    const int32_t second = c.Int(0);
    const float intensity = c.Float(1.0f);
    const D3DXVECTOR3 at = c.OptionalPoint().value_or(D3DXVECTOR3(0, 0, 0));
    const D3DXVECTOR3 scale = c.OptionalPoint().value_or(D3DXVECTOR3(1, 1, 0));
    const float position[3] = {at.x, at.y, at.z};
    const float scales[2] = {scale.x, scale.y};
    const uint8_t mirror = (uint8_t)(c.Int(0) != 0);
    new efEffect::CCutIn(pictureNumber, letter, second, intensity, position, scales, mirror,
                         (uint8_t)(c.Int(0) != 0));
    return nullptr;
}

// Rows: picture, letter, scale (s), mirror sign, sound flag.
CEffect* BuildCutInOp(CatalogCall& c) {
    const int32_t pictureNumber = c.Int(10);
    const int32_t letter = c.Int(0);
    const float scale = c.Float(c.Scale());
    const int32_t mirrorSign = c.Int(1);
    BuildCutIn(pictureNumber, letter, scale, mirrorSign, (uint8_t)(c.Int(0) != 0));
    return nullptr;
}

const CatalogOpRow kCutInRows[] = {
    {CatalogOp::CCutIn, &CutInOp},
    {CatalogOp::SpawnEffect406, &BuildCutInOp},
};

} // namespace

std::span<const CatalogOpRow> CutInOps() {
    return kCutInRows;
}
