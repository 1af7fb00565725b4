// Values of the numeric globals; the layout values are rounded as the design sizes were.
#include "qlib/Constants.h"

#include "qlib/Random.h"

#include <cmath>

namespace quillon {

float round_layout(double value) {
    return static_cast<float>(round_half_even(value));
}

namespace constants {

const float camp_layout[8] = {
    round_layout(24),
    round_layout(290),
    round_layout(1216 - 290),
    round_layout(448) * 2,
    round_layout(144),
    round_layout((design_width - 896) * 0.5),
    round_layout(design_height - 144 - 16.2),
    round_layout(20.4),
};

// D3DBLEND_ZERO 1, ONE 2, SRCCOLOR 3, INVSRCCOLOR 4, SRCALPHA 5, INVSRCALPHA 6, INVDESTCOLOR 10;
// D3DBLENDOP_ADD 1, REVSUBTRACT 3.
const blend_preset_values blend_presets[7] = {
    {5, 6, 1, 0}, {5, 6, 1, 1}, {5, 2, 1, 2}, {1, 4, 1, 3}, {1, 10, 1, 4}, {1, 3, 1, 5}, {5, 2, 3, 6},
};

const blend_ex_preset_values blend_ex_presets[6] = {
    {0, {1, 5, 6, 1, 2, 1, -1, 1, 1, 2, 1, 1, 2, 1, 1, 0}},
    {0, {1, 5, 6, 1, 2, 1, -1, 1, 1, 2, 1, 1, 2, 1, 1, 1}},
    {0, {1, 5, 2, 1, 2, 1, -1, 1, 1, 2, 1, 1, 2, 1, 1, 2}},
    {1, {3, 5, 2, 3, 1, 7, -1, 1, 1, 2, 1, 1, 2, 1, 1, 3}},
    {0, {1, 1, 10, 1, 2, 1, -1, 1, 1, 2, 1, 1, 2, 1, 1, 4}},
    {1, {1, 1, 3, 1, 6, 2, -1, 1, 16, 1, 3, 2, 1, 1, 1, 5}},
};

const float default_light_direction[3] = {0.0f, 1.0f, 0.0f};
const float default_material_diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float default_material_ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void camera_from_offset(float dx, float dy, float dz, float out[6]) {
    float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = std::atan2(dx, dz);
    out[4] = distance == 0.0f ? 1.5707964f : std::asin(dy / distance);
    out[5] = distance;
}

namespace {
struct camera_init {
    float v[6];
    camera_init() { camera_from_offset(0.0f, 100.0f, 100.0f, v); }
};
const camera_init k_camera;
} // namespace

const float default_camera[6] = {k_camera.v[0], k_camera.v[1], k_camera.v[2],
                                 k_camera.v[3], k_camera.v[4], k_camera.v[5]};

const float default_perspective[4] = {0.7853982f, 1.0f, 1.0f, 2000.0f};

const float unit_quad[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};

const double cos_half_pi_single = std::cos(static_cast<double>(static_cast<float>(M_PI / 2)));

} // namespace constants
} // namespace quillon
