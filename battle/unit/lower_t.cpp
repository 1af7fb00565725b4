#include "battle/unit/lower_t.h"

#include "battle/state/btText.h"
#include "battle/unit/saved_values.h"
#include "battle/unit/unit_restore.h"
#include "battle/unit/unit_t.h"
#include "data/ItemText.h"
#include "data/MasterRows.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"

#include <string>

namespace quillon::battle::unit {

namespace {

using data::tagged_value_t;

basic_string_t<char16_t> lower_t_wide(const std::u16string& text) {
    return basic_string_t<char16_t>(text.c_str());
}

bool is_item_kind(int32_t kind) {
    return kind >= 6 && kind <= 11;
}

bool lower_t_is_trap_kind(int32_t kind) {
    return (kind >= 3 && kind <= 5) || kind == 12;
}

} // namespace

// ---- lower_t ----

lower_t::lower_t(const lower_init_t& init)
    : object_t(object_init_t{init.state, init.id, init.view, init.row}), x(init.x), z(init.z) {}

void lower_t::save(data::tagged_writer_t& writer) const {
    object_t::save(writer);
    writer.put_string("x");
    writer.write_int(x);
    writer.put_string("z");
    writer.write_int(z);
}

int32_t lower_t::row_kind() const {
    return row ? fld_detail::le_i32(row + 12) : 0;
}

// ---- litem_t ----

litem_t::litem_t(const lower_init_t& init, const data::item_t& item) : lower_t(init), item(item) {}

void litem_t::save(data::tagged_writer_t& writer) const {
    lower_t::save(writer);
    if (item.id != 0) {
        writer.put_string("item");
        item.write(writer);
    }
}

basic_string_t<char16_t> litem_t::name() const {
    return lower_t_wide(data::item_description(item, 0, 5, 10, 3, 8, true, true, false));
}

basic_string_t<char16_t> litem_t::name_detail() const {
    return lower_t_wide(data::item_description(item, 0, 3, 8, 3, 8, true, true, false));
}

basic_string_t<char16_t> litem_t::name_or_id() const {
    return lower_t_wide(data::item_description(item, 0, 5, 10, 3, 8, false, false, true));
}

// ---- ltrap_t ----

ltrap_t::ltrap_t(const ltrap_init_t& init) : lower_t(init), ext(init.ext), rem(init.rem), no(init.no) {}

void ltrap_t::save(data::tagged_writer_t& writer) const {
    lower_t::save(writer);
    if (no != 0) {
        writer.put_string("no");
        writer.write_int(no);
    }
    if (ext) {
        writer.put_string("ext");
        writer.write_bool(true);
    }
    if (rem != 0x7FFFFFFF) {
        writer.put_string("rem");
        writer.write_int(rem);
    }
}

basic_string_t<char16_t> ltrap_t::name_detail() const {
    basic_string_t<char16_t> n = name();
    if (rem == 0x7FFFFFFF)
        return n;
    std::u16string text(n.c_str());
    const std::string count = "(" + std::to_string(rem) + ")";
    text.append(count.begin(), count.end());
    return lower_t_wide(text);
}

namespace {

// A restored floor object's record: a fresh id, the row and the cell of "x" and "z".
void fill_saved(lower_init_t& init, battle_state_t* state, int32_t& id_counter, const uint8_t* row,
                const tagged_value_t& saved) {
    init.state = state;
    init.id = next_object_id(id_counter);
    init.row = row;
    const stratum::grid_point at = read_position(saved);
    init.x = at.x;
    init.z = at.y;
}

} // namespace

ltrap_init_t ltrap_t::init_from_saved(battle_state_t* state, int32_t& id_counter, const uint8_t* row,
                                      const tagged_value_t& saved) {
    ltrap_init_t init;
    fill_saved(init, state, id_counter, row, saved);
    init.no = saved_int_or(saved.member("no"), 0);
    init.ext = saved_tag(saved.member("ext")) == data::tag_true;
    // Any number, or a number written as text.
    const tagged_value_t rem = saved.member("rem");
    const unsigned k = rem.is_scalar() ? saved_tag(rem) : 0u;
    const bool readable = k == data::tag_int || k == data::tag_uint || k == data::tag_real ||
                          k == data::tag_text || k == data::tag_pooled;
    init.rem = readable ? int32_t(rem.as_int64()) : 0x7FFFFFFF;
    return init;
}

// ---- restore ----

std::shared_ptr<lower_t> restore_lower(battle_state_t* state, int32_t& id_counter,
                                       const tagged_value_t& saved, const uint8_t* row,
                                       const lower_makers_t& makers) {
    const int32_t kind = row ? fld_detail::le_i32(row + 12) : 0;
    if (lower_t_is_trap_kind(kind)) {
        const ltrap_init_t init = ltrap_t::init_from_saved(state, id_counter, row, saved);
        return makers.make_trap ? makers.make_trap(init) : std::make_shared<ltrap_t>(init);
    }
    lower_init_t init;
    fill_saved(init, state, id_counter, row, saved);
    if (is_item_kind(kind)) {
        const tagged_value_t item_node = saved.member("item");
        const data::item_t item = item_node.is_array() ? data::read_item(item_node) : data::item_t();
        return makers.make_item ? makers.make_item(init, item) : std::make_shared<litem_t>(init, item);
    }
    return makers.make_lower ? makers.make_lower(init) : std::make_shared<lower_t>(init);
}

// ---- names in battle texts ----

void unit_name_with_color(btText::message_t& text, const unit_t& unit) {
    const char16_t* colour = btText::colour_end;
    if (unit.type & 0xFF)
        colour = btText::colour_friend;
    else if (unit.type & 0xFF00)
        colour = btText::colour_foe;
    text.put_tag(0, unit.name(), colour);
}

void lower_name_text(btText::message_t& text, const lower_t& object) {
    if (const auto* item = dynamic_cast<const litem_t*>(&object)) {
        item->item.count_suffix(text.text);
        ++text.item_uses;
        return;
    }
    const int32_t kind = object.row_kind();
    if (is_item_kind(kind))
        text.put_tag(2, object.name(), btText::colour_item);
    else if (lower_t_is_trap_kind(kind))
        text.put_tag(4, object.name(), btText::colour_trap);
    else
        text.put_tag(0, object.name(), nullptr);
}

} // namespace quillon::battle::unit
