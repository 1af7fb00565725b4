// The camera sprites are drawn with in the 3D scene: where the camera stands and looks, the depth range and
// pixel scale of its projection, the matrix from world to screen pixels, and an optional ground matrix.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

struct SpriteCamera {
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 viewVector{0, 0, 1};   // unit
    float depthNear = 0, depthFar = 1; // z / w range of the view
    float pixelScale = 1;              // pixels per world unit at w = 1
    D3DXMATRIX viewProjection{};       // world to screen pixels (x, y) and depth z, before the divide by w
    const D3DXMATRIX* ground = nullptr;
};

// The camera a scene set, else one made from D3DApplication's camera, view, projection and viewport.
SpriteCamera CurrentSpriteCamera();
// A scene's own camera (copied); null returns to the one made from D3DApplication.
void SetSpriteCamera(const SpriteCamera* camera);
