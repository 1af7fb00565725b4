// How the scenario screen reaches the character layer: the scene's model services (running, load, duplicate,
// the frame's advance, the skip step and the release walk after drawing).
#pragma once

namespace live2d {

// Installs the scene's model services and the stands' per-frame hooks; the program calls it at start-up.
void InstallSceneModelServices();
// Runs every set-up model once with a step of 1 s (new motions show at once while skipping).
void StepLive2DOnce();

} // namespace live2d
