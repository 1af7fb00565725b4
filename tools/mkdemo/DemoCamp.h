// The camp's pictures of the demo data generator: the camp background (bmp/camp/bg_camp.png) and the lists'
// icon sheet (bmp/battle/bt_icons16.png).
#pragma once

#include <filesystem>

namespace mkdemo {

// A night camp, 1280 x 720: a sky over the ground with a fire's glow in the middle; and the icon sheet.
bool WriteCampPictures(const std::filesystem::path& out);

} // namespace mkdemo
