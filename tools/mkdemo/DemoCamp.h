// The camp's picture of the demo data generator: the camp background (bmp/camp/bg_camp.png).
#pragma once

#include <filesystem>

namespace mkdemo {

// A night camp, 1280 x 720: a sky over the ground with a fire's glow in the middle.
bool WriteCampPictures(const std::filesystem::path& out);

} // namespace mkdemo
