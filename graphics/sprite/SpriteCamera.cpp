#include "graphics/sprite/SpriteCamera.h"

#include "app/D3DApplication.h"

namespace {

bool g_hasOwn = false;
SpriteCamera g_own;

} // namespace

void SetSpriteCamera(const SpriteCamera* camera) {
    g_hasOwn = camera != nullptr;
    if (camera)
        g_own = *camera;
}

SpriteCamera CurrentSpriteCamera() {
    if (g_hasOwn)
        return g_own;
    SpriteCamera c;
    D3DApplication* app = D3DApplication::Get();
    if (app == nullptr) {
        D3DXMatrixIdentity(&c.viewProjection);
        return c;
    }
    c.position = app->eye;
    const D3DXVECTOR3 look = app->lookAt - app->eye;
    if (D3DXVec3Length(&look) > 0)
        D3DXVec3Normalize(&c.viewVector, &look);
    const D3DVIEWPORT9& vp = app->viewport;
    const float hw = vp.Width * 0.5f, hh = vp.Height * 0.5f;
    c.depthNear = 0;
    c.depthFar = 1;
    c.pixelScale = app->projection._11 * hw;
    const D3DXMATRIX toScreen(hw, 0, 0, 0, 0, -hh, 0, 0, 0, 0, 1, 0, vp.X + hw, vp.Y + hh, 0, 1);
    c.viewProjection = D3DXMATRIX(app->view) * D3DXMATRIX(app->projection) * toScreen;
    return c;
}
