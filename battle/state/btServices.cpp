#include "battle/state/btServices.h"

#include "scene/graphic_records.h"

namespace quillon::battle {

std::shared_ptr<graphic::raw_camera_t> static_camera() {
    static graphic::raw_camera_t camera{};
    static const std::shared_ptr<graphic::raw_camera_t> shared(&camera, [](graphic::raw_camera_t*) {});
    return shared;
}

void set_camera_values(std::shared_ptr<graphic::raw_camera_t>& slot, float x, float y, float z, float yaw,
                       float pitch, float distance) {
    slot = std::make_shared<graphic::raw_camera_t>(graphic::raw_camera_t{x, y, z, yaw, pitch, distance});
}

void set_field_perspective(std::shared_ptr<graphic::_FLDPERS>& slot, float fov, float aspect, float zn,
                           float zf) {
    slot = std::make_shared<graphic::_FLDPERS>(graphic::_FLDPERS{fov, aspect, zn, zf});
}

bool streak_chance(data::streak_rng_t& chance, double p) {
    return chance.roll(p);
}

} // namespace quillon::battle
