// The effect test character's sprite sheet (demo/sprite/efftest.json cuts its cells from it).
#pragma once

#include <filesystem>

namespace mkdemo {

// sprite/efftest_sheet.png: 4 frames of 64 x 96 for each motion (STAND, RUN, ATTACK0, CAST0) in two
// directions, row by row: seen from the front, turned a little to the right (_1), then from behind (_3).
bool WriteEffTestSheet(const std::filesystem::path& out);

} // namespace mkdemo
