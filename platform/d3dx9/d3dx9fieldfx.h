// The field renderer's effects: "ShadowMap" (technique "RenderShadowScene"; pass 0 writes the casters' light
// depth into the red channel, pass 1 multiplies the frame where a receiver is shadowed).
#pragma once

// Registers the effects under their names (D3DXRegisterEffect); calling again changes nothing.
void D3DXRegisterFieldEffects();
