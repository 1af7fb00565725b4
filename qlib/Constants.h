// Numeric globals fixed before the entry point: layout values, graphics default values and draw bounds.
#pragma once

#include <cstdint>

namespace quillon {

// The design size every screen is laid out for.
constexpr int design_width = 1280;
constexpr int design_height = 720;

// Rounds a layout value to the nearest integer, ties to the even one, and keeps it as a float.
float round_layout(double value);

namespace constants {

// Layout values of the camp screens, in this order: 24, 290, 926, 896, 144, 192, 560, 20.
extern const float camp_layout[8];

// Values of the graphic state defaults; the scene framework builds its shared records from them.
// Factor and operation numbers are Direct3D 9's.
struct blend_preset_values {
    int32_t src_blend;
    int32_t dest_blend;
    int32_t blend_op;
    int32_t id;
};
extern const blend_preset_values blend_presets[7];

// A flag byte and sixteen ints in declaration order; ints 1 to 3 are an operation and two factors, the last
// int is the preset's id.
struct blend_ex_preset_values {
    uint8_t flag;
    int32_t values[16];
};
extern const blend_ex_preset_values blend_ex_presets[6];

// Directional light: colours 0, position 0, direction (0, 1, 0), the rest 0.
constexpr int32_t default_light_type = 3; // D3DLIGHT_DIRECTIONAL
extern const float default_light_direction[3];

// Material: diffuse and ambient (1, 1, 1, 1) as r, g, b, a; specular, emissive and power 0.
extern const float default_material_diffuse[4];
extern const float default_material_ambient[4];

// Camera as target x, y, z, yaw, pitch, distance: looking at the origin from (0, 100, -100).
extern const float default_camera[6];
// Camera angles for an eye offset (dx, dy, dz) from the target: yaw atan2(dx, dz), pitch asin(dy / d),
// distance d; a zero distance gives the pitch pi/2.
void camera_from_offset(float dx, float dy, float dz, float out[6]);

// Perspective: field of view pi/4, aspect 1, near 1, far 2000.
extern const float default_perspective[4];

// Corners (x, y) of the unit quad of the puppet sprites, a square of side 1 centred on the origin, in
// triangle-strip order: top left, top right, bottom left, bottom right.
extern const float unit_quad[4][2];

// cos(pi/2) with pi/2 taken at single precision.
extern const double cos_half_pi_single;

// Bounds of the uniform real draws.
constexpr float draw_float_co_low = 0.0f;           // [0, 1)
constexpr float draw_float_co_high = 0.99999994f;   // the largest float below 1
constexpr float draw_float_oo_low = 1.1754944e-38f; // (0, 1): the smallest normal float
constexpr float draw_float_oo_high = 0.99999994f;
constexpr double draw_double_cc_low = 0.0; // [0, 1]
constexpr double draw_double_cc_high = 1.0;
constexpr double draw_double_co_low = 0.0;                     // [0, 1)
constexpr double draw_double_co_high = 0.9999999999999999;     // the largest double below 1
constexpr double draw_double_oo_low = 2.2250738585072014e-308; // (0, 1): the smallest normal double
constexpr double draw_double_oo_high = 0.9999999999999999;

} // namespace constants
} // namespace quillon
