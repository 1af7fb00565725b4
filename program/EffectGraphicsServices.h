// The graphics assets effects reach through their graphics interface: mesh objects loaded from X files and
// shared by name, and field models (loaded, shared, bounded, faded and placed by a matrix).
#pragma once

class IEffectGraphics;

namespace program {

// The program-wide instance.
IEffectGraphics& EffectGraphicsServices();
// Installs it with SetEffectGraphics.
void InstallEffectGraphicsServices();

} // namespace program
