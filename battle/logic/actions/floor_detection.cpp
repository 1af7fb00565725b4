#include "battle/logic/actions/floor_detection.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/battle_state.h"
#include "battle/state/btText.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterRows.h"
#include "qlib/LocalText.h"
#include "scene/core.h"

#include <climits>
#include <set>
#include <vector>

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_everything = 7;
constexpr int32_t floor_detection_text_detected = 288;
constexpr int32_t text_join = 297;
constexpr int32_t no_limit = 0x7FFFFFFF;

int32_t floor_detection_param(const uint8_t* effect, size_t offset) {
    return effect ? fld_detail::le_i32(effect + offset) : 0;
}

// The floor detection mask shown again after a change.
void push_markers(act::action_t* act, const condition_record_t& record) {
    if (!act)
        return;
    auto markers = std::make_unique<act::update_marker_t>();
    markers->all_first = true;
    markers->markers = record.combined;
    markers->marker = std::make_shared<const std::set<int32_t>>();
    act->suborders.push_back(std::move(markers));
}

const basic_string_t<char16_t>& system_text(int32_t id) {
    return btText::entry_t::wide(btText::text_at(0, id, 0));
}

std::u16string_view view(const basic_string_t<char16_t>& s) {
    return {s.c_str(), size_t(s.length())};
}

// Whether the cell holds a trap of class 5 (a cell outside the grid holds none).
bool sanctuary_at(lowers_t& lowers, const stratum::grid_point& cell) {
    return stands_on_trap_5(lowers, stratum::cell_rect(cell));
}

bool removable_kind(int32_t kind, int32_t selection) {
    switch (kind) {
    case 3:
    case 12:
        return false;
    case 4:
        return (selection & 0x08) != 0;
    case 5:
        return (selection & 0x10) != 0;
    default:
        return kind >= 6 && kind <= 11 ? (selection & 0x20) != 0 : true;
    }
}

} // namespace

uint8_t& lasting_detection(condition_record_t& record) {
    return record.base[1];
}

int32_t& floor_range_value(condition_record_t& record) {
    return reinterpret_cast<int32_t&>(record.further[0]);
}

std::u16string join_detection_name(std::u16string_view format, std::u16string_view list,
                                   std::u16string_view name) {
    return INTERNATIONAL::format_local(format, {list, name});
}

std::u16string detection_names(int32_t bits) {
    if ((bits & 0x08) && (bits & 0x10))
        bits &= ~0x10;
    static constexpr std::pair<int32_t, int32_t> names[] = {{0x02, 298}, {0x04, 299}, {0x10, 301},
                                                            {0x08, 300}, {0x20, 302}, {0x40, 303}};
    std::u16string list;
    bool first = true;
    for (const auto& [bit, text] : names) {
        if (!(bits & bit))
            continue;
        const basic_string_t<char16_t>& name = system_text(text);
        if (name.empty())
            continue;
        if (first) {
            list = std::u16string(view(name));
            first = false;
            continue;
        }
        const basic_string_t<char16_t>& format = system_text(text_join);
        list = format.empty() ? std::u16string() : join_detection_name(view(format), list, view(name));
    }
    return list;
}

// ---- detector and jamming ----

bool detector_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* const battle = action_t::battle();
    if (!battle)
        return false;
    condition_record_t& record = battle->condition_record;
    const int32_t bits = floor_detection_param(effect, 32), turns = floor_detection_param(effect, 36),
                  range = floor_detection_param(effect, 40);
    if (turns >= no_limit)
        lasting_detection(record) |= uint8_t(bits);
    else
        record.pairs.emplace_back(turns, uint32_t(bits));
    record.recompute();
    push_markers(act, record);

    if (range != INT32_MIN && range != floor_range_value(record)) {
        floor_range_value(record) = range;
        data::status().edit().cache_c = 0;
        if (actor && actor->unit)
            queue_moved_unit(actor->unit);
    }

    if (bits & 0x08) {
        bool first = true;
        for (const lowers_t::entry_t& entry : battle->lowers.entries) {
            auto* trap = dynamic_cast<unit::ltrap_t*>(entry.second.get());
            if (!trap || !trap->ext)
                continue;
            trap->ext = false;
            if (act)
                act->suborders.push_back(std::make_unique<act::ignite_actor_t>(trap->id, true, first));
            first = false;
        }
    }

    if (act) {
        std::u16string line;
        if (bits & 0x01) {
            line = btText::expand(text_everything).text;
        } else if (const std::u16string names = detection_names(bits); !names.empty()) {
            btText::message_t text = btText::expand(floor_detection_text_detected);
            text.put_tag(6, names, nullptr);
            line = text.text;
        }
        if (!line.empty())
            push_log4(*act, line);
    }
    return true;
}

bool jamming_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* const battle = action_t::battle();
    if (!battle)
        return false;
    condition_record_t& record = battle->condition_record;
    const uint32_t bits = uint32_t(floor_detection_param(effect, 32));
    lasting_detection(record) &= uint8_t(~bits);
    std::erase_if(record.pairs, [bits](std::pair<int32_t, uint32_t>& entry) {
        entry.second &= ~bits;
        return entry.second == 0;
    });
    record.recompute();
    push_markers(act, record);
    return true;
}

int32_t test_detector_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                          int32_t flag) {
    (void)actor, (void)flag;
    if (!candidate.state || !effect)
        return 0;
    const uint32_t bits = uint32_t(floor_detection_param(effect, 32));
    const uint32_t lasting = lasting_detection(candidate.state->condition_record);
    return (bits & ~lasting) == 0 ? 2 : 0;
}

// ---- removal ----

bool remove_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* const battle = action_t::battle();
    if (!battle)
        return false;
    const int32_t selection = floor_detection_param(effect, 32), text = floor_detection_param(effect, 36);
    const bool on_sanctuary = actor && actor->unit_ptr && on_trap_5(*actor);
    lowers_t& lowers = battle->lowers;
    std::erase_if(lowers.entries, [](const lowers_t::entry_t& e) { return !e.second; });

    // Decided first, then erased: the sanctuary lookups sort the index.
    std::vector<std::shared_ptr<unit::lower_t>> candidates;
    for (const lowers_t::entry_t& entry : lowers.entries)
        if (removable_kind(entry.second->row_kind(), selection))
            candidates.push_back(entry.second);
    std::vector<int32_t> removed;
    for (const std::shared_ptr<unit::lower_t>& object : candidates) {
        const stratum::grid_point cell = object->position();
        bool remove = false;
        if (on_sanctuary) {
            remove = actor->unit_ptr->area == stratum::cell_rect(cell);
        } else {
            remove = !sanctuary_at(lowers, cell);
        }
        if (remove)
            removed.push_back(object->id);
    }
    for (int32_t id : removed)
        lowers.erase_object(id);
    if (!removed.empty()) {
        if (act) {
            auto erase = std::make_unique<act::erase_actors_t>();
            erase->units.assign(removed.begin(), removed.end());
            act->suborders.push_back(std::move(erase));
        }
        lowers.bump_revision();
    }
    if (text != 0 && act) {
        const std::u16string line = btText::expand(text).text;
        act->suborders.push_back(std::make_unique<act::show_log_t<5>>(
            act->action_serial, basic_string_t<char16_t>(line.c_str(), int32_t(line.size()))));
    }
    return true;
}

bool remove_t::apply(act::subject_t& subject, fighter_t& target) {
    const unit::unit_t* u = target.unit_ptr;
    if (subject.count_a < 2 || !(floor_detection_param(effect, 32) & 0x02) || !u || u->life() < 1.0 ||
        u->ally_flags() != 0 || (u->enemy_flags() & 0x02))
        return false;
    subject.fate = INT32_MIN;
    if (act) {
        auto hide = std::make_unique<act::hide_actor_t>();
        hide->unit = u->id;
        hide->first = true;
        hide->make_handle = true;
        act->suborders.push_back(std::move(hide));
    }
    return true;
}

// ---- retreat ----

bool retreat_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    if (data::last_result().code == -1)
        data::sections().result.edit().code = 1;
    auto token = std::make_shared<int32_t>(0);
    core::core_t::state_maker_t::get_or_create()->hold_boost(token);
    if (act)
        act->suborders.push_back(std::make_unique<act::discard_object_t<7>>(std::move(token)));
    return true;
}

} // namespace quillon::battle::logic
