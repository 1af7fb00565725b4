// The demo pictures of the rune and ice spells and the small strikes: the three rune circles, the two ice
// shard sheets, the frying pan, and the textures of the ice cluster, the tornado and the rocks.
#pragma once

#include <filesystem>

namespace mkdemo {

// Into OUT/bmp/effect/NAME.png and OUT/mesh/effect/NAME.png.
bool WriteRuneAndIcePictures(const std::filesystem::path& out);

} // namespace mkdemo
