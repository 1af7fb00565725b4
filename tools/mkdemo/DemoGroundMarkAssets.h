// The demo pictures and sounds of the battle's pop-ups, floor marks and leaf showers: the digit sheet and the
// MISS and level-up words, the web, square runes and the yin-yang sign, the talisman and the leaves.
#pragma once

#include <filesystem>

namespace mkdemo {

// Into OUT/bmp/effect/NAME.png.
bool WriteGroundMarkPictures(const std::filesystem::path& out);
// Into OUT/sound/NAME.wav.
bool WriteGroundMarkSounds(const std::filesystem::path& out);

} // namespace mkdemo
