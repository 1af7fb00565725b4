#include "battle/interface/hud/click_wait_t.h"

#include "app/DIApplication.h"
#include "battle/interface/hud/hud_support.h"
#include "battle/interface/step.h"
#include "scene/core.h"

#include <cfloat>
#include <limits>

namespace quillon::Interface {

namespace {

bool key(UINT vk) {
    const DIApplication* in = DIApplication::Get();
    return in && in->IsKeyTrigger(vk);
}

bool mouse(int button) {
    const DIApplication* in = DIApplication::Get();
    return in && (in->mouse_state_.buttons[button] & 0x80) && !(in->previousMouse_.buttons[button] & 0x80);
}

// Pad buttons count only while neither trigger is held.
bool pad(UINT first, UINT second) {
    const DIApplication* in = DIApplication::Get();
    return in && in->GetPadFlags() == 0 && (in->IsPadButtonTrigger(first) || in->IsPadButtonTrigger(second));
}

} // namespace

click_wait_t::click_wait_t(const std::shared_ptr<click_wait_t>& self, core::core_t* scene,
                           std::function<void()> on_done,
                           std::function<bool(const inputter::state_t&)> keep_waiting, double remaining)
    : inputter::node_t(input_priority), advancer::node_t(0), scene(scene), on_done(std::move(on_done)),
      keep_waiting(std::move(keep_waiting)), remaining(remaining) {
    if (!scene)
        return;
    scene->advancers->weak_list_push_pruned(self);
    if (scene->inputters)
        scene->inputters->weak_list_push_pruned(self);
    scene->owned->adopt(self);
}

click_wait_t::~click_wait_t() = default;

bool click_wait_t::decide_pressed() {
    return key(VK_RETURN) || key(VK_NUMPAD_ENTER) || mouse(0) || pad(0, 3);
}

bool click_wait_t::cancel_pressed() {
    return key(VK_ESCAPE) || key(VK_BACK) || key(VK_SPACE) || mouse(1) || pad(1, 2);
}

void click_wait_t::input(const inputter::state_t& state) {
    // Ending the wait may release the list's last reference to it.
    std::shared_ptr<click_wait_t> keep = weak_from_this().lock();
    if (keep_waiting && !keep_waiting(state)) {
        on_done = nullptr;
        suicide();
        return;
    }
    if (!state.fresh_input)
        return;
    if (decide_pressed()) {
        take_closing_input(scene, state);
        play_hud_sound(u"se001");
        if (scene && keep)
            scene->pending_release.push_back(keep);
        suicide();
    } else if (cancel_pressed()) {
        take_closing_input(scene, state);
        play_hud_sound(u"se002");
        suicide();
    }
}

void click_wait_t::advance(const inputter::state_t& step) {
    if (live(step))
        remaining -= step_time(step);
    if (forward(step) && remaining <= 0.0)
        suicide();
}

void click_wait_t::on_suicide(bool destroying) {
    if (destroying || !on_done)
        return;
    if (scene)
        if (std::shared_ptr<click_wait_t> self = weak_from_this().lock())
            scene->pending_release.push_back(self);
    std::function<void()> call = on_done;
    call();
}

// ---- the guide ----

manual_t::drawer_t::drawer_t(float vertical_fraction, double fade_time)
    : manual_draw_t(vertical_fraction, fade_time), draw::node_t(draw::priority_id(draw_priority), 1.0f) {}

void manual_t::drawer_t::draw(const graphic::draw_context_t&) {
    manual_draw_t::draw();
}

manual_t::manual_t(const std::shared_ptr<manual_t>& self, core::core_t* scene, std::function<void()> on_done)
    : click_wait_t(self, scene, std::move(on_done), nullptr, DBL_MAX) {
    drawer = std::make_shared<drawer_t>(std::numeric_limits<float>::quiet_NaN(), 0.0);
    drawer->set_priority(draw::priority_id(drawer_t::draw_priority), 1.0f);
    if (scene && scene->drawers)
        scene->drawers->weak_list_push_pruned(drawer);
}

manual_t::~manual_t() {
    drawer.reset();
}

std::weak_ptr<click_wait_t> manual_t::create(core::core_t* scene, std::function<void()> on_done) {
    return pre_shared::make_pre_shared<manual_t>(scene, std::move(on_done));
}

bool manual_t::decide_pressed() {
    return click_wait_t::decide_pressed() || key(VK_F2);
}

} // namespace quillon::Interface
