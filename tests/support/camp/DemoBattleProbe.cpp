#include "tests/support/camp/DemoBattleProbe.h"

#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/system/btProcess.h"
#include "battle/stratum/CRogueMap.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/grid.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "qlib/Xorshift.h"
#include "tests/support/app/SteppedRun.h"

#include <gtest/gtest.h>

namespace camprun {

void PinTheCave(const std::array<uint32_t, 4>& seed, const std::array<int32_t, 4>& words) {
    quillon::Xorshift::global_state = {seed[0], seed[1], seed[2], seed[3]};
    for (int32_t k = 0; k < 4; ++k)
        quillon::data::set_ivalue(8 + k, words[size_t(k)]);
}

bool WalkIntoPinnedCave(const std::string& log, const std::array<uint32_t, 4>& seed,
                        const std::array<int32_t, 4>& words, int tick_limit) {
    if (steppedrun::g_step == 14 && !steppedrun::g_pressed)
        PinTheCave(seed, words);
    if (!steppedrun::WalkIntoCave(log))
        return false;
    steppedrun::CloseAtTickLimit(tick_limit);
    return true;
}

std::string RunKeepingScreenshots(TIMERPROC tick) {
    steppedrun::RunStepped(tick);
    const std::string log = steppedrun::LogText();
    steppedrun::KeepScreenshots();
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;
    return log;
}

bool KeyWhenReady(SDL_Scancode code, SDL_Keycode sym) {
    return (PlayerReady() || steppedrun::g_pressed) && steppedrun::Key(code, sym);
}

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

int FacingToward(int dx, int dy) {
    static const int table[3][3] = {{7, 0, 1}, {6, -1, 2}, {5, 4, 3}};
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
        return -1;
    return table[dy + 1][dx + 1];
}

std::pair<int, int> StepToward(int gx, int gy, bool beside) {
    using namespace quillon;
    battle::system_t* battle = battle::current_battle();
    if (!battle || !battle->player() || !battle->field_view || !battle->field_view->floor)
        return {0, 0};
    const ROGUE::CRogueMap& map = battle->field_view->floor->map;
    const int w = int(stratum::grid_width), h = int(stratum::grid_height);
    if (w <= 0 || h <= 0 || map.cells.size() < size_t(w * h))
        return {0, 0};
    std::vector<char> blocked(size_t(w * h), 0);
    for (int i = 0; i < w * h; ++i)
        blocked[size_t(i)] = map.cells[size_t(i)].kind == ROGUE::cell_wall;
    for (const auto& [id, unit] : battle->units)
        if (unit && unit->area.low.x >= 0 && unit->area.low.x < w && unit->area.low.y >= 0 &&
            unit->area.low.y < h)
            blocked[size_t(unit->area.low.y * w + unit->area.low.x)] = 1;
    for (const auto& [cell, object] : battle->lowers.entries)
        if (dynamic_cast<battle::unit::ltrap_t*>(object.get()) && cell >= 0 && cell < w * h)
            blocked[size_t(cell)] = 1;
    if (!beside && gx >= 0 && gx < w && gy >= 0 && gy < h)
        blocked[size_t(gy * w + gx)] = 0;
    const auto player = battle->player();
    const int start = player->area.low.y * w + player->area.low.x;
    std::vector<int> from(size_t(w * h), -1);
    std::vector<int> queue{start};
    from[size_t(start)] = start;
    for (size_t q = 0; q < queue.size(); ++q) {
        const int at = queue[q], x = at % w, y = at / w;
        if (beside ? FacingToward(gx - x, gy - y) >= 0 : x == gx && y == gy) {
            int step = at;
            while (from[size_t(step)] != start && step != start)
                step = from[size_t(step)];
            return {step % w - start % w, step / w - start / w};
        }
        const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& m : moves) {
            const int nx = x + m[0], ny = y + m[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            const int next = ny * w + nx;
            if (blocked[size_t(next)] || from[size_t(next)] != -1)
                continue;
            from[size_t(next)] = at;
            queue.push_back(next);
        }
    }
    return {0, 0};
}

arrow_key_t ArrowFor(std::pair<int, int> step) {
    const struct {
        int dx, dy;
        arrow_key_t key;
    } arrows[] = {{1, 0, {SDL_SCANCODE_RIGHT, SDLK_RIGHT}},
                  {-1, 0, {SDL_SCANCODE_LEFT, SDLK_LEFT}},
                  {0, 1, {SDL_SCANCODE_DOWN, SDLK_DOWN}},
                  {0, -1, {SDL_SCANCODE_UP, SDLK_UP}}};
    for (const auto& a : arrows)
        if (a.dx == step.first && a.dy == step.second)
            return a.key;
    return {};
}

} // namespace camprun
