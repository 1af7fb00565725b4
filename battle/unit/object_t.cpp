#include "battle/unit/object_t.h"

#include "battle/state/btPresentationLink.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "data/MasterRows.h"
#include "qlib/qdlTaggedWriter.h"

#include <string>

namespace quillon::battle::unit {

int32_t next_object_id(int32_t& counter) {
    const int32_t id = int32_t(0x20000000u | (uint32_t(counter) & 0xFFFFFFu));
    ++counter;
    return id;
}

object_t::object_t(const object_init_t& init)
    : state(init.state), id(init.id), view(init.view), origin_row(init.row), row(init.row) {}

object_t::~object_t() {
    view.reset();
}

int32_t object_t::row_id() const {
    return row ? fld_detail::le_i32(row) : 0;
}

int32_t object_t::origin_row_id() const {
    return origin_row ? fld_detail::le_i32(origin_row) : 0;
}

void object_t::save(data::tagged_writer_t& writer) const {
    writer.put_string("unit");
    writer.write_int(id);
    writer.put_string("race");
    writer.write_int(origin_row_id());
}

bool object_t::relink(const id_map_t& ids) {
    (void)ids;
    return false;
}

void object_t::refresh_view() {
    if (view && state && state->presentation_link)
        state->presentation_link->append_actor_view(id, view);
}

basic_string_t<char16_t> object_t::name() const {
    return btText::entry_t::wide(btText::text(1, row_id()));
}

basic_string_t<char16_t> object_t::name_or_id() const {
    basic_string_t<char16_t> n = name();
    if (!n.empty())
        return n;
    const std::string text = "R(" + std::to_string(row_id()) + ")";
    return basic_string_t<char16_t>(std::u16string(text.begin(), text.end()).c_str());
}

std::vector<action_entry_t> object_t::available_actions(int32_t kind, int32_t extra) {
    std::vector<action_entry_t> out;
    append_actions(out, kind, extra);
    return out;
}

void object_t::append_actions(std::vector<action_entry_t>& out, int32_t kind, int32_t extra) {
    (void)extra;
    if (row && (row[70] & 0x20) && can_act(kind))
        out.push_back({row_id(), 0, kind});
}

bool object_t::can_act(int32_t kind) const {
    (void)kind;
    return true;
}

area_t object_t::occupied() const {
    return {{cell_x, cell_y}, {cell_x + 1, cell_y + 1}};
}

} // namespace quillon::battle::unit
