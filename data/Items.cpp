#include "data/Items.h"
#include "data/ItemText.h"

#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/SectionPrimitives.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quillon::data {

namespace {

item_short_name_t short_name_source = &item_short_name_text;
QUILLON_HOOK("data", "set_item_short_name_for_testing", short_name_source != &item_short_name_text,
             short_name_source = &item_short_name_text);

int32_t stack_limit_of(const item_t& item) {
    return item.info ? std::max(1, info::unitinf_t(item.info).stack_limit()) : 1;
}

// Rot values compared with every number before a value that is not one.
bool rot_less(float a, float b) {
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a < b;
}

} // namespace

// ---- the item value ----

item_t& item_t::operator=(const item_t& other) {
    id = other.id;
    info = other.info;
    flags = other.flags;
    words[0] = other.words[0];
    words[1] = other.words[1];
    if (other.is_unique()) {
        words[2] = other.words[2];
        words[3] = other.words[3];
    } else {
        words[2] = words[3] = 0;
    }
    return *this;
}

bool item_t::is_identified() const {
    if (id == 0)
        return false;
    if (flags & item_flag::identification)
        return (flags & item_flag::identification) >= item_flag::identified;
    return info && info::unitinf_t(info).identified_by_default();
}

void item_t::set_identified(bool identified) {
    if (id == 0)
        return;
    flags =
        (flags & ~item_flag::identification) | (identified ? item_flag::identified : item_flag::unidentified);
}

uint32_t item_t::normalized_flags() const {
    uint32_t f = flags;
    if (!(f & item_flag::identification))
        f |= (id != 0 && info && info::unitinf_t(info).identified_by_default()) ? item_flag::identified
                                                                                : item_flag::unidentified;
    return (f & 0xFFFFFF00u) | (f & item_flag::compared_low);
}

bool item_t::stackable_with(const item_t& other) const {
    if (id != other.id || normalized_flags() != other.normalized_flags() || is_unique() != other.is_unique())
        return false;
    if (!is_unique())
        return true;
    return level() == other.level() && append(0) == other.append(0) && append(1) == other.append(1);
}

bool item_t::operator==(const item_t& other) const {
    if (!stackable_with(other))
        return false;
    if (is_unique())
        return owner() == other.owner();
    return stack() == other.stack() && rot() == other.rot();
}

bool item_t::operator<(const item_t& other) const {
    if (id != other.id)
        return id < other.id;
    uint32_t a = normalized_flags(), b = other.normalized_flags();
    if (a != b)
        return a < b;
    if (is_unique() != other.is_unique())
        return !is_unique();
    if (!is_unique()) {
        if (stack() != other.stack())
            return stack() < other.stack();
        return rot_less(rot(), other.rot());
    }
    if (level() != other.level())
        return level() < other.level();
    if (append(0) != other.append(0))
        return append(0) < other.append(0);
    if (append(1) != other.append(1))
        return append(1) < other.append(1);
    return owner() < other.owner();
}

bool item_t::has_append(int32_t value) const {
    if (!is_unique())
        return false;
    int slots = (info && info::unitinf_t(info).two_append_slots()) ? 2 : 1;
    for (int k = 0; k < slots; ++k)
        if (append(k) == value)
            return true;
    return false;
}

int32_t item_t::append_count() const {
    if (!is_unique())
        return 0;
    int slots = (info && info::unitinf_t(info).two_append_slots()) ? 2 : 1;
    int32_t n = 0;
    for (int k = 0; k < slots; ++k)
        if (append(k) > 0)
            ++n;
    return n;
}

int32_t item_t::use_parameter() const {
    if (info) {
        info::unitinf_t row(info);
        if (row.is_stackable() && row.use_kind() != 0)
            return row.use_parameter();
    }
    return int32_t(0x80000000u);
}

void item_t::unequip() {
    if (is_unique() && owner() != 0) {
        owner() = 0;
        touch();
    }
}

int item_t::check_equip_target(int32_t unit) const {
    if (unit == 0)
        return item_result::nothing;
    if (id == 0 || !info || !is_unique())
        return item_result::invalid;
    info::unitinf_t row(info);
    switch (row.type()) {
    case 7: {
        std::optional<info::unitinf_t> unit_row = info::unit_row(unit);
        if (!unit_row)
            return item_result::nothing;
        return (unit_row->equip_class_bits() & uint32_t(row.weapon_class())) ? item_result::ok
                                                                             : item_result::not_equipment;
    }
    case 8:
    case 9:
        return item_result::ok;
    default:
        return item_result::not_equipment;
    }
}

void item_t::write(tagged_writer_t& parent) const {
    tagged_writer_t out = parent.begin_child(tagged_writer_t::array);
    out.write_int(id);
    if (is_unique()) {
        bool appends = append(0) != 0 || append(1) != 0;
        uint32_t low = (flags & item_flag::compared_low) | (owner() ? item_flag::has_owner : 0) |
                       (level() ? item_flag::has_level : 0) | (appends ? item_flag::has_appends : 0);
        out.write_uint((flags & 0xFFFFFF00u) | low);
        if (owner())
            out.write_int(owner());
        if (level())
            out.write_int(level());
        if (appends) {
            out.write_int(append(0));
            out.write_int(append(1));
        }
    } else {
        out.write_uint(flags);
        out.write_int(stack());
        if (rot() != 0.0f)
            out.write_float(rot());
    }
    out.end();
}

void item_t::count_suffix(std::u16string& text) const {
    std::u16string value = item_short_name(*this);
    if (!is_unique() && count() != 1) {
        std::string n = " x" + std::to_string(count());
        value.append(n.begin(), n.end());
    }
    battle_texts().put_tag(text, 2, value, u"[ffff40]");
}

void set_item_short_name_for_testing(item_short_name_t name) {
    short_name_source = name ? name : &item_short_name_text;
}

std::u16string item_short_name(const item_t& item) {
    return short_name_source ? short_name_source(item) : std::u16string();
}

const uint8_t* item_row_of(int32_t id) {
    std::optional<info::unitinf_t> row = info::unit_row(id);
    return row ? row->data() : nullptr;
}

item_t read_item(const tagged_value_t& node) {
    element_cursor_t c(node);
    auto next_int = [&c](int32_t def) { return c.at_end() ? def : c.next().as_int_or(def); };
    item_t item;
    item.id = next_int(0);
    item.flags = c.at_end() ? 0u : c.next().as_uint_or(0);
    item.info = item_row_of(item.id);
    if (item.is_unique()) {
        if (item.flags & item_flag::has_owner)
            item.owner() = next_int(0);
        if (item.flags & item_flag::has_level)
            item.level() = next_int(0);
        if (item.flags & item_flag::has_appends) {
            item.append(0) = next_int(0);
            item.append(1) = next_int(0);
        }
        item.flags &= ~(item_flag::has_owner | item_flag::has_level | item_flag::has_appends);
    } else {
        item.stack() = next_int(0);
        item.set_rot(c.at_end() ? 0.0f : section_reader_t::float_or(c.next(), 0.0f));
    }
    return item;
}

item_ref_t::item_ref_t(const uint8_t* row, int32_t mode) {
    if (!row)
        return;
    const info::unitinf_t unit(row);
    id = unit.id();
    info = row;
    const int32_t kind = unit.type();
    if (kind >= 7 && kind <= 9)
        flags = item_flag::unique;
    else
        stack() = 1;
    if (mode == 2)
        set_identified(true);
}

// ---- the list ----

int item_list_t::can_add(const item_t& item) const {
    if (item.id == 0)
        return item_result::invalid;
    if (item.info) {
        info::unitinf_t row(item.info);
        if (row.id() != item.id)
            return item_result::invalid;
        if (item.is_unique() ? !row.is_equipment() : !row.is_stackable())
            return item_result::invalid;
    }
    if (!item.is_unique() && item.stack() <= 0)
        return item_result::invalid;
    if (items.size() < limit)
        return item_result::ok;
    if (item.is_unique() || !item.is_identified())
        return item_result::no_room;
    const int32_t per_stack = stack_limit_of(item);
    int64_t remaining = item.stack();
    for (const item_t& entry : items) {
        if (!entry.stackable_with(item))
            continue;
        remaining -= std::max<int64_t>(0, std::min<int64_t>(per_stack - int64_t(entry.count()), remaining));
        if (remaining <= 0)
            return item_result::ok;
    }
    return item_result::no_room;
}

size_t item_list_t::add(const item_t& item) {
    mark_changed();
    if (item.is_unique() || item.id == 0 || !item.is_identified()) {
        items.push_back(item);
        return items.size() - 1;
    }
    const int32_t per_stack = stack_limit_of(item);
    int32_t remaining = item.stack();
    for (size_t i = 0; i < items.size(); ++i) {
        item_t& entry = items[i];
        if (!entry.stackable_with(item))
            continue;
        int64_t take = std::min<int64_t>(per_stack - int64_t(entry.count()), remaining);
        if (take <= 0)
            continue;
        entry.stack() += int32_t(take);
        remaining -= int32_t(take);
        if (remaining == 0)
            return i;
    }
    item_t rest = item;
    rest.stack() = remaining;
    items.push_back(rest);
    return items.size() - 1;
}

int item_list_t::can_erase(const item_t* entry) const {
    if (!contains(entry))
        return item_result::not_in_list;
    return entry->is_locked() ? item_result::locked : item_result::ok;
}

bool item_list_t::erase(item_t* entry, bool whole) {
    if (!contains(entry))
        return false;
    mark_changed();
    if (!whole && !entry->is_unique() && entry->stack() > 1) {
        --entry->stack();
        return true;
    }
    if (entry->is_locked())
        touch(); // a locked item leaves still equipped; the revision moves all the same
    else
        entry->unequip();
    items.erase(items.begin() + (entry - items.data()));
    return false;
}

int item_list_t::can_equip(const item_t* entry, const item_t* ignore, int32_t unit) const {
    if (!contains(entry))
        return item_result::not_in_list;
    int code = entry->check_equip_target(unit);
    if (code != item_result::ok)
        return code;
    if (entry->is_locked())
        return item_result::locked;
    const int32_t type = entry->type();
    for (const item_t& other : items)
        if (&other != ignore && &other != entry && other.is_unique() && other.type() == type &&
            other.owner() == unit && other.is_locked())
            return item_result::locked;
    return item_result::ok;
}

int item_list_t::equip(item_t* entry, int32_t unit, bool reveal, const guard_t& guard) {
    if (!contains(entry))
        return item_result::invalid;
    if (entry->owner() == unit)
        return 1;
    mark_changed();
    const int32_t type = entry->type();
    for (item_t& other : items)
        if (&other != entry && other.is_unique() && other.type() == type && other.owner() == unit &&
            !other.is_locked())
            other.unequip();
    entry->owner() = unit;
    if (reveal) {
        entry->set_identified(true);
        if ((entry->info && info::unitinf_t(entry->info).cursed()) || (entry->flags & item_flag::lock)) {
            entry->flags |= item_flag::lock;
            touch();
            if (!guard || !guard())
                return 2;
        }
    }
    entry->flags &= ~item_flag::lock;
    touch();
    return 1;
}

int item_list_t::can_unequip(const item_t* entry) const {
    if (!contains(entry))
        return item_result::not_in_list;
    if (!entry->is_unique())
        return item_result::not_equipment;
    return entry->is_locked() ? item_result::locked : item_result::ok;
}

item_t* item_list_t::find_equipped(int32_t unit, int group) {
    if (unit == 0 || group < 0 || group > 2)
        return nullptr;
    for (item_t& entry : items)
        if (entry.is_unique() && entry.type() == 7 + group && entry.owner() == unit)
            return &entry;
    return nullptr;
}

int item_list_t::can_move(const item_list_t& source, const item_t* entry) const {
    if (&source == this)
        return item_result::same_list;
    if (!source.contains(entry))
        return item_result::not_in_list;
    if (entry->is_unique()) {
        int code = source.can_unequip(entry);
        if (code != item_result::ok)
            return code;
    }
    int code = source.can_erase(entry);
    if (code != item_result::ok)
        return code;
    item_t copy = *entry;
    if (!copy.is_unique())
        copy.stack() = std::min(copy.stack(), 1);
    return can_add(copy);
}

item_list_t::move_result_t item_list_t::move(item_list_t& source, item_t* entry, bool repeat) {
    if (!source.contains(entry))
        return {};
    const size_t index = size_t(entry - source.items.data());
    source.mark_changed();
    mark_changed();
    item_t copy = *entry;
    if (copy.is_unique()) {
        if (copy.owner() != 0) {
            copy.owner() = 0;
            touch();
        }
    } else {
        copy.stack() = std::min(copy.stack(), 1);
    }
    for (;;) {
        item_t& from = source.items[index];
        bool remains;
        if (!from.is_unique() && from.stack() > 1) {
            --from.stack();
            remains = true;
        } else {
            if (!from.is_locked())
                from.unequip();
            source.items.erase(source.items.begin() + index);
            remains = false;
        }
        size_t position = add(copy);
        if (remains && repeat && can_add(copy) == item_result::ok)
            continue;
        return {remains, position};
    }
}

bool item_list_t::move_all(item_list_t& source, int& moved) {
    moved = 0;
    size_t i = 0;
    while (i < source.items.size()) {
        if (can_move(source, &source.items[i]) != item_result::ok) {
            ++i;
            continue;
        }
        size_t before = source.items.size();
        move_result_t result = move(source, &source.items[i], true);
        if (result.source_remains || source.items.size() < before)
            ++moved;
        else
            ++i;
    }
    return source.items.empty();
}

bool item_list_t::can_move_all(const item_list_t& source, int& moved) const {
    item_list_t destination(*this);
    item_list_t copy(source);
    return destination.move_all(copy, moved);
}

item_t* item_list_t::find_item(int32_t id, int32_t level, int32_t unit) {
    if (id == 0)
        return nullptr;
    const uint8_t* row = item_row_of(id);
    if (row && info::unitinf_t(row).is_equipment()) {
        item_t* best[3] = {nullptr, nullptr, nullptr};
        int64_t score[3] = {0, 0, 0};
        for (item_t& entry : items) {
            if (entry.id != id || !entry.is_identified() || (entry.is_unique() ? entry.level() : 0) != level)
                continue;
            int64_t s = int64_t(entry.level()) + entry.total_appends();
            int group = !entry.is_equipped() ? 0 : entry.owner() != unit ? 1 : 2;
            if (!best[group] || s > score[group]) {
                best[group] = &entry;
                score[group] = s;
            }
        }
        return best[0] ? best[0] : best[1] ? best[1] : best[2];
    }
    item_t* found = nullptr;
    for (item_t& entry : items)
        if (entry.id == id && entry.is_identified() && (!found || entry.count() < found->count()))
            found = &entry;
    return found;
}

void item_list_t::compact_stacks() {
    std::set<int32_t> finished;
    size_t i = 0;
    while (i < items.size()) {
        item_t& target = items[i];
        bool is_target = !target.is_unique() && target.info && target.id != 0 && target.is_identified() &&
                         !target.is_locked() && target.count() < info::unitinf_t(target.info).stack_limit() &&
                         !finished.count(target.id);
        if (!is_target) {
            ++i;
            continue;
        }
        size_t giver = 0;
        for (size_t j = items.size() - 1; j > i; --j)
            if (items[j].stackable_with(target) && !items[j].is_locked()) {
                giver = j;
                break;
            }
        if (giver == 0) {
            finished.insert(target.id);
            ++i;
            continue;
        }
        mark_changed();
        ++target.stack();
        if (items[giver].stack() <= 1)
            items.erase(items.begin() + giver);
        else
            --items[giver].stack();
        i = 0;
    }
}

} // namespace quillon::data
