#include "data/CampIo.h"

#include "data/BattleTextSource.h"
#include "data/MasterTables.h"
#include "data/SectionPrimitives.h"
#include "qlib/btConfig.h"
#include "qlib/HookRegistry.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>

namespace quillon::camp {

namespace {

camp_io_t::holder3d_factory_t holder3d_factory = nullptr;
std::weak_ptr<camp_io_t::text_handler_t> text_handler;
QUILLON_HOOK("data", "camp_io_t::set_holder3d_factory", holder3d_factory, holder3d_factory = nullptr);
QUILLON_LIFETIME_HOOK("data", "camp_io_t::set_text_handler", "each camp", !text_handler.expired(),
                      text_handler.reset());

} // namespace

void camp_io_t::set_holder3d_factory(holder3d_factory_t factory) {
    holder3d_factory = factory;
}

void camp_io_t::set_text_handler(std::weak_ptr<text_handler_t> handler) {
    text_handler = std::move(handler);
}

camp_io_t::~camp_io_t() {
    holder_.reset();
}

void* camp_io_t::holder_3d() {
    if (!holder_ && scene_ && holder3d_factory)
        holder_ = holder3d_factory(scene_);
    return holder_ ? holder_->part_3d() : nullptr;
}

float camp_io_t::config_scale() {
    const btConfig::entry_t* entry = btConfig::at(81);
    return entry ? entry->as_float(1.0f) : 1.0f;
}

life_t camp_io_t::player_life() {
    double hp = std::max(data::status().get().hp, 0.0);
    return {hp, hp};
}

gauge_t camp_io_t::player_gauge() {
    int32_t maximum = std::max(data::ivalue_at(14), 0);
    int32_t current = std::max(data::status().get().mp, 0);
    int32_t v = std::min(maximum, current);
    return {v, v};
}

gauge_t camp_io_t::player_limit_gauge() {
    int32_t cap = std::max(btConfig::get_int_or(3, 1), 0);
    int32_t current = std::max(data::status().get().tp, 0);
    int32_t v = std::min(cap, current);
    return {v, v};
}

data::equipment_stats_t camp_io_t::equipment_stats_of(int32_t unit, const item_t* candidate, bool replace,
                                                      uint32_t colour) {
    return data::equipment_stats_of(unit, candidate, replace, colour);
}

bool camp_io_t::show_text(int32_t a, std::shared_ptr<void> object, int32_t b) {
    std::shared_ptr<text_handler_t> handler = text_handler.lock();
    if (!handler)
        return false;
    handler->show(a, object, b);
    return true;
}

std::vector<int32_t> camp_io_t::player_skills() {
    std::vector<int32_t> out;
    for (const info::skill_ref_t& ref :
         info::skills_for_level(data::player_unit_or_zero(), data::pc().best, 0))
        out.push_back(ref.view().skill_id());
    return out;
}

program_string_t camp_io_t::coloured_name(int32_t text_id, skill_row_t) {
    std::optional<std::u16string> second = data::battle_texts().form(1, text_id, 1);
    if (!second)
        return program_string_t();
    return program_string_t(second->c_str(), int32_t(second->size()));
}

bool camp_io_t::is_consumable_at(int32_t index) {
    data::item_section(item_list_id_t::items).edit();
    const item_t* entry = entry_at(item_list_id_t::items, index);
    if (!entry || !entry->info || entry->is_unique())
        return false;
    info::unitinf_t row(entry->info);
    std::optional<info::skillinf_t> skill;
    switch (row.use_kind()) {
    case 2:
        return true;
    case 3:
        skill = info::skill_row(entry->id);
        return skill && skill->kind() == 15;
    case 4:
        skill = info::skill_row(entry->id);
        return skill && (skill->kind() == 14 || skill->kind() == 15);
    default:
        return false;
    }
}

int32_t camp_io_t::consume_item_at(int32_t index, int32_t, const item_t* item_a, const item_t* item_b) {
    item_t* entry = entry_at(item_list_id_t::items, index);
    if (!entry || entry->is_unique() || !entry->info)
        return not_started;
    const int32_t use = info::unitinf_t(entry->info).use_kind();
    if ((use != 3 && use != 4) || !item_a || !item_b)
        return not_started;
    std::optional<info::skillinf_t> skill = info::skill_row(entry->id);
    if (!skill || !(skill->kind() == 15 || (skill->kind() == 14 && use == 4)))
        return not_started;
    data::item_list_t& list = data::item_section(item_list_id_t::items).edit();
    if (entry->stack() > 1) {
        --entry->stack();
        return 1;
    }
    list.erase(entry, true);
    return 4;
}

int32_t camp_io_t::equip_item(const int32_t& index, int32_t) {
    item_t* entry = entry_at(item_list_id_t::items, index);
    if (!entry)
        return not_in_list;
    data::item_list_t& list = data::item_section(item_list_id_t::items).edit();
    const int32_t at = index;
    list.equip(entry, player_owner, is_battle(), [this, at] { return resists_equip_lock(at); });
    return done;
}

int32_t camp_io_t::unequip_item(const int32_t& index) {
    item_t* entry = entry_at(item_list_id_t::items, index);
    if (!entry)
        return not_in_list;
    data::item_section(item_list_id_t::items).edit();
    entry->unequip();
    return done;
}

data::stats_t camp_io_t::base_stats_of(int32_t unit) {
    return data::base_stats_of(unit);
}

data::stats_t camp_io_t::passive_bonus_of(int32_t unit, const data::stats_t& base) {
    return data::passive_bonus_of(unit, base);
}

int script_two_zeros(lua_State* L) {
    lua_settop(L, 0);
    lua_pushinteger(L, 0);
    lua_pushinteger(L, 0);
    return 2;
}

int script_empty_table(lua_State* L) {
    lua_settop(L, 0);
    lua_newtable(L);
    return 1;
}

bool read_binary16(uint8_t* destination, const tagged_value_t& object) {
    tagged_value_t seeds = data::find_member(object, "seeds");
    if (seeds.empty() || !destination)
        return false;
    data::byte_span_t span = data::section_reader_t::read_pair(seeds);
    if (span.first == nullptr || span.size() != 16)
        return false;
    std::memcpy(destination, span.first, 16);
    return true;
}

namespace {
template <class T, class Read>
bool read_member_as(T& destination, const tagged_value_t& object, std::string_view key, Read read) {
    tagged_value_t member = data::find_member(object, key);
    if (member.empty())
        return false;
    destination = read(member, destination);
    return true;
}
} // namespace

bool read_member(int32_t& destination, const tagged_value_t& object, std::string_view key) {
    return read_member_as(destination, object, key, [](const tagged_value_t& m, int32_t d) {
        return data::section_reader_t::int_or(m, d);
    });
}
bool read_member(uint32_t& destination, const tagged_value_t& object, std::string_view key) {
    return read_member_as(destination, object, key, [](const tagged_value_t& m, uint32_t d) {
        return data::section_reader_t::uint_or(m, d);
    });
}
bool read_member(double& destination, const tagged_value_t& object, std::string_view key) {
    return read_member_as(destination, object, key, [](const tagged_value_t& m, double d) {
        return data::section_reader_t::double_or(m, d);
    });
}
bool read_member(bool& destination, const tagged_value_t& object, std::string_view key) {
    return read_member_as(destination, object, key, [](const tagged_value_t& m, bool d) {
        return data::section_reader_t::bool_or(m, d);
    });
}

} // namespace quillon::camp
