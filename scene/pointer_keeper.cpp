#include "scene/pointer_keeper.h"

#include "scene/core.h"
#include "scene/screen_geometry.h"
#include "scene/system_hooks.h"

#include <cmath>
#include <limits>

namespace quillon::core {

pointer_keeper_t pointer_keeper;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

bool pointer_requests_t::has_anchor() const {
    return !std::isnan(anchor_x) || !std::isnan(anchor_y);
}

void pointer_requests_t::clear_anchor() {
    anchor_x = anchor_y = kNaN;
}

bool pointer_keeper_t::raise_owner(core_t* core) {
    if (!core)
        return false;
    std::erase_if(owners, [](const std::weak_ptr<core_t>& o) { return o.expired(); });
    for (auto it = owners.rbegin(); it != owners.rend(); ++it) {
        if (it->lock().get() != core)
            continue;
        auto found = std::prev(it.base());
        std::weak_ptr<core_t> entry = std::move(*found);
        owners.erase(found);
        owners.push_back(std::move(entry));
        return true;
    }
    return false;
}

pointer_keeper_t::position_t pointer_keeper_t::position() {
    while (!owners.empty()) {
        std::shared_ptr<core_t> newest = owners.back().lock();
        if (!newest) {
            owners.pop_back();
            continue;
        }
        input_info::input_inf_t& summary = *newest->input_summary;
        auto& cursor = summary.cursor;
        if (cursor.read_stamp != summary.step_counter) {
            cursor.read_stamp = summary.step_counter;
            cursor.update();
        }
        return {cursor.x(), cursor.y(), cursor.inside()};
    }
    POINT p{};
    scene_system::hooks().cursor_position(&p);
    const RECT layout = screen_geometry::layout_rect();
    return {(float)p.x + 0.5f, (float)p.y + 0.5f,
            layout.left <= p.x && p.x < layout.right && layout.top <= p.y && p.y < layout.bottom};
}

std::shared_ptr<CSRTYPE> pointer_keeper_t::request(CSRTYPE type) {
    if (requests) {
        std::erase_if(requests->levels[0], [](const std::weak_ptr<CSRTYPE>& t) { return t.expired(); });
    } else {
        requests = std::make_unique<pointer_requests_t>();
        requests->clear_anchor();
    }
    auto token = std::make_shared<CSRTYPE>(type);
    requests->levels[0].push_back(token);
    in_use = type != 0;
    return token;
}

void pointer_keeper_t::hide_until_moved() {
    if (requests) {
        for (auto it = requests->levels.begin(); it != requests->levels.end();) {
            auto& tokens = it->second;
            while (!tokens.empty() && tokens.back().expired())
                tokens.pop_back();
            if (tokens.empty())
                it = requests->levels.erase(it);
            else
                ++it;
        }
        if (requests->levels.empty()) {
            position_t p = position();
            requests->anchor_x = p.x;
            requests->anchor_y = p.y;
        }
    } else {
        requests = std::make_unique<pointer_requests_t>();
        position_t p = position();
        requests->anchor_x = p.x;
        requests->anchor_y = p.y;
    }
    in_use = false;
}

void pointer_keeper_t::apply(CSRTYPE type) {
    applied = type;
    scene_system::hooks().set_cursor_type(type);
}

// Hidden: a refresh first when something else was shown.
void pointer_keeper_t::hide() {
    if (applied != 0)
        scene_system::hooks().set_cursor_type(4);
    apply(0);
    in_use = false;
}

void pointer_keeper_t::update(const inputter::state_t& state) {
    if (!state.on_top)
        return;
    if (!state.accepts_input) {
        if (requests && requests->has_anchor()) {
            position_t p = position();
            requests->anchor_x = p.x;
            requests->anchor_y = p.y;
        }
        if (applied != 1)
            apply(1);
        in_use = false;
        return;
    }
    if (!requests) {
        apply(1);
        in_use = true;
        return;
    }
    const position_t p = position();
    if (!requests->levels.empty()) {
        for (auto level = requests->levels.rbegin(); level != requests->levels.rend(); ++level) {
            auto& tokens = level->second;
            for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
                std::shared_ptr<CSRTYPE> token = it->lock();
                if (!token)
                    continue;
                if (requests->has_anchor()) {
                    requests->anchor_x = p.x;
                    requests->anchor_y = p.y;
                }
                if (*token != 0) {
                    apply(*token);
                    in_use = true;
                } else {
                    hide();
                }
                return;
            }
            tokens.clear();
        }
        requests->levels.clear();
        if (!in_use)
            hide_until_moved();
    }
    if (!requests->has_anchor()) {
        requests.reset();
        apply(1);
        in_use = true;
        return;
    }
    const float dx = requests->anchor_x - p.x, dy = requests->anchor_y - p.y;
    if (p.inside && dx * dx + dy * dy >= 16.0f) {
        requests->clear_anchor();
        apply(1);
        in_use = true;
        return;
    }
    hide();
}

} // namespace quillon::core
