// The effect catalog's demo pictures (bmp/effect: rings, glows, streaks, smoke, sprite sheets) and its
// short effect sounds (sound/), drawn and synthesised here.
#pragma once

#include <filesystem>

namespace mkdemo {

// Every catalog texture into OUT/bmp/effect/NAME.png.
bool WriteEffectCatalogPictures(const std::filesystem::path& out);
// Every catalog sound into OUT/sound/NAME.wav.
bool WriteEffectCatalogSounds(const std::filesystem::path& out);

} // namespace mkdemo
