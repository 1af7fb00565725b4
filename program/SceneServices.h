// The scene's 3D layer reaches the effect framework through these adapters, installed at start-up.
#pragma once

namespace program {

// Puts the effect framework behind the scene's effect services.
void InstallSceneEffectServices();

} // namespace program
