// The scene's 3D layer reaches the effect framework through these adapters, installed at start-up.
#pragma once

namespace script {

// Puts the effect framework behind the scene's effect services: effects advance with the field's frames and
// draw in its layers; a shaken field camera draws its offsets from the effects' random source.
void InstallSceneEffectServices();

} // namespace script
