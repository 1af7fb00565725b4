// The field renderer's effects: "ShadowMap" (technique "RenderShadowScene"; pass 0 writes the casters' light
// depth into the red channel, pass 1 multiplies the frame where a receiver is shadowed) and "NormalMap" (the
// field materials' techniques DefaultMap, DefaultMap2, NormalMap, ParallaxMap, ReflectMap, WaterMap, UnderMap
// and WaterUnderMap; "LightObj" takes eight 104-byte lights, "Material" one 68-byte material; "FogColor" is
// the device's fog colour, mixed in by the effect itself).
#pragma once

// Registers the effects under their names (D3DXRegisterEffect); calling again changes nothing.
void D3DXRegisterFieldEffects();
// The "NormalMap" effect alone (D3DXRegisterFieldEffects registers it too).
void D3DXRegisterNormalMapEffect();
