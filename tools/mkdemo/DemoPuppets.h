// The battle puppets' demo pictures: the demo beast's body texture and its faces (mesh/ENEMY), and the sheet
// of the unit sprite "UNIT\CH001" (sprite/UNIT).
#pragma once

#include <filesystem>

namespace mkdemo {

// mesh/ENEMY/DEMOBEAST.png, and the faces beast_face.png (open eyes), beast_blink.png, beast_hurt.png and
// beast_angry.png beside it; sprite/UNIT/CH001.png; the weapon trail's edge bmp/battle/trail.png.
bool WriteDemoPuppets(const std::filesystem::path& out);

} // namespace mkdemo
