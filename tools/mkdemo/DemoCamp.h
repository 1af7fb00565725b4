// The camp's pictures and sounds of the demo data generator: the camp background (bmp/camp/bg_camp.png), the
// lists' icon sheet (bmp/battle/bt_icons16.png) and the shop's and the smithy's sounds (sound/se087.wav,
// ef228.wav).
#pragma once

#include <filesystem>

namespace mkdemo {

// A night camp, 1280 x 720: a sky over the ground with a fire's glow in the middle; the icon sheet; and the
// camp's sounds.
bool WriteCampPictures(const std::filesystem::path& out);
// Coins for a purchase or sale and a hammer's ring for a refine.
bool WriteCampSounds(const std::filesystem::path& out);

} // namespace mkdemo
