#include "battle/interface/hud/hud_support.h"

#include "app/SoundCache.h"
#include "scene/core.h"
#include "ui/widget/menu/menu.h"
#include "qlib/HookRegistry.h"

namespace quillon::Interface {

namespace {

std::function<void(const char16_t*)>& sound_player() {
    static std::function<void(const char16_t*)> player;
    return player;
}

} // namespace

void play_hud_sound(const char16_t* name) {
    if (sound_player())
        sound_player()(name);
    else
        sound::play(name, 1.0f, 0.0f, nullptr);
}

void set_hud_sound_player_for_testing(std::function<void(const char16_t*)> player) {
    sound_player() = std::move(player);
}
QUILLON_HOOK("battle", "set_hud_sound_player_for_testing", sound_player(), sound_player() = nullptr);

void take_closing_input(core::core_t* core, const inputter::state_t& state) {
    widget::menu::take_input(state);
    if (core)
        core->swallow_input();
}

has_menu_t::~has_menu_t() = default;

void register_menu(core::core_t* core, const std::shared_ptr<widget::menu::menu_t>& menu) {
    if (!core || !menu)
        return;
    if (core->drawers)
        core->drawers->weak_list_push_pruned(menu);
    if (core->inputters)
        core->inputters->weak_list_push_pruned(menu);
}

} // namespace quillon::Interface
