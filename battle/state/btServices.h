// Small services the battle system and its parts share: the 3D layer's camera and perspective records the
// battle sets, and the streak-limited chance draw of the initial item placement.
#pragma once

#include "data/GameRecords.h"

#include <memory>

namespace quillon::graphic {
struct raw_camera_t;
struct _FLDPERS;
} // namespace quillon::graphic

namespace quillon::battle {

// One program-wide camera record (made once, never freed before the program ends).
std::shared_ptr<graphic::raw_camera_t> static_camera();
// Replaces the slot by a new record holding the six values (target x, y, z, yaw, pitch, distance).
void set_camera_values(std::shared_ptr<graphic::raw_camera_t>& slot, float x, float y, float z, float yaw,
                       float pitch, float distance);
// Replaces the slot by a new record holding the four values (field of view, aspect, near, far).
void set_field_perspective(std::shared_ptr<graphic::_FLDPERS>& slot, float fov, float aspect, float zn,
                           float zf);
// The streak-limited chance draw for p on the object's own generator and streak.
bool streak_chance(data::streak_rng_t& chance, double p);

} // namespace quillon::battle
