#include "battle/debug/btDebug.h"

#include "app/WndProc.h"
#include "battle/logic/floor_entries.h"
#include "battle/state/btText.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/ConditionMaps.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/ItemText.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>

namespace quillon::battle {

namespace {

constexpr size_t kFlushAt = 16383;
constexpr size_t kWrapAt = 150;

const console_word_t kWords[] = {
    {u"BtlDumpWord", "qzd"},
    {u"BtlDefeatWord", "qzlo"},
    {u"BtlEscapeWord", "qzr"},
    {u"BtlExitWord", "qzx"},
    {u"BtlAdvanceWord", "qznx"},
    {u"BtlVictoryWord", "qzw"},
    {u"BtlSaveWord", "qzsv"},
    // The radar layers: all of them, then the map, units, portals, traps, fountains and items.
    {u"BtlRadarWord", "qzm"},
    {u"BtlRadarMapWord", "qzmp"},
    {u"BtlRadarUnitWord", "qzmun"},
    {u"BtlRadarPortalWord", "qzmport"},
    {u"BtlRadarTrapWord", "qzmtr"},
    {u"BtlRadarFountainWord", "qzmfon"},
    {u"BtlRadarItemWord", "qzmit"},
    {u"BtlRefreshWord", "qzrefsh"},
    {u"BtlHealWord", "qzhe"},
    {u"BtlLevelCapWord", "qzlv"},
    {u"BtlNearDeathWord", "qzdie"},
    {u"BtlValetsNearDeathWord", "qzvdie"},
    {u"BtlMpEmptyWord", "qzmpno"},
    {u"BtlDpEmptyWord", "qzdpno"},
    {u"BtlTpEmptyWord", "qztpno"},
    {u"BtlMpUpWord", "qzmu"},
    {u"BtlMpDownWord", "qzmd"},
    {u"BtlFruitWord", "qzfruitdrp"},
    {u"BtlItemWord", "qzi"},
    {u"BtlTrapWord", "qzt"},
    {u"BtlRouteWord", "qzrte"},
    {u"BtlLevelUpWord", "qzu"},
    {u"BtlLevelDownWord", "qzj"},
    {u"BtlRepeatUpWord", "zu"},
    {u"BtlRepeatDownWord", "zj"},
};
static_assert(std::size(kWords) == size_t(console_word::count));

std::u16string number(int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::u16string(buffer, end);
}

std::u16string debug_widen(const std::string& narrow) {
    return std::u16string(narrow.begin(), narrow.end());
}

std::u16string debug_wide(const basic_string_t<char16_t>& text) {
    return std::u16string(text.c_str(), size_t(text.size()));
}

std::u16string cell_text(stratum::grid_point p) {
    return u"(" + number(p.x) + u"," + number(p.y) + u")";
}

std::u16string facing_text(int32_t dir) {
    static const char16_t* const names[] = {u"North", u"NE", u"East", u"SE", u"South", u"SW", u"West", u"NW"};
    if (dir >= 0 && dir < 8)
        return names[dir];
    if (dir == -1)
        return u"Unknown";
    return u"DIR(" + number(dir) + u")";
}

// A row's name in the battle texts, else its id.
std::u16string row_name(int32_t row_id) {
    std::u16string name = debug_wide(btText::name(row_id));
    return name.empty() ? u"R(" + number(row_id) + u")" : name;
}

// The cells a unit's controller says it last stood on, most recent first (its move history); none before
// the unit has a controller.
std::vector<stratum::grid_point> history_cells(const unit::unit_t& u) {
    const logic::log_t* record = dynamic_cast<const unit::player_unit_t*>(&u) ? u.pc.get() : nullptr;
    if (!record)
        record = u.ai ? static_cast<const logic::log_t*>(u.ai.get()) : u.log.get();
    std::vector<stratum::grid_point> cells;
    if (record)
        for (int32_t index : record->recent)
            if (index >= 0)
                cells.push_back(stratum::cell_point(index));
    return cells;
}

int32_t debug_whole(double v) {
    // One representable step away from zero, then toward zero: a value a hair below a whole number counts
    // as that number.
    const double moved = std::nextafter(v, v < 0.0 ? -std::numeric_limits<double>::infinity()
                                                   : std::numeric_limits<double>::infinity());
    return int32_t(std::trunc(moved));
}

} // namespace

// ---- the dump text ----

std::vector<std::u16string>& debug_dump_t::flushed_for_test() {
    static std::vector<std::u16string> flushed;
    return flushed;
}

void debug_dump_t::end_line() {
    text_ += u"\r\n";
    line_start_ = text_.size();
    if (text_.size() > kFlushAt)
        flush();
}

void debug_dump_t::flush() {
    if (log_enabled.load() != 0 && !text_.empty()) {
        WriteLogLine(text_.c_str(), false);
        flushed_for_test().push_back(text_);
    }
    text_.clear();
    line_start_ = 0;
}

void debug_dump_t::add_word(const std::u16string& name) {
    if (name.empty())
        return;
    text_ += u" ";
    text_ += name;
    if (text_.size() - line_start_ > kWrapAt)
        end_line();
}

void debug_dump_t::add_stat(char16_t letter, double a, double b) {
    const int32_t x = debug_whole(a), y = debug_whole(b);
    if (x == 0 && y == 0)
        return;
    text_ += u" ";
    text_ += letter;
    text_ += u":";
    text_ += (x >= 0 ? u"+" : u"") + number(x);
    text_ += (y >= 0 ? u"+" : u"") + number(y);
}

void debug_dump_t::add(int64_t value) {
    text_ += number(value);
}

// ---- the state line ----

void debug_floor_text(std::u16string& out, int32_t serial, int32_t level, uint32_t floor_word) {
    const uint32_t type_word = floor_word >> 16;
    out +=
        u"serial:" + number(serial) + u" floor:" + number(floor_word & 0xFFFF) + u" level:" + number(level);
    static const char16_t* const types[] = {u"normal", u"monster", u"rest", u"boss", u"event", u"rescue"};
    const uint32_t type = type_word & 0xFF;
    out += u" type:";
    out += type < std::size(types) ? std::u16string(types[type]) : u"(" + number(type) + u")";
    const std::pair<uint32_t, const char16_t*> flags[] = {{0x0400, u":no_rest"},
                                                          {0x1000, u":pre_rest"},
                                                          {0x0200, u":pre_boss"},
                                                          {0x0100, u":last"},
                                                          {0x0800, u":all_last"}};
    for (const auto& [bit, name] : flags)
        if (type_word & bit)
            out += name;
}

std::u16string debug_state_text(system_t& battle, const std::string& label) {
    std::u16string out;
    if (!label.empty())
        out += debug_widen(label) + u"\t";
    const std::array<int32_t, 7> record =
        battle.stage_record ? *battle.stage_record : std::array<int32_t, 7>{};
    debug_floor_text(out, record[1], record[2], uint32_t(record[0]));
    const info::dungeon_style_t& style = info::dungeon_style();
    out += u" style:" + info::style_name(style.style);
    if (const std::optional<info::floorinf_t> entry = logic::current_floor_entry(battle))
        out += u" item:" + number(entry->id());
    if (const std::optional<info::floorinf_t> traps = logic::trap_floor_row(battle))
        out += u" trap:" + number(traps->id());
    if (style.maze_like > 0) {
        out += u" maze_like:" + number(style.maze_like);
        if (style.maze_param != 0)
            out += u":" + number(style.maze_param);
    }
    const btText::entry_t* difficulty = btText::text(10, battle.difficulty.id());
    out += u" difficulty:" + debug_wide(btText::entry_t::wide(difficulty));
    const std::array<uint32_t, 8>& turn = battle.turn.element;
    out += u" turn:pc" + number(turn[4]) + u":ex" + number(turn[5]) + u":en" + number(turn[6]);
    if (turn[7] != 0)
        out += u":tw" + number(turn[7]);
    return out;
}

void debug_state_line(system_t& battle, const std::string& label) {
    log_print_w(u"%s", debug_state_text(battle, label).c_str());
}

void debug_full_dump(system_t& battle, const std::string& label) {
    debug_state_line(battle, label);
    debug_dump_t dump;
    const std::u16string rule(25, u'-');
    // The marked items: those whose row carries the mark flag, and what the player wears.
    for (const data::item_t& item : data::sections().items.get().items) {
        const bool marked = item.info && (item.info[68] & 0x40);
        if (marked || item.is_equipped()) {
            dump.add(data::item_short_description(item));
            dump.end_line();
        }
    }
    dump.add(rule);
    dump.end_line();

    // The units: the player, the valets by their formation order, then the others; by id within a key.
    std::vector<std::shared_ptr<unit::unit_t>> units;
    for (const auto& [id, unit] : battle.units)
        if (unit)
            units.push_back(unit);
    auto order_key = [](const unit::unit_t& u) -> int64_t {
        if (u.type & 0x01)
            return -1;
        if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&u))
            return int64_t(valet->order_key);
        return 2147483647;
    };
    // A devil among the valets comes after every unit without the mark.
    auto devil = [](const unit::unit_t& u) {
        const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&u);
        return valet && valet->panel_flag;
    };
    std::stable_sort(units.begin(), units.end(), [&order_key, &devil](const auto& a, const auto& b) {
        const bool da = devil(*a), db = devil(*b);
        const int64_t ka = order_key(*a), kb = order_key(*b);
        return std::tie(da, ka, a->id) < std::tie(db, kb, b->id);
    });
    for (const std::shared_ptr<unit::unit_t>& unit : units) {
        dump.add(row_name(unit->row_id()) + u" Pos:" + cell_text(unit->area.low) + u"," +
                 facing_text(unit->dir));
        const double life = unit->life(), max_life = unit->max_life();
        dump.add(u" Lv:" + number(unit->level()) + u" HP:" +
                 number(life < 1.0 ? 0 : int64_t(std::min(life, max_life))) + u"/" +
                 number(int64_t(max_life)));
        const unit::stats_t base = unit->base_stats(), bonus = unit->equipment_bonus();
        const char16_t letters[] = {u'L', u'A', u'D', u'M'};
        for (size_t k = 0; k < 4; ++k)
            dump.add_stat(letters[k], base[k], bonus[k]);
        if (const auto* player = dynamic_cast<const unit::player_unit_t*>(unit.get())) {
            dump.add(u" MP:" + number(player->mp()) + u"/" + number(player->mp_max()) + u" TP:" +
                     number(player->tp()) + u" DP:" +
                     number(int64_t(std::min(player->stored_dp(), player->dp_max()))) + u"/" +
                     number(int64_t(player->dp_max())));
        }
        const auto* valet = dynamic_cast<const unit::valet_unit_t*>(unit.get());
        if (valet)
            dump.add(u" order:" + number(int64_t(valet->order_key)) + (valet->panel_flag ? u".devil" : u""));
        const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(unit.get());
        if (enemy && !enemy->enemy_state().carried.empty()) {
            dump.add(u" item:");
            for (const data::item_t& item : enemy->enemy_state().carried)
                dump.add(u" " + data::item_short_description(item));
        }
        if (const data::condition_map_t& conditions = unit->conditions(); !conditions.empty()) {
            std::vector<int32_t> ids;
            for (const auto& [id, entry] : conditions)
                ids.push_back(id);
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            dump.add(u" condition:");
            for (size_t k = 0; k < ids.size(); ++k)
                dump.add((k ? u"," : u"") + row_name(ids[k]));
        }
        if (const std::vector<stratum::grid_point> walked = history_cells(*unit); !walked.empty()) {
            dump.add(u" history:");
            for (size_t k = 0; k < walked.size(); ++k)
                dump.add((k ? u"," : u"") + cell_text(walked[k]));
        }
        if (unit->type & 0x01)
            dump.add(u" Money:" + number(data::ivalue_at(3)));
        else if (enemy && enemy->enemy_state().takeable_set && enemy->enemy_state().takeable != 0)
            dump.add(u" Money:" + number(enemy->enemy_state().takeable));
        // The first flag byte's bits 2 and 3 mark a mutant by form, the second byte's bit 3 by its items.
        if ((unit->type & 0x0400) || (unit->type & 0x0C)) {
            dump.add(u" mutant");
            if (unit->type & 0x0C)
                dump.add(u"(f)");
            if (unit->type & 0x0800)
                dump.add(u"(i)");
        }
        if (unit->type & 0x0200)
            dump.add(u" boss");
        if (valet) {
            data::status_t& status = data::status().get();
            auto known = status.valet_states.find(valet->valet_id);
            if (known != status.valet_states.end() && known->second.get().hp >= 1.0)
                dump.add(u" active");
            else if (data::dvalet().count(valet->valet_id))
                dump.add(u" inactive");
            else
                dump.add(u" ungained");
        }
        dump.end_line();
    }

    // The floor objects by data id.
    std::vector<std::shared_ptr<unit::lower_t>> objects;
    for (const auto& [cell, object] : battle.lowers.entries)
        if (object)
            objects.push_back(object);
    // By data id; two items of one id by their item id, then their flags.
    auto item_key = [](const unit::lower_t& object) {
        const auto* item = dynamic_cast<const unit::litem_t*>(&object);
        return item ? std::pair<int32_t, uint32_t>(item->item.id, item->item.flags)
                    : std::pair<int32_t, uint32_t>();
    };
    std::stable_sort(objects.begin(), objects.end(), [&item_key](const auto& a, const auto& b) {
        if (a->row_id() != b->row_id())
            return a->row_id() < b->row_id();
        return item_key(*a) < item_key(*b);
    });
    for (const std::shared_ptr<unit::lower_t>& object : objects) {
        dump.add(row_name(object->row_id()) + u" Pos:" + cell_text(object->position()));
        if (const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get())) {
            switch (uint32_t(trap->no)) {
            case 0x80000001u:
                dump.add(u" next");
                break;
            case 0x80000002u:
                dump.add(u" skip");
                break;
            case 0x80000003u:
                dump.add(u" exit");
                break;
            case 0x80000005u:
                dump.add(u" exit2");
                break;
            case 0x80000007u:
                dump.add(u" retreat");
                break;
            case 0x80000008u:
                dump.add(u" rescue");
                break;
            case 0:
                break;
            default: {
                char buffer[12];
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, uint32_t(trap->no), 16).ptr;
                dump.add(u" no:" + std::u16string(buffer, end));
            }
            }
            if (trap->rem < 2147483647)
                dump.add(u" remain:" + number(trap->rem));
            if (trap->ext)
                dump.add(u" hide");
        }
        dump.end_line();
    }

    dump.add(rule);
    dump.end_line();
    if (battle.field_view && battle.field_view->floor)
        for (const std::string& line : battle.field_view->floor->dump_lines()) {
            dump.add(debug_widen(line));
            dump.end_line();
        }
    dump.add(rule);
    dump.end_line();
    debug_drop_tables(dump, battle);
    if (battle.presentation) {
        std::u16string shown;
        battle.presentation->dump_log(shown);
        dump.add(shown);
    }
    dump.add(rule);
    dump.end_line();
    dump.flush();
}

void debug_drop_tables(debug_dump_t& dump, const system_t& battle) {
    const int floor = battle.stage_record ? int(uint32_t((*battle.stage_record)[0]) & 0xFFFF) : 0;
    const int32_t difficulty = data::script_difficulty();
    auto rows_line = [&dump](const std::vector<int32_t>& ids) {
        for (int32_t id : ids)
            dump.add(u" " + info::drop_name(id));
        dump.end_line();
    };
    auto candidates_line = [&dump](const info::drop_candidates_t& candidates) {
        bool any = false;
        for (const info::drop_candidate_t& c : candidates.entries)
            if (c.weight > 0.0) {
                dump.add_word(info::drop_name(c.id));
                any = true;
            }
        if (any)
            dump.end_line();
    };
    auto heading = [&dump](const char16_t* name) {
        dump.add(name);
        dump.end_line();
    };
    heading(u"item");
    rows_line(info::floor_item_ids(floor, difficulty));
    candidates_line(info::mode_drop_candidates(floor, difficulty));
    heading(u"extra");
    rows_line(info::floor_extra_ids(floor, difficulty));
    candidates_line(info::extra_drop_candidates(floor, difficulty));
    heading(u"trap");
    rows_line(info::floor_drop_rows(floor, difficulty));
    candidates_line(info::floor_drop_candidates(floor, difficulty));
    heading(u"stopper");
    rows_line(info::floor_drop_rows_by_difficulty(floor, difficulty, 0));
    candidates_line(info::drop_candidates(floor, difficulty, 0));
}

// ---- the console's words ----

std::string console_word_text(console_word role) {
    const console_word_t& w = kWords[size_t(role)];
    return ReadTypedAccessWord(w.setting, w.word);
}

} // namespace quillon::battle
