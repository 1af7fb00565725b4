#include "tests/support/camp/DemoBattleProbe.h"

#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"

namespace camprun {

turn_snapshot_t Snapshot() {
    using namespace quillon::battle;
    turn_snapshot_t s;
    system_t* battle = current_battle();
    if (!battle || !battle->player())
        return s;
    const auto player = battle->player();
    s = {player->area.low.x, player->area.low.y, player->dir, battle->turn.element[4], true,
         player->mp(),       player->stored_dp()};
    return s;
}

double SetPlayerHp(double hp) {
    using namespace quillon;
    if (hp >= 0.0)
        data::status().edit().hp = hp;
    return data::status().get().hp;
}

bool PlayerReady() {
    using namespace quillon::battle;
    system_t* battle = current_battle();
    return battle && battle->player_ready();
}

std::vector<std::u16string> BattleLogLines() {
    using namespace quillon::battle;
    std::vector<std::u16string> lines;
    if (system_t* battle = current_battle(); battle && battle->presentation &&
                                             battle->presentation->implement &&
                                             battle->presentation->implement->cockpit_raw)
        for (const auto& entry : battle->presentation->implement->cockpit_raw->log_history())
            lines.emplace_back(entry.text.c_str());
    return lines;
}

std::shared_ptr<quillon::battle::unit::unit_t> Boss() {
    using namespace quillon::battle;
    if (system_t* battle = current_battle())
        for (const auto& [id, unit] : battle->units)
            if (unit && (unit->type & 0xFF00) && unit->life() >= 1.0)
                return unit;
    return nullptr;
}

} // namespace camprun
