// The scenario screen's composition for one frame: the scene beneath or the background colour, every scene
// object with its transition mask or mosaic, the effects of the scenario's layer, the manual-draw overlays
// and the curtain; and the cross-fade that freezes the picture just drawn and fades it out.
#pragma once

#include <functional>

void DrawScene(float scale);
// False when the screen could not be captured.
bool CrossFadeScene(float seconds);

namespace scenario {
// The battle interface's manual-draw overlays, drawn after the effects (nothing until that part installs it).
extern std::function<void()> drawManualOverlays;
// Installs the scene objects' update and drawing into the scenario player and the layer-picture reset hook.
void InstallSceneObjects();
} // namespace scenario
