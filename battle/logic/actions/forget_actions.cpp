#include "battle/logic/actions/forget_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/floor_detection.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/logic_helpers.h"
#include "battle/logic/order_makers.h"
#include "battle/state/btRowFields.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/radar.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/controllers.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/StatusRecords.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace quillon::battle::logic {

namespace {

constexpr int32_t forgot_map_text = 112, lost_sight_text = 113, forgot_items_text = 103;
constexpr int32_t forget_actions_trap_voice = 13, revealed_floor_voice = 14;
constexpr uint32_t identification_shift = 3;

bool forget_actions_is_player(const unit::unit_t& u) {
    return (u.ally_flags() & 0x01) != 0;
}

basic_string_t<char16_t> forget_actions_wide(const std::u16string& text) {
    return basic_string_t<char16_t>(text.c_str(), int32_t(text.size()));
}

// Forgettable but for its identification state.
bool takes_part(const data::item_t& item) {
    return item.id != 0 && item.info && !(item.info[68] & 0x01) && !item.is_equipped();
}

uint32_t identification_state(const data::item_t& item) {
    return (item.flags & data::item_flag::identification) >> identification_shift;
}

void forget(data::item_t& item) {
    if (item.id != 0)
        item.flags = (item.flags & ~data::item_flag::identification) | data::item_flag::unidentified;
}

size_t count_forgettable(const data::item_list_t& list) {
    return size_t(std::count_if(list.items.begin(), list.items.end(), &forgettable));
}

} // namespace

bool forgettable(const data::item_t& item) {
    return takes_part(item) && identification_state(item) >= 2;
}

// ---- the floor forgotten ----

bool forget_map_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* const battle = action_t::battle();
    if (!battle)
        return false;
    const uint8_t* trap_row = request ? request->trap_row : nullptr;
    if (trap_row && request->trap_effects == 0)
        return false;
    unit::unit_t* user = actor ? actor->unit_ptr : nullptr;
    const bool player_set_it_off = trap_row && user && forget_actions_is_player(*user);
    // A floor shown whole cannot be forgotten.
    if (battle->difficulty.data() && (battle->difficulty.flags() & 1)) {
        if (player_set_it_off && act)
            act->user.values.push_back(revealed_floor_voice);
        return false;
    }

    data::dungeon().edit().byte_flags[0] &= 0xF0;
    condition_record_t& record = battle->condition_record;
    const bool was = (record.combined & 0x01) != 0;
    lasting_detection(record) &= 0xC0;
    record.pairs.clear();
    record.recompute();
    const bool now = (record.combined & 0x01) != 0;
    if (floor_range_value(record) != 0) {
        floor_range_value(record) = 0;
        data::status().edit().cache_c = 0;
    }

    radar_reset();
    radar_refresh();
    if (now)
        radar_reveal_all();

    // Every trap that starts hidden hides again, but the one that set the use off.
    std::set<int32_t> kept;
    std::vector<int32_t> hidden;
    for (const lowers_t::entry_t& entry : battle->lowers.entries) {
        if (!entry.second)
            continue;
        kept.insert(entry.second->id);
        auto* trap = dynamic_cast<unit::ltrap_t*>(entry.second.get());
        if (!trap || !trap->row || !(trap->row[71] & 0x01))
            continue;
        bool culprit = false;
        if (request && request->trap_object != 0)
            culprit = trap->id == request->trap_object;
        else if (trap_row && user)
            culprit = info::unitinf_t(trap->row).id() == info::unitinf_t(trap_row).id() &&
                      trap->x >= user->area.low.x && trap->x < user->area.high.x &&
                      trap->z >= user->area.low.y && trap->z < user->area.high.y;
        if (culprit)
            continue;
        trap->ext = true;
        hidden.push_back(trap->id);
    }
    for (const auto& [id, u] : battle->units)
        if (u && u->row_flag_2())
            kept.insert(id);

    if (act) {
        if (kept.empty()) {
            auto detect = std::make_unique<act::update_detect_so>();
            detect->markers = record.combined;
            act->suborders.push_back(std::move(detect));
        } else {
            auto markers = std::make_unique<act::reset_marker_t>();
            markers->all_first = true;
            markers->markers = record.combined;
            markers->marker = std::make_shared<const std::set<int32_t>>(std::move(kept));
            act->suborders.push_back(std::move(markers));
        }
        for (int32_t id : hidden)
            act->suborders.push_back(std::make_unique<act::ignite_actor_t>(id, false, false));
        for (int32_t text : {forgot_map_text, lost_sight_text}) {
            if (text == lost_sight_text && !(was && !now))
                continue;
            const std::u16string line = btText::expand(text).text;
            if (!line.empty())
                push_show_log4(*act, forget_actions_wide(line));
        }
    }
    if (actor && actor->unit)
        queue_moved_unit(actor->unit);
    if (player_set_it_off && act)
        act->user.values.push_back(forget_actions_trap_voice);
    return true;
}

// ---- items forgotten ----

bool forget_item_t::apply(act::subject_t& subject, fighter_t& target) {
    unit::unit_t* u = target.unit_ptr;
    if (subject.count_a < 2 || !u || u->life() < 1.0 || u->row_flag_2() || !forget_actions_is_player(*u))
        return false;
    data::item_list_t& list = data::item_section(data::item_list_id_t::items).get_for_change();
    Xorshift::xorshift_t<32>& order = effect_stream(item_order_seed);
    const int32_t trap_flag = row_int(effect, 40);
    if (trap_flag != 0)
        Xorshift::shuffle31(list.items.begin(), list.items.end(), order);

    std::vector<size_t> known;
    for (size_t i = 0; i < list.items.size(); ++i)
        if (forgettable(list.items[i]))
            known.push_back(i);
    if (known.size() <= 2) {
        for (data::item_t& item : list.items)
            if (takes_part(item))
                forget(item);
    } else {
        Xorshift::shuffle31(known.begin(), known.end(), order);
        const int32_t low = row_int(effect, 32), high = row_int(effect, 36);
        const int32_t k = low < high ? random_between(low, high) : low;
        const int64_t n = int64_t(known.size());
        const int64_t target_count = k < 0 ? n - (n + 1) / 2 : std::max<int64_t>(0, n - k);
        // The first item is forgotten before the count is looked at, so a count of 0 still forgets one.
        for (size_t i : known) {
            forget(list.items[i]);
            if (int64_t(count_forgettable(list)) <= target_count)
                break;
        }
    }
    list.mark_changed();

    if (trap_flag == 0 && subject.row && (subject.row[70] & 0x20) && act && (act->options & 0x01))
        subject.values.push_back(forget_actions_trap_voice);
    u->invalidate_caches();
    if (act)
        act->suborders.push_back(std::make_unique<act::show_log_t<4>>(
            act->action_serial, forget_actions_wide(btText::expand(forgot_items_text).text)));
    if (request && request->trap_row)
        subject.values.push_back(forget_actions_trap_voice);
    return true;
}

int32_t test_forget_item_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                             int32_t flag) {
    (void)actor, (void)effect, (void)flag;
    if (candidate.row_flag_2() || !forget_actions_is_player(candidate))
        return 2;
    return count_forgettable(data::item_section(data::item_list_id_t::items).get()) > 0 ? 0 : 2;
}

// ---- the floor learnt ----

bool learn_floor_answer(unit::unit_t& unit) {
    if (unit.life() < 1.0 || unit.row_flag_2())
        return false;
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
    const stratum::floor_t* floor = stratum::held_floor();
    if (npc && floor) {
        std::vector<std::vector<int32_t>> rooms;
        for (const ROGUE::SRect& room : floor->map.room_rects) {
            std::vector<int32_t>& cells = rooms.emplace_back();
            for (int32_t y = room.y; y < room.y + room.h; ++y)
                for (int32_t x = room.x; x < room.x + room.w; ++x)
                    cells.push_back(stratum::cell_index_of(x, y));
        }
        remember_cells(*npc->get_ai(), unit.area.low.x, unit.area.low.y, rooms);
    }
    return true;
}

bool rev_log_t::apply(act::subject_t& subject, fighter_t& target) {
    return subject.count_a >= 2 && target.unit_ptr && learn_floor_answer(*target.unit_ptr);
}

} // namespace quillon::battle::logic
