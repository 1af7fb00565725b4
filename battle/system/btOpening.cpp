// The battle's creation by the scripts (with the MP step of a new battle) and its opening presentation: the
// pointer hidden, the floor title, the battle-wide overlays, the radar mode and the hand-over to the player's
// input controller; the MP gauge refresh and the player's race for the actor layer.
#include "battle/system/btOpening.h"

#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/btFloor.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btPresentationLink.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "scene/driver.h"
#include "scene/pointer_keeper.h"
#include "scene/pre_shared.h"
#include "qlib/HookRegistry.h"

#include <algorithm>

namespace quillon::battle {

namespace {

controller_hooks_t& hooks() {
    static controller_hooks_t h;
    return h;
}

std::function<void(system_t&)>& setup_finisher() {
    static std::function<void(system_t&)> f;
    return f;
}

int32_t clamp_mp(int32_t mp, int32_t limit) {
    return std::clamp(mp, 0, std::max(limit, 0));
}

} // namespace

void set_controller_hooks(controller_hooks_t installed) {
    hooks() = std::move(installed);
}
QUILLON_HOOK("battle", "set_controller_hooks.prepare_floor_start", hooks().prepare_floor_start,
             hooks().prepare_floor_start = nullptr);
QUILLON_HOOK("battle", "set_controller_hooks.make_controller", hooks().make_controller,
             hooks().make_controller = nullptr);

void set_setup_finisher(std::function<void(system_t&)> finisher) {
    setup_finisher() = std::move(finisher);
}
QUILLON_HOOK("battle", "set_setup_finisher", setup_finisher(), setup_finisher() = nullptr);

bool create_battle(bool first, bool raise_mp) {
    bool second = false;
    if (raise_mp) {
        const int32_t limit = data::ivalue_at(14);
        const int32_t m = std::max(limit, 1);
        const int32_t c = clamp_mp(data::status().get().mp, limit);
        if (c < m) {
            data::status().edit().mp = c + 1;
            const int32_t raised = clamp_mp(c + 1, limit);
            second = c < std::min(m, raised);
        }
        logic::set_passive_14_counter(0);
    }
    return initialize_battle(first, second);
}

void open_battle(system_t& battle) {
    if (hooks().prepare_floor_start)
        hooks().prepare_floor_start(battle);
    battle.keep_alive_b.reset();
    // The pointer hides over the opening until the player moves it again.
    if (core::pointer_keeper.in_use)
        core::pointer_keeper.hide_until_moved();

    std::shared_ptr<unit::player_unit_t> player = battle.player();
    if (!player)
        return;
    const Interface::interface_t& p = *battle.presentation;

    // The floor title shows while the progress counter lives; a moment command lets it go after 3 s.
    auto progress = std::make_shared<int32_t>(0);
    const std::u16string name = floor_name(data::ivalue_at(7));
    Interface::cockpit_t* cockpit = p.implement->cockpit_raw;
    std::weak_ptr<const void> title_owner = progress;
    const int32_t player_id = player->id;
    const int32_t level = player->level();
    const unit::player_max_values_t maximum = player->max_values();
    const Interface::cockpit_stats_t current{player->life(), player->mp(), player->tp()};
    const int32_t floor_number = (*battle.stage_record)[0] & 0xFFFF;
    driver::node_ptr after = p.driver()->push(p.callback([=] {
        if (!cockpit)
            return;
        if (!cockpit->caption_wide)
            cockpit->make_drawers(player_id, level, current, {maximum.life, maximum.mp, maximum.tp},
                                  floor_number);
        cockpit->caption(wstring_t(name.c_str(), int32_t(name.size())), wstring_t(), title_owner, true);
    }));
    after = after->push(p.wait_time(3.0));
    after = after->push(p.callback(std::shared_ptr<void>(std::move(progress))));
    if (battle.condition_record.alert)
        after = after->push(battle.presentation_link->alert(true));
    if (battle.condition_record.anacoustic)
        after = after->push(battle.presentation_link->anacoustic(true));

    if (cockpit)
        cockpit->set_radar_mode(data::ivalue_at(5));

    std::weak_ptr<unit::player_unit_t> weak_player = player;
    system_t* owner = &battle;
    battle.opening_ticket = p.wait_drive([owner, weak_player] {
        if (!owner->player_controller.expired())
            return;
        std::shared_ptr<unit::player_unit_t> living = weak_player.lock();
        if (living && hooks().make_controller)
            owner->player_controller = hooks().make_controller(*owner, living);
    });
    battle_globals().save_pending = true;
}

void show_current_mp() {
    system_t* battle = current_battle();
    if (!battle || !battle->player())
        return;
    const int32_t limit = data::ivalue_at(14);
    const int32_t mp = data::status().get().mp;
    const int32_t shown = limit < mp ? limit : std::max(mp, 0);
    battle->presentation->driver()->join()->push(battle->presentation_link->mp_gauge(shown));
}

int32_t player_race() {
    system_t* battle = current_battle();
    std::shared_ptr<unit::player_unit_t> player = battle ? battle->player() : nullptr;
    return player ? player->row_id() : 0;
}

bool finish_setup() {
    system_t* battle = current_battle();
    if (battle && setup_finisher())
        setup_finisher()(*battle);
    return battle != nullptr;
}

} // namespace quillon::battle
