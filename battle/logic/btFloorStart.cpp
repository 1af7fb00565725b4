// The work of a floor's start once it is laid out: items in the party's bag that the player's passives turn
// into other items (each with a chance that grows from floor to floor), and what the difficulty's flags
// reveal: the whole radar, and the grid markers of the enemies, traps and items lying there.
#include "battle/logic/btFloorStart.h"

#include "battle/state/battle_state.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "qlib/Xorshift.h"

#include "battle/interface/interface_t.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/radar.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "scene/driver.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace quillon::battle::logic {

namespace {

constexpr uint32_t reveal_radar = 1u << 8;
constexpr uint32_t mark_enemies = 1u << 9;
constexpr uint32_t mark_traps = 1u << 10;
constexpr uint32_t mark_items = 1u << 11;
// The passives that turn a bag item into another at a floor's start.
constexpr int32_t item_change_kind = 110;

// A kind-110 row: the item it acts on, the item it turns that into, the chance added per floor and its cap.
struct item_change_t {
    int32_t subject = 0;
    int32_t target = 0;
    float growth = 0.0f;
    float cap = 0.0f;
    explicit item_change_t(const uint8_t* row)
        : subject(fld_detail::le_i32(row + 16)), target(fld_detail::le_i32(row + 20)),
          growth(fld_detail::le_f32(row + 32)), cap(fld_detail::le_f32(row + 36)) {}
};

} // namespace

bool floor_start_passives(battle_state_t& state) {
    if ((state.saved_value && (uint32_t(*state.saved_value) >> 10) & 1u))
        return false;
    const std::shared_ptr<unit::player_unit_t> hero = state.player();
    if (!hero)
        return false;
    data::item_list_t& items = data::sections().items.edit();
    const Interface::interface_t& p = *state.presentation;
    bool first = true;
    bool changed = false;
    hero->any_passive_if(item_change_kind, [&](const uint8_t* row) {
        const item_change_t rule(row);
        if (rule.subject == 0)
            return false;
        for (data::item_t& item : items.items) {
            if (item.id != rule.subject)
                continue;
            const double chance = item.is_unique() ? 0.0 : double(item.rot()) / 100.0;
            if (!Xorshift::bernoulli(state.rng_item, chance))
                continue;
            const uint8_t* target = data::item_row_of(rule.target);
            if (!target)
                continue;
            if (item.is_identified()) {
                btText::message_t text = btText::expand(209);
                item.count_suffix(text.text);
                p.driver()->push(
                    p.log(action_serial(), wstring_t(text.text.c_str(), int32_t(text.text.size()))));
                if (first) {
                    first = false;
                    p.driver()->push(p.se(u"ef098", 1.0f));
                }
            }
            item.id = rule.target;
            item.info = target;
            if (!item.is_unique())
                item.set_rot(0.0f);
            changed = true;
        }
        return false;
    });
    hero->any_passive_if(item_change_kind, [&](const uint8_t* row) {
        const item_change_t rule(row);
        if (rule.subject == 0)
            return false;
        // A NaN increment adds nothing, so one missing parameter cannot freeze the chance.
        const float growth = std::isnan(rule.growth) ? 0.0f : rule.growth;
        for (data::item_t& item : items.items) {
            // A unique item keeps its own data in that word: its chance never grows.
            if (item.id != rule.subject || item.is_unique())
                continue;
            const float v = item.rot() + growth;
            item.set_rot(v > rule.cap ? rule.cap : (v < 1.0f ? 1.0f : v));
        }
        return false;
    });
    return changed;
}

std::set<int32_t> floor_start_marks(const battle_state_t& state, uint32_t flags) {
    std::set<int32_t> marked;
    for (const auto& [cell, object] : state.lowers.entries) {
        if (!object)
            continue;
        const int32_t kind = object->row_kind();
        if (((flags & mark_traps) && kind == 3) || ((flags & mark_items) && kind >= 6 && kind <= 11))
            marked.insert(object->id);
    }
    if (flags & mark_enemies)
        for (const auto& [id, u] : state.units) {
            const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(u.get());
            if (!enemy || !((enemy->type & 0x100) || enemy->area.low.x >= 0))
                continue;
            if (!enemy->is_hidden() && !enemy->has_passive(85))
                marked.insert(id);
        }
    return marked;
}

void floor_start_reveal(battle_state_t& state) {
    const uint32_t flags = reveal_flags();
    if (flags & reveal_radar)
        radar_reveal_all();
    if (!(flags & (mark_enemies | mark_traps | mark_items)))
        return;
    auto marked = std::make_shared<std::set<int32_t>>(floor_start_marks(state, flags));
    if (!marked->empty())
        state.presentation->driver()->push(state.presentation->marker(std::move(marked)));
}

} // namespace quillon::battle::logic
