// The demo pictures of the lightning, spear, talisman and sphere effects: the spray pieces' sheet, the
// spear and sword strips, the heart and the spiral glow.
#pragma once

#include <filesystem>

namespace mkdemo {

// Into OUT/bmp/effect/NAME.png.
bool WriteBoltAndSpearPictures(const std::filesystem::path& out);

} // namespace mkdemo
