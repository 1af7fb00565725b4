// The character layer's compositing effect "Live2DScreen": technique "ShaderNames_Normal", one pass; the
// vertex stage passes the 2D position through as (x, y, 0, 1) and the texture coordinate as (u, 1 - v); the
// pixel stage returns the "mainTexture" sample times "baseColor". Vertices {FLOAT2 POSITION, FLOAT2
// TEXCOORD}.
#pragma once

// Registers the effect under its name (D3DXRegisterEffect); calling again changes nothing.
void D3DXRegisterLive2DEffects();
