// What a floor's start reveals by the difficulty's flags: the whole radar, and the grid markers of the
// enemies, traps and items lying there.
#include "battle/btSystem.h"

#include "battle/interface/interface_t.h"
#include "battle/logic/dungeon_roles.h"
#include "battle/stratum/radar.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "scene/driver.h"

#include <memory>
#include <set>

namespace quillon::battle {

namespace {

constexpr uint32_t reveal_radar = 1u << 8;
constexpr uint32_t mark_enemies = 1u << 9;
constexpr uint32_t mark_traps = 1u << 10;
constexpr uint32_t mark_items = 1u << 11;

} // namespace

std::set<int32_t> system_t::floor_start_marks(uint32_t flags) {
    std::set<int32_t> marked;
    for (const auto& [cell, object] : lowers.entries) {
        if (!object)
            continue;
        const int32_t kind = object->row_kind();
        if (((flags & mark_traps) && kind == 3) || ((flags & mark_items) && kind >= 6 && kind <= 11))
            marked.insert(object->id);
    }
    if (flags & mark_enemies)
        for (const auto& [id, u] : units) {
            const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(u.get());
            if (!enemy || !((enemy->type & 0x100) || enemy->area.low.x >= 0))
                continue;
            if (!enemy->is_hidden() && !enemy->has_passive(85))
                marked.insert(id);
        }
    return marked;
}

void system_t::floor_start_reveal() {
    const uint32_t flags = logic::reveal_flags();
    if (flags & reveal_radar)
        radar_reveal_all();
    if (!(flags & (mark_enemies | mark_traps | mark_items)))
        return;
    auto marked = std::make_shared<std::set<int32_t>>(floor_start_marks(flags));
    if (!marked->empty())
        presentation->driver()->push(presentation->marker(std::move(marked)));
}

} // namespace quillon::battle
