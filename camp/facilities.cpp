#include "camp/facilities.h"

#include "camp/command_menu.h"
#include "camp/counter_viewers.h"
#include "camp/facility_table.h"
#include "camp/itemlike_menu.h"
#include "camp/shortcut_keys.h"
#include "camp/shortcuts_menu.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/MasterTables.h"
#include "qlib/any.h"
#include "script/LuaScript.h"
#include "ui/widget/menu/menu.h"

namespace quillon::camp {

namespace {

template <class V> std::shared_ptr<V> attached(system_t& system, std::shared_ptr<V> viewer) {
    system.drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(viewer));
    return viewer;
}

void add_all(const command_facilitator_t::add_entry_t& add, std::initializer_list<int32_t> ids) {
    for (int32_t id : ids)
        add(id, true, command_colour);
}

} // namespace

facilitator_t::~facilitator_t() = default;

std::shared_ptr<status_viewer_t> facilitator_t::make_status_viewer(system_t&) {
    return nullptr;
}

std::shared_ptr<base_viewer_t> facilitator_t::make_counter_viewer(system_t&) {
    return nullptr;
}

std::shared_ptr<balloon_viewer_t> facilitator_t::make_balloon_viewer(system_t& system) {
    return attached(system, std::make_shared<balloon_viewer_t>(system));
}

void command_facilitator_t::start(system_t& system) {
    open_command_menu(system);
}

// ---- the camp ----

camp_t::camp_t(bool from_battle, bool report_result)
    : from_battle(from_battle), report_result(report_result) {
    // Opened by a script: the script runs on under the camp and the battle stays still.
    keep_battle_still = from_battle ? 0 : 1;
    advance_script = from_battle ? 0 : 1;
}

camp_t::~camp_t() {
    if (report_result)
        Script::SetWord("Result", leave_mode);
}

std::shared_ptr<status_viewer_t> camp_t::make_status_viewer(system_t& system) {
    return attached(system, std::make_shared<status_viewer_t>(system));
}

std::shared_ptr<base_viewer_t> camp_t::make_counter_viewer(system_t& system) {
    return attached(system, std::make_shared<dynamic_youkon_viewer_t>(system));
}

void camp_t::start(system_t& system) {
    // The camp shows its background.
    if (system.io_ptr)
        system.io_ptr->holder_3d();
    command_facilitator_t::start(system);
}

void camp_t::fill_commands(io_t& io, bool, const add_entry_t& add) {
    if (!from_battle) {
        add_all(add, {34, 37, 38, 60, 93, 50, 54, 56, 61, 75, 40, 41, 42, 43});
        return;
    }
    floor = io.objects_at_player();
    add(34, true, command_colour);
    if (!floor.items.empty() || !floor.rows.empty())
        add(36, true, command_colour);
    add_all(add, {37, 38, 60, 93, 50, 41, 42, 43});
}

std::optional<floor_objects_t> camp_t::floor_things() {
    if (floor.items.empty() && floor.rows.empty())
        return std::nullopt;
    return floor;
}

void camp_t::clear_floor_things() {
    floor.items.clear();
    floor.rows.clear();
}

// ---- shop, refinery, storage ----

shop_t::shop_t(int32_t mode) : mode(mode) {
    keep_battle_still = 1;
    // The goods are the item rows the shop's table rows name, in their order.
    auto [first, last] = info::shop_table().equal_range(mode);
    for (auto it = first; it != last; ++it)
        for (int k = 0; k < 4; ++k)
            if (const int32_t id = (*it).item(k); id != 0)
                if (const uint8_t* row = data::item_row_of(id))
                    goods.push_back(row);
}

std::shared_ptr<base_viewer_t> shop_t::make_counter_viewer(system_t& system) {
    return attached(system, std::make_shared<dynamic_money_viewer_t>(system));
}

std::shared_ptr<base_viewer_t> refinery_t::make_counter_viewer(system_t& system) {
    return attached(system, std::make_shared<dynamic_money_viewer_t>(system));
}

std::shared_ptr<status_viewer_t> shop_t::make_status_viewer(system_t& system) {
    return attached(system, std::make_shared<status_viewer_t>(system));
}

void shop_t::fill_commands(io_t&, bool, const add_entry_t& add) {
    add_all(add, {45, 46, 43});
}

std::shared_ptr<status_viewer_t> refinery_t::make_status_viewer(system_t& system) {
    return attached(system, std::make_shared<status_viewer_t>(system));
}

void refinery_t::fill_commands(io_t&, bool, const add_entry_t& add) {
    add_all(add, {44, 43});
}

void storage_t::fill_commands(io_t&, bool, const add_entry_t& add) {
    add_all(add, {47, 48, 49, 43});
}

// ---- shortcut editor ----

void shortcut_t::start(system_t& system) {
    std::shared_ptr<itemlike_menu_t> list = make_item_list(
        &system, node_t::path_t{}, std::make_unique<shortcuts_menu_t::plugin_t>(&system, slot));
    if (!list || !list->menu)
        return;
    // The slot's row is chosen at once, as if its key had been pressed in the list.
    const size_t before = system.owned ? system.owned->size() : 0;
    inputter::state_t state;
    state.fresh_input = true;
    for (const any::CAny& value : list->menu->row_values()) {
        const auto* row = value.as_object<data_row_t>();
        const auto* common =
            row ? dynamic_cast<const shortcuts_menu_t::common_data_t*>(row->row.get()) : nullptr;
        if (common && common->number == shortcut_number(slot)) {
            list->on_decide(nullptr, value, state, false);
            break;
        }
    }
    // Nothing opened over the list (a refused or an empty slot): the editor ends with it.
    const size_t after = system.owned ? system.owned->size() : 0;
    if (list->owner && after <= before)
        list->close_all();
}

// ---- the facility table ----

namespace {

// Script kind 1: the camp; the script waits for its result.
std::shared_ptr<facilitator_t> script_camp(int32_t) {
    return std::make_shared<camp_t>(false, true);
}

// Script kind 2: the shop of the argument's mode.
std::shared_ptr<facilitator_t> script_shop(int32_t mode) {
    return std::make_shared<shop_t>(mode);
}

// Script kinds 3 and 4: the refinery and the storage, with the battle kept still below them.
template <class F> std::shared_ptr<facilitator_t> script_still(int32_t) {
    auto facility = std::make_shared<F>();
    facility->keep_battle_still = 1;
    return facility;
}

// Battle kind 1: the camp over the running battle.
std::shared_ptr<facilitator_t> battle_camp(int32_t) {
    return std::make_shared<camp_t>(true, false);
}

// Battle kind 10: the shortcut editor for the argument's slot.
std::shared_ptr<facilitator_t> battle_shortcut(int32_t slot) {
    return std::make_shared<shortcut_t>(slot);
}

constexpr facility_row_t kFacilities[] = {
    {facility_entry_t::script, 1, &script_camp},
    {facility_entry_t::script, 2, &script_shop},
    {facility_entry_t::script, 3, &script_still<refinery_t>},
    {facility_entry_t::script, 4, &script_still<storage_t>},
    {facility_entry_t::battle, 1, &battle_camp},
    {facility_entry_t::battle, 10, &battle_shortcut},
};

} // namespace

std::span<const facility_row_t> facility_table() {
    return kFacilities;
}

std::shared_ptr<facilitator_t> make_facility(facility_entry_t entry, int32_t kind, int32_t argument) {
    for (const facility_row_t& row : kFacilities)
        if (row.entry == entry && row.kind == kind)
            return row.make(argument);
    return nullptr;
}

} // namespace quillon::camp
