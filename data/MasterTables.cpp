#include "data/MasterTables.h"

#include "app/SoundCache.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <array>

namespace quillon::info {

namespace {

template <class Table> Table& table_named(const char16_t* name) {
    static Table table(name);
    return table;
}

template <auto Get> any_table_t& as_any() {
    return Get();
}

// Presentation and field tables: declared here so the registry holds them; their owners read the rows.
using actor_table_t = fld_t<Interface::actorinf_t, Interface::actorinf_t::fld_less>;
using singly_table_t = fld_t<Interface::singlyinf_t, Interface::singlyinf_t::fld_less>;
using effect_table_t = fld_t<Interface::effectinf_t, Interface::effectinf_t::fld_less>;

any_table_t& actor_table() {
    return table_named<actor_table_t>(u"btActor");
}
any_table_t& singly_table() {
    return table_named<singly_table_t>(u"btSingly");
}
any_table_t& effect_table() {
    return table_named<effect_table_t>(u"btEffect");
}
any_table_t& image_table() {
    return quillon::image_table();
}
any_table_t& charcode_table() {
    return quillon::charcode_table();
}
any_table_t& voice_table() {
    return sound::voice_table();
}

constexpr const char* game = "game data";

const table_entry_t registry[] = {
    {u"btActor", 132, table_order_t::id, &actor_table, "battle actors"},
    {u"btSingly", 32, table_order_t::id, &singly_table, "battle actors"},
    {u"btEffect", 92, table_order_t::id, &effect_table, "battle actors"},
    {u"btUnit", 76, table_order_t::id, &as_any<unit_table>, game},
    {u"btGrow", 72, table_order_t::id, &as_any<grow_table>, game},
    {u"btLevel", 12, table_order_t::file, &as_any<level_table>, game},
    {u"btSkill", 88, table_order_t::id, &as_any<skill_table>, game},
    {u"btMaster", 128, table_order_t::id, &as_any<master_table>, game},
    {u"btShop", 20, table_order_t::id, &as_any<shop_table>, game},
    {u"btExchange", 20, table_order_t::id, &as_any<exchange_table>, game},
    {u"btPassive", 48, table_order_t::id, &as_any<passive_table>, game},
    {u"btCondition", 54, table_order_t::id, &as_any<condition_table>, game},
    {u"btDifficulty", 196, table_order_t::id, &as_any<difficulty_table>, game},
    {u"btMaze", 136, table_order_t::id, &as_any<maze_table>, game},
    {u"btCapture", 32, table_order_t::id, &as_any<capture_table>, game},
    {u"btDeviltry", 28, table_order_t::id, &as_any<deviltry_table>, game},
    {u"btRemover", 8, table_order_t::id, &as_any<remover_table>, game},
    {u"btRaceNo", 12, table_order_t::key64, &as_any<raceno_table>, game},
    {u"btExpansion", 4, table_order_t::file, &as_any<expansion_table>, game},
    {u"btFloorVelmorra", 160, table_order_t::id, &as_any<floor_table>, game},
    {u"btDroppedkaeraz1", 36, table_order_t::id, &as_any<dropped_table<drop_kaeraz1>>, game},
    {u"btDroppedkaeraz2", 36, table_order_t::id, &as_any<dropped_table<drop_kaeraz2>>, game},
    {u"btDroppedkodoku1", 36, table_order_t::id, &as_any<dropped_table<drop_kodoku1>>, game},
    {u"btDroppedveryeasy", 36, table_order_t::id, &as_any<dropped_table<drop_veryeasy>>, game},
    {u"btDroppedeasy", 36, table_order_t::id, &as_any<dropped_table<drop_easy>>, game},
    {u"btDroppednormal", 36, table_order_t::id, &as_any<dropped_table<drop_normal>>, game},
    {u"btDroppedhard", 36, table_order_t::id, &as_any<dropped_table<drop_hard>>, game},
    {u"btDroppednightmare", 36, table_order_t::id, &as_any<dropped_table<drop_nightmare>>, game},
    {u"btDropped", 36, table_order_t::id, &as_any<dropped_table<drop_nml_dungeon>>, game},
    {u"btField", 44, table_order_t::name, &as_any<field_table>, "battle field"},
    {u"btRoom", 68, table_order_t::key32, &as_any<room_table>, "battle field"},
    {u"btVoice", 80, table_order_t::id, &voice_table, "sound cache"},
    {u"btImage", 64, table_order_t::id, &image_table, "widgets"},
    {u"btChCode", 124, table_order_t::id, &charcode_table, "widgets"},
};
static_assert(std::size(registry) == 34);

// The default difficulty row: zeros with 1.0 in the five factor fields.
const std::array<uint8_t, difficultyinf_t::size>& default_difficulty_bytes() {
    static const std::array<uint8_t, difficultyinf_t::size> bytes = [] {
        std::array<uint8_t, difficultyinf_t::size> b{};
        for (size_t at : {12, 16, 20, 24, 188})
            put_le_f32(b.data() + at, 1.0f);
        return b;
    }();
    return bytes;
}

} // namespace

unit_table_t& unit_table() {
    return table_named<unit_table_t>(u"btUnit");
}
grow_table_t& grow_table() {
    return table_named<grow_table_t>(u"btGrow");
}
level_table_t& level_table() {
    return table_named<level_table_t>(u"btLevel");
}
skill_table_t& skill_table() {
    return table_named<skill_table_t>(u"btSkill");
}
master_table_t& master_table() {
    return table_named<master_table_t>(u"btMaster");
}
shop_table_t& shop_table() {
    return table_named<shop_table_t>(u"btShop");
}
exchange_table_t& exchange_table() {
    return table_named<exchange_table_t>(u"btExchange");
}
passive_table_t& passive_table() {
    return table_named<passive_table_t>(u"btPassive");
}
condition_table_t& condition_table() {
    return table_named<condition_table_t>(u"btCondition");
}
difficulty_table_t& difficulty_table() {
    return table_named<difficulty_table_t>(u"btDifficulty");
}
maze_table_t& maze_table() {
    return table_named<maze_table_t>(u"btMaze");
}
capture_table_t& capture_table() {
    return table_named<capture_table_t>(u"btCapture");
}
deviltry_table_t& deviltry_table() {
    return table_named<deviltry_table_t>(u"btDeviltry");
}
remover_table_t& remover_table() {
    return table_named<remover_table_t>(u"btRemover");
}
raceno_table_t& raceno_table() {
    return table_named<raceno_table_t>(u"btRaceNo");
}
expansion_table_t& expansion_table() {
    return table_named<expansion_table_t>(u"btExpansion");
}
field_table_t& field_table() {
    return table_named<field_table_t>(u"btField");
}
room_table_t& room_table() {
    return table_named<room_table_t>(u"btRoom");
}
floor_table_t& floor_table() {
    return table_named<floor_table_t>(u"btFloorVelmorra");
}
template <int Kind> dropped_table_t<Kind>& dropped_table() {
    return table_named<dropped_table_t<Kind>>(drop_table_names[Kind]);
}
template dropped_table_t<drop_kaeraz1>& dropped_table<drop_kaeraz1>();
template dropped_table_t<drop_kaeraz2>& dropped_table<drop_kaeraz2>();
template dropped_table_t<drop_kodoku1>& dropped_table<drop_kodoku1>();
template dropped_table_t<drop_nml_dungeon>& dropped_table<drop_nml_dungeon>();
template dropped_table_t<drop_veryeasy>& dropped_table<drop_veryeasy>();
template dropped_table_t<drop_easy>& dropped_table<drop_easy>();
template dropped_table_t<drop_normal>& dropped_table<drop_normal>();
template dropped_table_t<drop_hard>& dropped_table<drop_hard>();
template dropped_table_t<drop_nightmare>& dropped_table<drop_nightmare>();

std::span<const table_entry_t> master_tables() {
    return registry;
}

any_table_t* find_master_table(std::u16string_view name) {
    for (const table_entry_t& entry : registry)
        if (name == entry.name)
            return &entry.table();
    return nullptr;
}

bool invalidate_master_table(std::u16string_view name) {
    any_table_t* table = find_master_table(name);
    if (!table)
        return false;
    table->invalidate();
    return true;
}

// ---- post-load steps ----

} // namespace quillon::info

void quillon::stratum::fieldinf_t::presort_t::operator()(uint8_t* first, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
        uint8_t* row = first + i * size;
        uint8_t* name = row + 4;
        if (le_i32(row) == colon_id) {
            std::fill(name, name + name_size, uint8_t(0));
            name[0] = ':';
        }
        for (size_t k = 0; k < name_size && name[k] != 0; ++k)
            if (name[k] >= 'a' && name[k] <= 'z')
                name[k] = uint8_t(name[k] - 'a' + 'A');
    }
}

namespace quillon::info {

void floorinf_t::modify_t::operator()(uint8_t* first, size_t count) const {
    const btConfig::entry_t* index_entry = btConfig::at(98);
    if (!index_entry)
        return;
    int32_t index = index_entry->as_int(0);
    if (index < 1 || index > weight_count)
        return;
    const size_t target = size_t(index - 1);
    auto cap_entry = [](uint32_t number) {
        const btConfig::entry_t* e = btConfig::at(number);
        return e ? e->as_float(1.0f) : 1.0f;
    };
    const float cap_99 = cap_entry(99);
    const float cap_100 = cap_entry(100);
    for (size_t r = 0; r < count; ++r) {
        uint8_t* row = first + r * size;
        uint8_t flags = row[156];
        if (!(flags & 3))
            continue;
        float cap = (flags & 2) ? cap_100 : cap_99;
        uint8_t* weights = row + 92;
        float target_weight = le_f32(weights + 4 * target);
        if (!(target_weight > cap))
            continue;
        int positive = 0;
        for (int k = 0; k < weight_count; ++k)
            if (le_f32(weights + 4 * k) > 0)
                ++positive;
        if (positive - 1 <= 0)
            continue;
        float excess = (target_weight - cap) / float(positive - 1);
        put_le_f32(weights + 4 * target, cap);
        for (int k = 0; k < weight_count; ++k) {
            if (size_t(k) == target)
                continue;
            float w = le_f32(weights + 4 * k);
            if (w > 0)
                put_le_f32(weights + 4 * k, w + excess);
        }
    }
}

// ---- row predicates that read other tables ----

int32_t unitinf_t::category() const {
    switch (type()) {
    case 6:
        return 6;
    case 7:
        for (int b = 0; b < 5; ++b)
            if (bit(24, b))
                return 1 + b;
        break;
    case 8:
        return 7;
    case 9:
        return 8;
    default:
        break;
    }
    int32_t g = group();
    if (g >= 0x21000020 && g <= 0x21000024)
        return 1 + (g - 0x21000020);
    if (g == 0x21000030)
        return 7;
    if (g == 0x21000040 || g == 0x21000080 || g == 0x21000081)
        return 8;
    if (g == 0x21000050)
        return 6;
    if (g >= 0x21000060 && g <= 0x21000063)
        return 9 + (g - 0x21000060);
    return 13;
}

bool skillinf_t::is_harmful() const {
    switch (kind()) {
    case 2:
    case 9:
    case 11:
    case 18:
    case 34:
        return true;
    case 4: {
        std::optional<conditioninf_t> condition = condition_row(parameter(0));
        return condition && condition->harmful();
    }
    case 8:
        return parameter(0) < 0 || parameter(1) < 0 || parameter(2) < 0;
    default:
        return false;
    }
}

// ---- lookups ----

std::optional<conditioninf_t> condition_row(int32_t id) {
    return condition_table().find(id);
}

std::optional<floorinf_t> floor_row(int32_t id) {
    return floor_table().find(id);
}

std::optional<captureinf_t> capture_row(int32_t id) {
    return capture_table().find(id);
}

std::optional<masterinf_t> master_row(int32_t unit_id) {
    return master_table().find(unit_id);
}

std::optional<unitinf_t> unit_row(int32_t id) {
    return unit_table().find(id);
}

std::optional<skillinf_t> skill_row(int32_t id) {
    return skill_table().find(id);
}

std::optional<floorinf_t> floor_row_of(int32_t id) {
    if ((uint32_t(id) >> 24) != 0x25)
        return floor_row(id);
    for (floorinf_t row : floor_table())
        if (row.stage_id() == id)
            return row;
    return std::nullopt;
}

difficultyinf_t default_difficulty_row() {
    return difficultyinf_t(default_difficulty_bytes().data());
}

namespace {
int32_t current_difficulty_key = 0x7FFFFFFF;
const uint8_t* current_difficulty_record = nullptr;
} // namespace

std::optional<int32_t> image_icon(int32_t id) {
    std::optional<imageinf_t> row = quillon::image_table().find(id);
    if (!row)
        return std::nullopt;
    return fld_detail::le_i32(row->data() + 4);
}

difficultyinf_t current_difficulty_row(int32_t difficulty) {
    if (!current_difficulty_record || difficulty != current_difficulty_key) {
        current_difficulty_key = difficulty;
        current_difficulty_record = difficulty_row(difficulty).data();
    }
    return difficultyinf_t(current_difficulty_record);
}

void reset_current_difficulty() {
    current_difficulty_key = 0x7FFFFFFF;
    current_difficulty_record = default_difficulty_bytes().data();
}

difficultyinf_t difficulty_row(int32_t difficulty) {
    difficulty_table_t& table = difficulty_table();
    auto first = table.begin(), last = table.end();
    if (first == last)
        return default_difficulty_row();
    difficultyinf_t::fld_less less;
    if (difficulty < 0) {
        auto it = std::lower_bound(first, last, difficulty, less);
        return it == last ? *first : *it;
    }
    if (difficulty == 0) {
        auto it = std::lower_bound(first, last, 0, less);
        return (it != last && (*it).id() == 0) ? *it : default_difficulty_row();
    }
    auto it = std::upper_bound(first, last, difficulty, less);
    return it == first ? *(last - 1) : *(it - 1);
}

int32_t raceno_lookup(uint32_t unit_id) {
    std::optional<racenoinf_t> row =
        raceno_table().find(racenoinf_t::make_key(unit_id, racenoinf_t::race_kind));
    return row ? row->value() : 0;
}

} // namespace quillon::info

namespace quillon::battle::logic {

std::pair<info::skill_table_t::iterator, info::skill_table_t::iterator>
find_attack_records(int32_t skill_id) {
    return info::skill_table().equal_range(skill_id);
}

} // namespace quillon::battle::logic
