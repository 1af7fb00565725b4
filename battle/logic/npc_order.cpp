#include "battle/logic/npc_order.h"

#include "battle/logic/members.h"
#include "battle/logic/targets.h"
#include "battle/state/battle_state.h"
#include "battle/state/btMembers.h"
#include "battle/stratum/grid_distance.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"

#include <climits>
#include <cstring>

namespace quillon::battle::logic {

namespace {

bool npc_order_same_cell(const unit::unit_t& a, const unit::unit_t& b) {
    return a.area.low.x == b.area.low.x && a.area.low.y == b.area.low.y;
}

int32_t row_word_16(const unit::unit_t& u) {
    int32_t v = 0;
    if (u.row)
        std::memcpy(&v, u.row + 16, 4);
    return v;
}

// Whichever is alive comes first when one of them is gone; none when both live.
bool gone_order(const std::shared_ptr<unit::unit_t>& a, const std::shared_ptr<unit::unit_t>& b,
                bool& decided) {
    decided = !a || !b;
    return a && !b;
}

int64_t npc_order_squared(int64_t dx, int64_t dy) {
    return dx * dx + dy * dy;
}

// The smallest squared cell distance from the unit to another registered party unit.
int64_t nearest_party_distance(unit::unit_t& u) {
    int64_t best = INT32_MAX;
    if (u.state)
        for_each_registered_unit(*u.state, [&](unit::unit_t& other) {
            if (&other != &u)
                best = std::min(best, npc_order_squared(int64_t(other.area.low.x) - u.area.low.x,
                                                        int64_t(other.area.low.y) - u.area.low.y));
            return false;
        });
    return best;
}

// The player with its cell and room, read once per memo.
void know_player(order_memo_t& memo, const unit::unit_t& asking) {
    if (memo.player_known)
        return;
    memo.player_known = true;
    memo.player = asking.state ? asking.state->player() : nullptr;
    if (memo.player) {
        memo.player_cell = memo.player->area.low;
        memo.player_room = stratum::cell_link_at(memo.player_cell);
    }
}

bool stacked_now(const unit::unit_t& unit, const std::shared_ptr<unit::player_unit_t>& player) {
    if (player && player.get() != &unit && npc_order_same_cell(*player, unit))
        return true;
    return for_each_registered_unit(*unit.state, [&](unit::unit_t& other) {
        return &other != &unit && npc_order_same_cell(other, unit);
    });
}

int32_t threat_now(unit::unit_t& unit, const std::shared_ptr<unit::player_unit_t>& player) {
    if (player && can_attack(unit, *player))
        return 1;
    return for_each_registered_unit(*unit.state,
                                    [&](unit::unit_t& other) {
                                        return &other != &unit && !(other.ally_flags() & 0x01) &&
                                               can_attack(unit, other);
                                    })
               ? 1
               : 0;
}

} // namespace

bool is_stacked_valet(const unit::unit_t& unit, order_memo_t* memo) {
    if (!unit.state)
        return false;
    if (!memo)
        return stacked_now(unit, unit.state->player());
    if (const auto it = memo->stacked.find(&unit); it != memo->stacked.end())
        return it->second;
    know_player(*memo, unit);
    return memo->stacked[&unit] = stacked_now(unit, memo->player);
}

int32_t threat_of(unit::unit_t& unit, order_memo_t* memo) {
    if (!unit.state)
        return 0;
    if (!memo)
        return threat_now(unit, unit.state->player());
    if (const auto it = memo->threat.find(&unit); it != memo->threat.end())
        return it->second;
    know_player(*memo, unit);
    return memo->threat[&unit] = threat_now(unit, memo->player);
}

bool valet_order_less(const std::weak_ptr<unit::unit_t>& wa, const std::weak_ptr<unit::unit_t>& wb,
                      order_memo_t* memo) {
    const std::shared_ptr<unit::unit_t> a = wa.lock(), b = wb.lock();
    bool decided = false;
    const bool gone = gone_order(a, b, decided);
    if (decided)
        return gone;
    if (!(a->ally_flags() & 0x02) || !(b->ally_flags() & 0x02))
        return false;
    const bool sa = is_stacked_valet(*a, memo), sb = is_stacked_valet(*b, memo);
    if (sa != sb)
        return sa;
    if (!a->state)
        return false;
    const order_key_t ka = registry_key_of(*a->state, *a), kb = registry_key_of(*a->state, *b);
    if ((ka.flag != 0) != (kb.flag != 0))
        return ka.flag == 0;
    return ka.number < kb.number;
}

bool enemy_order_less(const std::weak_ptr<unit::unit_t>& wa, const std::weak_ptr<unit::unit_t>& wb,
                      order_memo_t* memo) {
    const std::shared_ptr<unit::unit_t> a = wa.lock(), b = wb.lock();
    bool decided = false;
    const bool gone = gone_order(a, b, decided);
    if (decided)
        return gone;
    if (a->enemy_flags() != 0 && b->enemy_flags() != 0 &&
        ((a->enemy_flags() & 0x01) != 0) != ((b->enemy_flags() & 0x01) != 0))
        return (a->enemy_flags() & 0x01) != 0;
    const int32_t wa16 = row_word_16(*a), wb16 = row_word_16(*b);
    if (wa16 != wb16)
        return wa16 < wb16;
    order_memo_t local;
    order_memo_t& m = memo ? *memo : local;
    know_player(m, *a);
    const std::shared_ptr<unit::player_unit_t>& player = m.player;
    if (stratum::is_adjacent(a->area, b->area)) {
        const int32_t la = stratum::cell_link_at(a->area.low), lb = stratum::cell_link_at(b->area.low);
        const int32_t room = player ? m.player_room : -1;
        if (room != -1 && la == room && lb == room) {
            const int32_t ta = threat_of(*a, &m), tb = threat_of(*b, &m);
            if (ta != 0 || tb != 0)
                return ta > tb;
        } else if (la == -1 && lb == -1 && a->dir == b->dir && a->dir >= 0 && a->dir % 2 == 0 && a->dir < 8) {
            switch (a->dir) {
            case 0:
                return a->area.low.y < b->area.low.y;
            case 2:
                return a->area.low.x > b->area.low.x;
            case 4:
                return a->area.low.y > b->area.low.y;
            default:
                return a->area.low.x < b->area.low.x;
            }
        }
    }
    if (wa16 != 1)
        return false;
    if (player) {
        const stratum::grid_point p = m.player_cell;
        const int64_t da = npc_order_squared(int64_t(a->area.low.x) - p.x, int64_t(a->area.low.y) - p.y);
        const int64_t db = npc_order_squared(int64_t(b->area.low.x) - p.x, int64_t(b->area.low.y) - p.y);
        if (da != db)
            return da < db;
    }
    const int64_t na = nearest_party_distance(*a), nb = nearest_party_distance(*b);
    return na < nb;
}

} // namespace quillon::battle::logic
