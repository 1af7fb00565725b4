// The scenario screen's effects: "transition" (technique "universal", float "Smooth"): draws the picture of
// texture stage 0 on pre-transformed vertices with the mask of stage 1 (its coordinates from the set the
// stage's D3DTSS_TEXCOORDINDEX names). With p the vertex alpha, m the mask's red and s = Smooth, the alpha is
// clamp((p (1 + s) - m) / s, 0, 1) times the picture's alpha; s <= 0 gives a hard edge (p >= m).
#pragma once

// Registers the effects under their names (D3DXRegisterEffect); calling again changes nothing.
void D3DXRegisterSceneEffects();
