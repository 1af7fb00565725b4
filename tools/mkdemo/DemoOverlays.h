// The battle overlays' pictures of the demo: the radar's ring and markers, the sight's hole, and the
// full-screen alert, miasma and silence pictures.
#pragma once

#include <filesystem>

namespace mkdemo {

// "bmp/battle/radar.png" (64 x 64: the ring and markers 1 to 3 in its quarters), "bmp/battle/hole.png"
// (a soft round hole), and "bmp/battle/alert.png", "miasma.png", "silence.png" (1280 x 720 each, the
// "btImage" rows 1300 to 1302).
bool WriteOverlayPictures(const std::filesystem::path& out);

} // namespace mkdemo
