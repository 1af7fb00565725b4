#include "battle/stratum/grid.h"

#include <cmath>
#include <limits>

namespace quillon {

namespace stratum {

uint32_t grid_width = 0;
uint32_t grid_height = 0;
uint32_t grid_cell_count = 0;

void set_grid_size(uint32_t width, uint32_t height) {
    grid_width = width;
    grid_height = height;
    grid_cell_count = width * height;
}

void clear_grid_size() {
    set_grid_size(0, 0);
}

namespace {

constexpr float grid_nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float grid_half_pi = 1.5707964f;
constexpr float two_pi = 6.2831855f;

constexpr grid_point offsets[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

float to_float_coord(int32_t v) {
    return v == unset_coord ? grid_nan_f : static_cast<float>(v);
}

// The centre of one axis: a when the ends agree, else half way (NaN when either end is unset).
float axis_center(int32_t low, int32_t high) {
    if (low == unset_coord || high == unset_high)
        return grid_nan_f;
    float a = static_cast<float>(low);
    float b = static_cast<float>(static_cast<int64_t>(high) - 1);
    return a == b ? a : a + (b - a) * 0.5f;
}

float midpoint(float a, float b) {
    return a == b ? a : a + (b - a) * 0.5f;
}

// Wraps an angle into [0, 2 pi), scales it to eighths and rounds it to a direction.
int32_t direction_of_angle(float angle) {
    if (std::isnan(angle))
        return -1;
    if (angle < 0.0f)
        angle += two_pi;
    if (angle >= two_pi)
        angle -= two_pi;
    int32_t index = round_half_even_f(angle * 8.0f / two_pi);
    return ((index % 8) + 8) % 8;
}

} // namespace

grid_rect cell_rect(grid_point p) {
    auto high = [](int32_t v) {
        return v == unset_coord ? unset_high : static_cast<int32_t>(uint32_t(v) + 1);
    };
    return {p, {high(p.x), high(p.y)}};
}

int32_t round_half_even_f(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return unset_coord;
    float s = v >= 0.0f ? v + 0.5f : v - 0.5f;
    if (!(s > -2147483648.0f && s < 2147483648.0f))
        return unset_coord;
    int32_t r = static_cast<int32_t>(s);
    if (v - std::floor(v) == 0.5f && (r & 1) != 0)
        r += v >= 0.0f ? -1 : 1;
    return r;
}

grid_no cell_index(grid_point p) {
    return cell_index_of(p.x, p.y);
}

grid_no cell_index_of(int32_t x, int32_t y) {
    if (uint32_t(x) < grid_width && uint32_t(y) < grid_height)
        return static_cast<grid_no>(uint32_t(x) + uint32_t(y) * grid_width);
    return -1;
}

grid_point cell_point(grid_no index) {
    if (uint32_t(index) < grid_cell_count)
        return {static_cast<int32_t>(uint32_t(index) % grid_width),
                static_cast<int32_t>(uint32_t(index) / grid_width)};
    return unset_point;
}

float_point to_float_point(grid_point p) {
    return {to_float_coord(p.x), to_float_coord(p.y)};
}

grid_point to_grid_point(float_point p) {
    return {round_half_even_f(p.x), round_half_even_f(p.y)};
}

float_point cell_center(const grid_rect& r) {
    return {axis_center(r.low.x, r.high.x), axis_center(r.low.y, r.high.y)};
}

float_point pair_center(const grid_rect& a, const grid_rect& b) {
    float_point ca = cell_center(a);
    if (a == b)
        return ca;
    float_point cb = cell_center(b);
    return {midpoint(ca.x, cb.x), midpoint(ca.y, cb.y)};
}

D3DXVECTOR3 grid_to_world(float_point p) {
    return grid_to_world_raised(p, 0.0f);
}

D3DXVECTOR3 grid_to_world_raised(float_point p, float height) {
    float w = static_cast<float>(grid_width);
    float h = static_cast<float>(grid_height);
    float last_row = static_cast<float>(static_cast<int32_t>(grid_height) - 1);
    float x = std::isnan(p.x) ? grid_nan_f : (p.x - w * 0.5f) * 5.0f;
    float z = std::isnan(p.y) ? grid_nan_f : (last_row - p.y - h * 0.5f) * 5.0f;
    return {x, std::isnan(height) ? 0.0f : height, z};
}

D3DXVECTOR3 rect_to_world(const grid_rect& r) {
    return grid_to_world(cell_center(r));
}

D3DXVECTOR3 cell_to_world(grid_no index) {
    return grid_to_world(to_float_point(cell_point(index)));
}

grid_point direction_offset(int32_t direction) {
    if (uint32_t(direction) > 7)
        return {0, 0};
    return offsets[direction];
}

float_point direction_vector(int32_t direction) {
    static const float diagonal = 1.0f / std::sqrt(2.0f);
    if (uint32_t(direction) > 7)
        return {0.0f, 0.0f};
    grid_point o = offsets[direction];
    float scale = (o.x != 0 && o.y != 0) ? diagonal : 1.0f;
    return {static_cast<float>(o.x) * scale, static_cast<float>(o.y) * scale};
}

int32_t turn_direction(int32_t direction, int32_t turn) {
    if (uint32_t(direction) > 7)
        return -1;
    int64_t sum = int64_t(direction) + turn;
    return static_cast<int32_t>(((sum % 8) + 8) % 8);
}

float world_yaw(const D3DXVECTOR3& v) {
    if (v.x == 0.0f && v.z == 0.0f)
        return grid_nan_f;
    return std::atan2(-v.z, v.x) + grid_half_pi;
}

int32_t dir8_from_angle(float angle) {
    return direction_of_angle(angle);
}

} // namespace stratum

int32_t dir8_from_vector(stratum::float_point v) {
    if (v.x == 0.0f && v.y == 0.0f)
        return -1;
    return stratum::direction_of_angle(std::atan2(v.y, v.x) + stratum::grid_half_pi);
}

} // namespace quillon
