// The battle actors' decoration pictures of the demo: the angry emotion mark, the footers' frames and HP
// gauges, and the condition icons.
#pragma once

#include <filesystem>

namespace mkdemo {

// "bmp/battle/decor.png": a 256 x 200 sheet (the "btImage" rows 1019, 1020, 1121 to 1123 and 1212 to 1231
// cut their cells from it).
bool WriteDecorationPictures(const std::filesystem::path& out);

} // namespace mkdemo
