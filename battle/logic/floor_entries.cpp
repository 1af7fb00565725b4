#include "battle/logic/floor_entries.h"

#include "battle/state/battle_state.h"
#include "data/MasterTables.h"

namespace quillon::battle::logic {

namespace {

constexpr int32_t stage_kind_b = 0x25100008;
constexpr int32_t stage_kind_c = 0x25100009;
constexpr int32_t stage_kind_d = 0x2510000A;

// The entry a slot keeps: looked up once with `offset` worked out on demand.
template <class Offset>
std::optional<info::floorinf_t> cached_entry(battle_state_t& state, floor_entry_slot_t& slot, Offset offset) {
    if (!slot.computed) {
        std::optional<info::floorinf_t> row = floor_row_near(state, offset());
        slot = {row ? row->data() : nullptr, true};
    }
    return slot.row ? std::optional<info::floorinf_t>(info::floorinf_t(slot.row)) : std::nullopt;
}

} // namespace

int32_t stage_kind_slot(const std::optional<info::floorinf_t>& row) {
    if (!row)
        return 0;
    switch (row->stage_id()) {
    case stage_kind_b:
        return 1;
    case stage_kind_c:
        return 2;
    case stage_kind_d:
        return 3;
    default:
        return 0;
    }
}

namespace {

// The difficulty's floor offset for the current stage's kind, from the byte at `base` (0 without a difficulty).
int32_t kind_offset(const battle_state_t& state, size_t base) {
    return state.difficulty.data() ? int32_t(state.difficulty.i8(base + size_t(stage_kind_slot(state.floor_row()))))
                                   : 0;
}

} // namespace

std::optional<info::floorinf_t> floor_row_near(const battle_state_t& state, int32_t n) {
    std::optional<info::floorinf_t> current = state.floor_row();
    if (n == 0)
        return current;
    const int32_t base = (*state.stage_record)[1];
    const int32_t step = n > 0 ? -1 : 1;
    for (int32_t offset = n;; offset += step) {
        if (std::optional<info::floorinf_t> row = info::floor_row(base + offset))
            if (row->id() / 1000 == base / 1000)
                return row;
        if (offset == 0)
            break;
    }
    return current;
}

std::optional<info::floorinf_t> trap_floor_row(battle_state_t& state) {
    return cached_entry(state, state.trap_entry, [&state] { return kind_offset(state, 120); });
}

std::optional<info::floorinf_t> item_floor_entry(battle_state_t& state) {
    return cached_entry(state, state.item_entry, [&state] {
        int32_t offset = 0;
        if (state.difficulty.data()) {
            const uint32_t level = uint32_t((*state.stage_record)[0]) & 0xFFFF;
            for (int k = 0; k < 6; ++k) {
                const int16_t limit = int16_t(state.difficulty.packed_short(k));
                if (limit == 0)
                    break;
                if (int32_t(limit) >= int32_t(level)) {
                    offset = state.difficulty.i8(size_t(78 + 6 * k + stage_kind_slot(state.floor_row())));
                    break;
                }
            }
        }
        return offset;
    });
}

std::optional<info::floorinf_t> current_floor_entry(battle_state_t& state) {
    return cached_entry(state, state.current_entry, [&state] { return kind_offset(state, 112); });
}

std::optional<info::floorinf_t> reward_floor_entry(battle_state_t& state) {
    return cached_entry(state, state.reward_entry, [&state] { return kind_offset(state, 116); });
}

} // namespace quillon::battle::logic
