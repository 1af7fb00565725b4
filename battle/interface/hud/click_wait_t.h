// A wait for the player's confirmation: a scene object that ends when a decide or cancel key, button or pad
// button is pressed, plays the matching sound and calls its function. The operation guide is one: it shows
// the guide's table while it waits and also closes on F2.
#pragma once

#include "battle/interface/hud/manual_draw_t.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/suicider.h"

#include <functional>
#include <memory>

namespace quillon {
namespace core {
class core_t;
}
} // namespace quillon

namespace quillon::Interface {

class click_wait_t : public suicider::node_t,
                     public suicider::has_on_suicide,
                     public inputter::node_t,
                     public advancer::node_t,
                     public pre_shared::enable_pre_shared_from_this<click_wait_t> {
  public:
    static constexpr int32_t input_priority = int32_t(0x80000003u);

    // `keep_waiting` (may be empty) sees each input first: false ends the wait silently without `on_done`.
    // The wait also ends by itself after `remaining` seconds of live time.
    click_wait_t(const std::shared_ptr<click_wait_t>& self, core::core_t* scene,
                 std::function<void()> on_done, std::function<bool(const inputter::state_t&)> keep_waiting,
                 double remaining);
    ~click_wait_t() override;

    // Enter, the keypad Enter, the left mouse button, or pad button 0 or 3 while the pad's triggers are
    // released.
    virtual bool decide_pressed();
    // Escape, Backspace, Space, the right mouse button, or pad button 1 or 2 likewise.
    virtual bool cancel_pressed();

    void input(const inputter::state_t& state) override;
    void advance(const inputter::state_t& step) override;
    void on_suicide(bool destroying) override;

    core::core_t* scene = nullptr;
    std::function<void()> on_done;
    std::function<bool(const inputter::state_t&)> keep_waiting;
    double remaining = 0.0;
};

// The operation guide shown until the player confirms or cancels.
class manual_t : public click_wait_t {
  public:
    class drawer_t : public manual_draw_t, public draw::node_t {
      public:
        static constexpr int32_t draw_priority = 0x7FFF800F;
        drawer_t(float vertical_fraction, double fade_time);
        void draw(const graphic::draw_context_t& context) override;
    };

    manual_t(const std::shared_ptr<manual_t>& self, core::core_t* scene, std::function<void()> on_done);
    ~manual_t() override;
    static std::weak_ptr<click_wait_t> create(core::core_t* scene, std::function<void()> on_done);

    // Also F2.
    bool decide_pressed() override;

    std::shared_ptr<drawer_t> drawer;
};

} // namespace quillon::Interface
