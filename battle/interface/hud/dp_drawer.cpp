#include "battle/interface/hud/dp_drawer.h"

#include "battle/interface/deviltry_sets.h"
#include "battle/interface/step.h"
#include "data/MasterQueries.h"
#include "qlib/btConfig.h"
#include "qlib/log.h"
#include "scene/core.h"

#include <algorithm>

namespace quillon::Interface {

namespace {

const D3DXVECTOR2 kBase(65.0f, 16.0f);

struct row_place_t {
    bool moved;
    float dx, dy, scale;
};
// Row placements by stage (rows of higher stages fan out above the first).
constexpr row_place_t kPlaces[3][3] = {
    {{true, 0, 0, 1.0f}, {false, 0, 0, 1.0f}, {false, 0, 0, 1.0f}},
    {{true, 13, 4, 0.9f}, {true, -1, -2, 1.0f}, {false, 0, 0, 1.0f}},
    {{true, 26, 6, 0.8f}, {true, 12, 1, 0.9f}, {true, -2, -5, 1.0f}},
};

int32_t dp_maximum() {
    return battle::deviltry_sets().up_to_99().max_cost;
}

} // namespace

int32_t dp_divisor() {
    const btConfig::entry_t* entry = btConfig::at(42);
    const int32_t divisor = entry ? entry->as_int(100) : 100;
    if (divisor != 0)
        return divisor;
    static bool logged = false;
    if (!logged) {
        logged = true;
        log_print("btConfig 42: a DP divisor of 0 counts as 100");
    }
    return 100;
}

dp_drawer_t::dp_drawer_t(const std::shared_ptr<dp_drawer_t>& self, core::core_t* core, double loss_in)
    : movable_widgets_drawer_t(self, core, D3DXVECTOR2(-300.0f, 50.0f)), maximum(dp_maximum()),
      per_stage(std::max(1, maximum / 3)), divisor(dp_divisor()) {
    loss = loss_in;
    background = add(std::make_shared<widget::image_box_t>(1107, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f));
    for (int32_t r = 0; r < 3; ++r) {
        row_t& row = rows[size_t(r)];
        row.frame = add(std::make_shared<widget::image_box_t>(1202, kBase, 0.0, 1.0f));
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t w = 3 * r + k;
            auto gauge =
                std::make_shared<widget::image_gauge_t>(1203 + 3 * r + k, widget::right, kBase, 1.0f, 0.0);
            gauge->set_range(double(per_stage * w / 3), double(per_stage * (w + 1) / 3));
            row.gauges[size_t(k)] = add(gauge);
        }
    }
    number = add(std::make_shared<widget::image_text_t>(2, D3DXVECTOR2(100.0f, 10.0f), 1.0, 0.8f));
    number->set_align(1, 1).set_suffix(10);
}

int32_t dp_drawer_t::stage_of(int32_t value) const {
    return std::clamp((value - 1) / per_stage, 0, 2);
}

void dp_drawer_t::set_dp(int32_t value, bool jump) {
    if (dp.set(std::clamp(value, 0, std::max(maximum, 0)), jump))
        refresh();
}

void dp_drawer_t::show(bool jump) {
    if (!owner)
        return;
    hide_timer = -1.0;
    move_to(D3DXVECTOR2(0.0f, 50.0f), jump, false);
}

void dp_drawer_t::hide(bool jump) {
    hide_timer = 0.0;
    if (owner)
        move_to(D3DXVECTOR2(-300.0f, 50.0f), jump, true);
}

void dp_drawer_t::advance(const inputter::state_t& step) {
    if (live(step)) {
        if (hide_timer > 0.0) {
            hide_timer -= step_time(step);
            if (hide_timer <= 0.0)
                hide(false);
        }
        if (dp.step(step_time(step)))
            refresh();
    }
    movable_widgets_drawer_t::advance(step);
}

void dp_drawer_t::refresh() {
    const int32_t value = shown_of(dp);
    const int32_t stage = stage_of(value);
    for (int32_t r = 0; r < 3; ++r) {
        row_t& row = rows[size_t(r)];
        const row_place_t& place = kPlaces[stage][r];
        if (place.moved) {
            const D3DXVECTOR2 at(float(int32_t(kBase.x + place.dx)), float(int32_t(kBase.y + place.dy)));
            row.frame->set_position(at).set_scale(D3DXVECTOR2(place.scale, place.scale));
            for (const auto& gauge : row.gauges)
                gauge->set_position(at).set_scale(D3DXVECTOR2(place.scale, place.scale));
        }
        const double alpha = r > stage ? 0.0 : loss;
        row.frame->set_alpha(alpha);
        for (const auto& gauge : row.gauges)
            gauge->set_alpha(alpha).set_value(double(value));
    }
    number->set_alpha(loss);
    number->set_number(int32_t(int64_t(value) * 100 / divisor));
}

} // namespace quillon::Interface
