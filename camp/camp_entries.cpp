#include "camp/camp_entries.h"

#include "battle/api/BattleServices.h"
#include "camp/facility_table.h"
#include "camp/holder3d.h"
#include "camp/node_t.h"
#include "camp/system_t.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "data/ScriptCallbacks.h"
#include "data/Valets.h"

#include <algorithm>

#include <lua.hpp>

namespace quillon::camp {

namespace {

camp_link_impl_t g_link;

} // namespace

int script_dat_camp(lua_State* L) {
    const int32_t kind = int32_t(lua_tointeger(L, 1));
    const int32_t argument = int32_t(lua_tointeger(L, 2));
    if (camp_process().body())
        return 0;
    if (std::shared_ptr<facilitator_t> facility = make_facility(facility_entry_t::script, kind, argument))
        run_camp(std::move(facility), std::make_shared<camp_io_t>());
    return 0;
}

int script_make_item(lua_State* L) {
    const int32_t id = int32_t(lua_tointeger(L, 1));
    const uint32_t flags = uint32_t(lua_tointeger(L, 2));
    const int32_t count = int32_t(lua_tointeger(L, 3));
    lua_pushboolean(L, make_selected_item(id, flags, count));
    return 1;
}

int script_add_item(lua_State* L) {
    lua_pushboolean(L, data::add_selected(data::item_list_id_t::items));
    return 1;
}

int script_add_delivery(lua_State* L) {
    lua_pushboolean(L, data::add_selected(data::item_list_id_t::delivery));
    return 1;
}

int script_add_valet(lua_State* L) {
    const auto [id, created] = data::script_add_valet(int32_t(lua_tointeger(L, 1)));
    lua_pushinteger(L, id);
    lua_pushboolean(L, created);
    return 2;
}

int script_set_valet_youriki(lua_State* L) {
    const int32_t id = int32_t(lua_tointeger(L, 1));
    const int32_t value = int32_t(lua_tointeger(L, 2));
    lua_pushinteger(L, data::set_valet_youriki(id, data::valet_youriki(id), value));
    return 1;
}

int script_set_youkon(lua_State* L) {
    lua_pushinteger(L, data::set_youkon(int32_t(lua_tointeger(L, 1))));
    return 1;
}

bool make_selected_item(int32_t id, uint32_t flags, int32_t count) {
    data::item_selection_t& selection = data::item_selection();
    selection.clear();
    const uint8_t* row = data::item_row_of(id);
    if (!row)
        return false;
    auto item = std::make_unique<data::item_t>();
    item->id = id;
    item->info = row;
    const info::unitinf_t unit(row);
    if (unit.is_equipment()) {
        item->flags = data::item_flag::unique;
    } else {
        const int32_t initial = std::max(1, unit.initial_count());
        item->stack() = count > 0 ? std::min(count, std::max(unit.stack_limit(), 1)) : initial;
    }
    // The identification bits are the item's own: the selection's flag update leaves them alone.
    item->flags |= flags & data::item_flag::identification;
    selection.copy = std::move(item);
    return data::set_selected_item_flags(flags);
}

int script_set_shortcut(lua_State* L) {
    const int32_t slot = int32_t(lua_tointeger(L, 1));
    std::pair<int32_t, int32_t> entry{0, 0};
    if (lua_istable(L, 2)) {
        lua_rawgeti(L, 2, 1);
        lua_rawgeti(L, 2, 2);
        entry = {int32_t(lua_tointeger(L, -2)), int32_t(lua_tointeger(L, -1))};
        lua_pop(L, 2);
    } else {
        entry = {int32_t(lua_tointeger(L, 2)), int32_t(lua_tointeger(L, 3))};
    }
    data::set_shortcut_slot(slot, entry);
    lua_pushboolean(L, 1);
    return 1;
}

void bind_camp_script(lua_State* L) {
    lua_register(L, "_DAT_Camp", &script_dat_camp);
    lua_register(L, "_DAT_MakeItem", &script_make_item);
    lua_register(L, "DAT_AddItem", &script_add_item);
    lua_register(L, "DAT_AddDelivery", &script_add_delivery);
    lua_register(L, "BTL_AddValet", &script_add_valet);
    lua_register(L, "BTL_SetValetYouriki", &script_set_valet_youriki);
    lua_register(L, "BTL_SetYoukon", &script_set_youkon);
    lua_register(L, "_BTL_SetShortcut", &script_set_shortcut);
}

bool camp_link_impl_t::camp_exists() {
    return current_system() != nullptr;
}

void camp_link_impl_t::broadcast_switch_player(int32_t unit) {
    if (!camp_process().body())
        return;
    if (std::shared_ptr<system_t> system = current_system())
        system->broadcast_switch_player(unit);
}

std::shared_ptr<void> camp_link_impl_t::make_facility(const std::shared_ptr<io_t>& view, int32_t kind,
                                                      int32_t argument) {
    std::shared_ptr<facilitator_t> facility = camp::make_facility(facility_entry_t::battle, kind, argument);
    if (!facility) {
        play_sound(u"se003");
        return nullptr;
    }
    if (!run_camp(std::move(facility), view))
        return nullptr;
    return current_system();
}

std::weak_ptr<void> camp_link_impl_t::open_camp_menu(const std::shared_ptr<io_t>& view, int32_t kind,
                                                     int32_t argument) {
    return make_facility(view, kind, argument);
}

void install() {
    camp_io_t::set_holder3d_factory(&make_holder3d);
    battle::add_script_binder(&bind_camp_script);
    battle::set_camp_link(&g_link);
    data::set_reset_hook(data::reset_hook_t::release_camp_process, &release_camp_process);
}

} // namespace quillon::camp
