// The presentation handle's stage directions: each makes its command in one allocation with its weak self.
#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/actor/looks.h"
#include "battle/interface/actor/moves.h"
#include "battle/interface/actor/steps.h"
#include "battle/interface/actor/warp.h"
#include "battle/interface/interface_t.h"
#include "scene/driver.h"

#include <limits>

namespace quillon::Interface {

driver::node_ptr interface_t::fly(int32_t unit, stratum::grid_point cell, double seconds) const {
    return std::make_shared<fly_t>(implement, unit, cell, seconds);
}

driver::node_ptr interface_t::run(int32_t unit, stratum::grid_point cell, double seconds_per_cell) const {
    return std::make_shared<run_t>(implement, unit, cell, seconds_per_cell);
}

driver::node_ptr interface_t::launch(int32_t unit, double rate) const {
    return std::make_shared<launch_t>(implement, unit, rate);
}

driver::node_ptr interface_t::subside(int32_t unit, double rate) const {
    return std::make_shared<subside_t>(implement, unit, rate);
}

driver::node_ptr interface_t::drop(int32_t unit, double rate) const {
    return std::make_shared<drop_t>(implement, unit, rate);
}

driver::node_ptr interface_t::toss(int32_t unit, double height, double duration, double span) const {
    return std::make_shared<toss_t>(implement, unit, height, duration, span);
}

driver::node_ptr interface_t::blur(int32_t unit, std::weak_ptr<const void> watched) const {
    return std::make_shared<blur_t>(implement, unit, std::move(watched));
}

driver::node_ptr interface_t::swap(int32_t unit, bool fade_in, stratum::float_point p,
                                   std::weak_ptr<const void> watched, double duration) const {
    implement_t* i = implement;
    return actor_callback(unit, [i, unit, fade_in, p, watched, duration](actor_t&) {
        if (i->driver2)
            i->driver2->push(std::make_shared<swap_t>(i, unit, fade_in, p, watched, duration));
    });
}

driver::node_ptr interface_t::hiscale(int32_t unit, std::weak_ptr<const void> watched, float a,
                                      float b) const {
    return std::make_shared<hiscale_t>(implement, unit, std::move(watched), a, b);
}

driver::node_ptr interface_t::step(int32_t unit, stratum::grid_point end, int32_t direction,
                                   const step_placement_t* placement, float h1, float h2, double d1,
                                   double d2, float distance, std::shared_ptr<warp_t> warp,
                                   const stratum::float_point* apex, double hold) const {
    return std::make_shared<step_t>(implement, unit, end, direction,
                                    placement ? std::optional<step_placement_t>(*placement) : std::nullopt,
                                    h1, h2, d1, d2, distance, std::move(warp),
                                    apex ? std::optional<stratum::float_point>(*apex) : std::nullopt, hold);
}

driver::node_ptr interface_t::step(int32_t unit, stratum::grid_point end, int32_t direction, float h1,
                                   float h2, double d1, double d2, float distance,
                                   std::shared_ptr<warp_t> warp, double hold) const {
    return step(unit, end, direction, nullptr, h1, h2, d1, d2, distance, std::move(warp), nullptr, hold);
}

driver::node_ptr interface_t::step_at(int32_t unit, stratum::grid_point end, stratum::float_point apex,
                                      float h1, float h2, double d1, double d2, std::shared_ptr<warp_t> warp,
                                      double hold) const {
    return step(unit, end, -1, nullptr, h1, h2, d1, d2, 0.0f, std::move(warp), &apex, hold);
}

driver::node_ptr interface_t::step(int32_t unit, stratum::grid_point end, int32_t direction, float distance,
                                   double d1, double d2, double hold) const {
    return step(unit, end, direction, nullptr, 0.0f, 0.0f, d1, d2, distance, nullptr, nullptr, hold);
}

driver::node_ptr interface_t::stepback(int32_t unit, stratum::float_point target, int32_t direction, float h,
                                       double duration) const {
    return std::make_shared<stepback_t>(implement, unit, target, direction, h, duration);
}

driver::node_ptr interface_t::move2(int32_t unit, stratum::grid_point target, int32_t direction,
                                    double duration, bool dust, float h) const {
    return std::make_shared<move2_t>(implement, unit, target, direction, duration, dust, h);
}

driver::node_ptr interface_t::recipro(int32_t unit, stratum::grid_point home, stratum::float_point visit,
                                      double t0, double t1, double t2) const {
    return std::make_shared<recipro_t>(implement, unit, home, visit, t0, t1, t2);
}

driver::node_ptr interface_t::dynamic(int32_t unit, int32_t target_unit, uint32_t locater_index,
                                      double duration, float height) const {
    return std::make_shared<dynamic_t>(implement, unit, target_unit, locater_index, duration, height);
}

driver::node_ptr interface_t::unit_wait(int32_t unit, std::weak_ptr<const void> watched) const {
    return std::make_shared<unit_wait_t>(implement, unit, std::move(watched));
}

} // namespace quillon::Interface
