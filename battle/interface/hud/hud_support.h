// What the HUD's windows share: their confirm and cancel sounds, the step that takes the input that closed
// one of them, and the base of the windows built on a text menu.
#pragma once

#include "scene/suicider.h"

#include <functional>
#include <memory>

namespace quillon {
namespace core {
class core_t;
}
namespace inputter {
struct state_t;
}
namespace widget::menu {
class menu_t;
}
} // namespace quillon

namespace quillon::Interface {

// The window sounds: "se001" confirms, "se002" cancels (volume 1.0, centred).
void play_hud_sound(const char16_t* name);
// Replaces how HUD sounds are played (tests record them); an empty function restores the sound cache.
void set_hud_sound_player_for_testing(std::function<void(const char16_t*)> player);

// A window closed by a key: the input is marked used and the core's input guard holds off held input for
// 0.25 s (no core: only the input).
void take_closing_input(core::core_t* core, const inputter::state_t& state);

// A window that lives in the scene's ownership list and holds its text menu.
class has_menu_t : public suicider::node_t, public suicider::has_on_suicide {
  public:
    ~has_menu_t() override;

    std::shared_ptr<widget::menu::menu_t> menu;
};

// Registers a HUD menu in the core's draw and input lists (nothing without a core).
void register_menu(core::core_t* core, const std::shared_ptr<widget::menu::menu_t>& menu);

} // namespace quillon::Interface
