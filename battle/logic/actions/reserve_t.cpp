#include "battle/logic/actions/reserve_t.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/unit_placement.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"
#include "data/StatusRecords.h"

#include <cstdint>
#include <limits>

namespace quillon::battle::logic {

int32_t reservation_count(int32_t turns) {
    const int64_t count = 2 * int64_t(turns) + 1;
    return count > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(count);
}

template <int N> bool reserve_t<N>::before_compute(fighters_t& fighters) {
    (void)fighters;
    const info::skillinf_t row(effect);
    const int32_t turns = row.i32(36);
    const int32_t id = row.i32(32);
    auto& reservations = data::dung2().reservations;
    unit::unit_t* acting = actor ? actor->unit_ptr : nullptr;
    if (turns >= 0) {
        auto record = std::make_unique<data::reserve_t<N>>();
        record->a = acting ? acting->id : 0;
        record->b = id != 0 ? id : int32_t(uint32_t(row.i32(0)) & 0xFF7FFFFFu);
        record->c = reservation_count(turns);
        if constexpr (N == 2)
            record->d = row.i32(40);
        if constexpr (N == 3) {
            if (acting) {
                record->d = acting->area.low.x;
                record->e = acting->area.low.y;
            }
        }
        reservations.emplace(N, std::move(record));
        if constexpr (N == 3)
            if (acting && act)
                withdraw_actor(*act, actor->unit);
        return true;
    }
    for (auto it = reservations.begin(); it != reservations.end();) {
        data::reserve_t<0>* record = it->second.get();
        if (!record) {
            it = reservations.erase(it);
            continue;
        }
        if (record->kind != N || record->b != id) {
            ++it;
            continue;
        }
        if constexpr (N == 2) {
            if (state) {
                const removed_objects_t removed =
                    remove_floor_objects_of_row(*state, static_cast<data::reserve_t<2>*>(record)->d);
                if (removed.removed && act) {
                    auto erase = std::make_unique<act::erase_actors_t>();
                    erase->units.assign(removed.ids.begin(), removed.ids.end());
                    act->suborders.push_back(std::move(erase));
                }
            }
        }
        if constexpr (N == 3) {
            if (state && act)
                reenter_actor(*state, *static_cast<data::reserve_t<3>*>(record), *act);
        }
        it = reservations.erase(it);
    }
    return true;
}

template class reserve_t<1>;
template class reserve_t<2>;
template class reserve_t<3>;

} // namespace quillon::battle::logic
