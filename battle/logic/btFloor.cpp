#include "battle/logic/btFloor.h"

#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/floor_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "qlib/LocalText.h"
#include "qlib/btConfig.h"
#include "qlib/qdlDiagnostics.h"
#include "qlib/HookRegistry.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace quillon::battle {

namespace {

constexpr const char* kFloorSource = "battle/btSystem";

constexpr uint32_t type_shift = 16;
constexpr uint32_t type_mask = 0xFFu << type_shift;
constexpr uint32_t bit_type3_to_2 = 1u << 25;
constexpr uint32_t bit_keep_type3 = 1u << 26;
constexpr uint32_t bit_sized_room = 1u << 29;
constexpr uint32_t bit_stage_format = 1u << 24;
constexpr uint32_t bit_bare_name = 1u << 30;

uint32_t floor_type(uint32_t word) {
    return (word & type_mask) >> type_shift;
}

uint32_t with_type(uint32_t word, uint32_t type) {
    return (word & ~type_mask) | ((type & 0xFF) << type_shift);
}

bool is_stage_id(int32_t id) {
    return (uint32_t(id) >> 24) == 0x25;
}

// The maze mode of a stage id (the three maze stages), and the maze rank the stage sets.
int32_t maze_mode_of(int32_t stage) {
    if (stage == 0x25100008 || stage == 0x25100009)
        return 1;
    return stage == 0x2510000A ? 3 : 0;
}

int32_t maze_rank_of(int32_t stage) {
    switch (stage) {
    case 0x25100008:
        return 1;
    case 0x25100009:
        return 2;
    case 0x2510000A:
        return 3;
    default:
        return 0;
    }
}

std::u16string wide_text(int32_t group, int32_t id) {
    const basic_string_t<char16_t>& text = btText::entry_t::wide(btText::text(group, id));
    return std::u16string(text.c_str(), size_t(text.length()));
}

// The stage name of a floor row (group 1, by the stage id).
std::u16string stage_name(const info::floorinf_t& row) {
    return wide_text(1, row.stage_id());
}

field_set_loader_t& installed_loader() {
    static field_set_loader_t loader;
    return loader;
}

} // namespace

// ---- progression ----

bool enter_floor_row(const info::floorinf_t& row) {
    uint32_t word = row.floor_word();
    uint32_t type = floor_type(word);
    if (type == 3 && !(word & bit_keep_type3)) {
        type = 2;
        word |= bit_type3_to_2;
    }
    if (type == 2 && info::dungeon_style().maze_like > 0) {
        type = 3;
        word &= ~bit_type3_to_2;
    }
    data::set_ivalue(18, row.floor_level());
    data::set_ivalue(7, row.id());
    data::set_ivalue(6, int32_t(with_type(word, type)));
    if (type != 1)
        data::set_ivalue(22, 0);
    return true;
}

int32_t init_floor(int32_t id, int32_t maze_flag, int32_t value, bool flag) {
    int32_t mode = 0;
    if (maze_flag != 0) {
        if (is_stage_id(id))
            mode = maze_mode_of(id);
        else if (std::optional<info::floorinf_t> row = info::floor_row(id))
            mode = maze_mode_of(row->stage_id());
    }
    info::set_dungeon_style(mode, mode != 0 ? 1 : 0, value, flag);
    std::optional<info::floorinf_t> row = info::floor_row_of(id);
    if (!row) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", uint32_t(id));
        data::report_error(kFloorSource, 6722, u"floor not found. " + data::wide_text(hex));
        return 0;
    }
    if (mode != 0)
        info::set_dungeon_style(mode, maze_rank_of(row->stage_id()), value, flag);
    enter_floor_row(*row);
    return row->stage_id();
}

bool next_floor(bool first, bool second, bool third) {
    uint32_t word = uint32_t(data::ivalue_at(6));
    uint32_t type = floor_type(word);
    const int32_t serial = data::ivalue_at(7);
    const int32_t pending = data::ivalue_at(33);
    data::set_ivalue(33, 0);
    logic::clear_floor_summons();
    auto store = [&word, &type] { data::set_ivalue(6, int32_t(with_type(word, type))); };

    if (word == 0)
        return false;
    if (third) {
        type = 4;
        store();
        return true;
    }
    if (second && type == 3) {
        data::set_ivalue(22, 0);
        return true;
    }
    if (second && type == 0) {
        bool becomes_one = data::ivalue_at(22) != 0;
        if (!becomes_one) {
            const btConfig::entry_t* entry = btConfig::at(85);
            becomes_one = logic::dungeon_chance(entry ? entry->as_double(0.5) : 0.5);
        }
        if (becomes_one) {
            type = 1;
            store();
            logic::remember_form_serial(serial);
            return true;
        }
    }
    if (type == 2 && !first) {
        type = 3;
        word &= ~bit_type3_to_2;
        store();
        data::set_ivalue(22, 0);
        return true;
    }
    if (type == 4) {
        type = 0;
        store();
        data::set_ivalue(22, 0);
        return true;
    }
    const int32_t target = pending != 0 ? pending - 1 : serial;
    for (info::floorinf_t row : info::floor_table()) {
        if (row.id() <= target)
            continue;
        data::set_ivalue(22, 0);
        enter_floor_row(row);
        return true;
    }
    return false;
}

int32_t find_entry_floor_serial(int32_t id) {
    std::optional<info::floorinf_t> row = info::floor_row_of(id);
    while (row) {
        if (is_stage_id(id))
            return row->id();
        id = row->stage_id();
        if (!is_stage_id(id))
            return 0;
        row = info::floor_row_of(id);
    }
    return 0;
}

// ---- names and terrain ----

std::u16string floor_name(int32_t serial) {
    std::optional<info::floorinf_t> row = info::floor_row(serial);
    if (!row)
        return {};
    std::u16string name = stage_name(*row);
    if (name.empty())
        return {};
    const uint32_t word = row->floor_word();
    if ((word & bit_stage_format) && !(word & bit_bare_name)) {
        const std::u16string format = wide_text(0, 127);
        if (!format.empty())
            return INTERNATIONAL::format_local(format, {std::u16string_view(name)});
    }
    return name;
}

std::u16string floor_name_ex(int32_t serial) {
    std::optional<info::floorinf_t> row = info::floor_row(serial);
    if (!row)
        return {};
    std::u16string name = stage_name(*row);
    if (name.empty())
        return {};
    const uint32_t current = uint32_t(data::ivalue_at(6));
    const std::u16string format = wide_text(0, int32_t(123 + floor_type(current)));
    if (format.empty())
        return name;
    return INTERNATIONAL::format_local(format, {std::u16string_view(name), int64_t(current & 0xFFFF)});
}

stratum::field_entry_t floor_terrain(const info::floorinf_t& row) {
    const std::string name = row.field_set_name();
    return stratum::find_field_entry(name.empty() ? std::string_view() : stratum::field_key(name));
}

int32_t floor_terrain_id(int32_t serial) {
    std::optional<info::floorinf_t> row = info::floor_row(serial);
    if (!row)
        return 0;
    if (!(uint32_t(row->stage_id()) & 0x00F00000u))
        return row->stage_id();
    return fld_detail::le_i32(floor_terrain(*row).data());
}

int32_t opposite_direction(const battle_state_t* battle, int32_t x, int32_t z, int32_t race) {
    if (!battle)
        return 4;
    const std::shared_ptr<unit::player_unit_t> player = battle->player();
    if (!player)
        return 4;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    stratum::float_point point{x == stratum::unset_coord ? nan : float(x),
                               z == stratum::unset_coord ? nan : float(z)};
    if (std::optional<info::unitinf_t> row = info::unit_row(race)) {
        const float half = float(std::max(row->placement_word() - 1, 0)) * 0.5f;
        point.x += half;
        point.y += half;
    }
    const stratum::float_point centre = player->center();
    return dir8_from_vector({centre.x - point.x, centre.y - point.y});
}

// ---- layout ----

bool plain_field_set_name(std::string_view name) {
    if (name.find("..") != std::string_view::npos)
        return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/' || c == ':' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

void set_field_set_loader_for_testing(field_set_loader_t loader) {
    installed_loader() = std::move(loader);
}
QUILLON_HOOK("battle", "set_field_set_loader_for_testing", installed_loader(), installed_loader() = nullptr);

stratum::floor_seed_t floor_seed(const Xorshift::xorshift_t<128>& seeds) {
    stratum::floor_seed_t out{};
    const uint32_t words[4] = {seeds.x, seeds.y, seeds.z, seeds.w};
    for (size_t i = 0; i < 4; ++i)
        for (size_t b = 0; b < 4; ++b)
            out[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    return out;
}

std::optional<info::floorinf_t> start_floor_layout(battle_state_t& state) {
    const int32_t word = data::ivalue_at(6);
    (*state.stage_record)[0] = word;
    (*state.stage_record)[1] = data::ivalue_at(7);
    (*state.stage_record)[2] = data::ivalue_at(18);
    std::optional<info::floorinf_t> row = info::floor_row((*state.stage_record)[1]);
    state.stage_floor_row = row ? row->data() : nullptr;
    state.distributer_pending = !(uint32_t(word) & bit_sized_room);
    // A floor laid out anew carries no flags of its own until the floor set-up gives them.
    state.saved_value = std::make_unique<int32_t>(0);
    state.item_entry = state.current_entry = state.reward_entry = state.trap_entry = floor_entry_slot_t{};
    return row;
}

floor_layout_t floor_layout(const info::floorinf_t& row, uint32_t word) {
    const std::string name = row.field_set_name();
    const int32_t number = row.layout_value();
    auto numbered = [&](int32_t mode) { return floor_layout_t{true, mode, number, 0, 0, name, 2}; };
    auto sized = [&](int32_t x, int32_t z) { return floor_layout_t{false, 0, 0, x, z, name, 2}; };
    // A room size entry that is not above 0 counts as absent: a room without cells is no floor.
    auto size_entry = [](uint32_t n, int32_t fallback) {
        const int32_t v = btConfig::get_int_or(n, fallback);
        return v > 0 ? v : fallback;
    };
    switch (floor_type(word)) {
    case 1:
    case 4:
        return numbered(2);
    case 2:
        return sized(size_entry(91, 5), size_entry(92, 5));
    case 3:
        if (row.layout_z() == 0)
            return numbered(1);
        return sized(row.layout_x(), row.layout_z());
    case 5:
        return sized(size_entry(93, 9), size_entry(94, 9));
    default:
        if ((row.floor_word() & bit_sized_room) && row.layout_z() != 0)
            return sized(row.layout_x(), row.layout_z());
        return numbered(0);
    }
}

core::has_3d_t::loader_t field_set_dressing(battle_state_t& state, int32_t version, const std::string& name,
                                            bool flag) {
    const floor_holder_t holder = state.stratum ? *state.stratum : floor_holder_t{};
    battle_state_t* battle = &state;
    const field_set_loader_t custom = installed_loader();
    return [battle, custom, holder, version, name, flag](core::view_t& view, CFieldMap* map,
                                                         std::vector<CModel*>& models) {
        if (custom)
            return custom(view, map, models, holder, version, name, flag);
        // The floor's own dressing: the held floor with the battle's seed, the version as the variant mode.
        const std::shared_ptr<stratum::floor_t> floor =
            battle->field_view ? battle->field_view->floor : nullptr;
        if (!floor)
            return false;
        return floor->load_field(view, map, models, floor_seed(battle->seeds), version, name);
    };
}
} // namespace quillon::battle
