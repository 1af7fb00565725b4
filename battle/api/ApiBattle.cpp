#include "battle/api/ApiBattle.h"

#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "data/GameState.h"
#include "script/scenario/SavePointCommands.h"

#include <cmath>

using namespace quillon::battle;

namespace {

// Runs `change` on the battle and answers true; false without a battle.
template <class F> bool with_battle(F&& change) {
    system_t* battle = current_battle();
    if (!battle)
        return false;
    change(*battle);
    return true;
}

int32_t stage_word(int k) {
    system_t* battle = current_battle();
    return battle && battle->stage_record ? (*battle->stage_record)[size_t(k)] : 0;
}

uint32_t flag_word() {
    system_t* battle = current_battle();
    return battle && battle->saved_value ? uint32_t(*battle->saved_value) : 0;
}

// An enemy of the party: the enemy-side byte marks every spawned enemy (plain, variant A or B, the
// reinforcements among them); a non-player kind byte, where a unit carries one, counts as well.
bool api_battle_is_enemy(const quillon::battle::unit::unit_t& u) {
    return u.enemy_flags() != 0 || u.npc_kind() != 0;
}

bool any_living(const system_t& battle, bool (*pick)(const quillon::battle::unit::unit_t&)) {
    for (const auto& [id, unit] : battle.units)
        if (unit && pick(*unit) && unit->life() >= 1.0)
            return true;
    return false;
}

} // namespace

bool api_BTL_Initialize(bool first) {
    return create_battle(first, true);
}

bool api_BTL_Run() {
    return run_battle();
}

void api_BTL_SetActive(bool active, bool keep_running) {
    set_battle_active(active, keep_running);
}

bool api_BTL_IsActive() {
    return battle_active();
}

void battle_api_SetVisible(bool visible) {
    scenario::battleVisible = visible;
    set_battle_visible(visible);
}

bool battle_api_IsVisible() {
    return battle_visible();
}

void api_BTL_Release() {
    release_battle();
}

bool api_BTL_ReserveMutant() {
    return with_battle([](system_t& b) { b.general.mutant_reserved = 1; });
}

bool api_BTL_ReserveZako() {
    return with_battle([](system_t& b) { b.general.zako_reserved = true; });
}

bool api_BTL_ZakoKotodamaCanceller() {
    return with_battle([](system_t& b) { b.kotodama_zako = false; });
}

bool api_BTL_ZakoYoukonCanceller() {
    return with_battle([](system_t& b) { b.youkon_zako = false; });
}

bool api_BTL_ZakoYourikiCanceller() {
    return with_battle([](system_t& b) { b.youriki_zako = false; });
}

bool api_BTL_BossGrabCanceller() {
    return with_battle([](system_t& b) { b.kotodama_boss = b.youkon_boss = b.youriki_boss = false; });
}

bool api_BTL_FinishAsSoonAsPossible() {
    return with_battle([](system_t& b) { b.finish_asap = true; });
}

bool api_BTL_DisableSave() {
    return with_battle([](system_t& b) { b.save_disabled = true; });
}

bool api_BTL_IsFinishAsSoonAsPossible() {
    system_t* battle = current_battle();
    return battle && battle->finish_asap;
}

bool api_BTL_ReserveWinEvent() {
    return with_battle([](system_t& b) { b.general.win_event = 2; });
}

bool api_BTL_IsRainFloor() {
    return (flag_word() & 0xFF) == 1;
}

bool api_BTL_IsSnowFloor() {
    return (flag_word() & 0xFF) == 2;
}

bool api_BTL_IsAccelHungry() {
    return (flag_word() >> 10) & 1;
}

double api_BTL_GetRoomSizeX() {
    return stage_word(5);
}

double api_BTL_GetRoomSizeZ() {
    return stage_word(6);
}

bool api_BTL_IsStopTheWorld() {
    system_t* battle = current_battle();
    return battle && battle->condition_record.stw;
}

double api_BTL_GetDeadTime() {
    system_t* battle = current_battle();
    if (!battle || !std::isfinite(battle->watch_motion_length))
        return 0.0;
    return battle->watch_motion_length;
}

bool api_BTL_IsBossAlive() {
    const quillon::data::last_result_t& result = quillon::data::last_result();
    if (result.code != -1)
        return result.boss_alive;
    system_t* battle = current_battle();
    return battle &&
           any_living(*battle, [](const quillon::battle::unit::unit_t& u) { return (u.type >> 9 & 1) != 0; });
}

bool api_BTL_IsStayEnemy() {
    system_t* battle = current_battle();
    if (!battle)
        return false;
    if (battle->turn.element[1] < 2)
        return true;
    return any_living(*battle, api_battle_is_enemy);
}

double api_BTL_GetEnemyCount() {
    system_t* battle = current_battle();
    if (!battle)
        return 0.0;
    int32_t count = 0;
    for (const auto& [id, unit] : battle->units)
        if (unit && api_battle_is_enemy(*unit))
            ++count;
    return count;
}
