// The battle cockpit's demo pictures: one sheet of panel backgrounds, labels, MP pips, pop-up pictures and
// the DP gauge's frame and pieces (bmp/battle/cockpit.png), and the demo unit's face (bmp/battle/ch001.png).
#pragma once

#include <filesystem>

namespace mkdemo {

// Where each picture lies on the sheet; demo/tables/btImage.json names the same rectangles.
bool WriteCockpitPictures(const std::filesystem::path& out);

} // namespace mkdemo
