// The ways into the camp: the scripts' "_DAT_Camp" (camp, shop, refinery, storage), the battle's link (the
// camp facility or the shortcut editor over a running battle, open camp menus, player switches), and the
// start-up wiring of the camp's services.
#pragma once

#include "battle/system/btCampLink.h"

#include <cstdint>

struct lua_State;

namespace quillon::camp {

// The script function "_DAT_Camp"(kind, argument): 1 the camp, 2 a shop of mode `argument`, 3 the refinery,
// 4 the storage; nothing while a camp runs or for another kind.
int script_dat_camp(lua_State* L);
// "_DAT_MakeItem"(id, flags, count): the item selection becomes a new item of the id (a stack of `count`,
// else the row's initial count) with the flags of "DAT_SetSelectItemFlags"; false without a row.
// "DAT_AddItem"(): the selected item goes into the belongings; "DAT_AddDelivery"(): into the delivery box.
int script_make_item(lua_State* L);
int script_add_item(lua_State* L);
int script_add_delivery(lua_State* L);
// "BTL_AddValet" (id) -> (id or 0, created); "BTL_SetValetYouriki" (id, value) and "BTL_SetYoukon" (value)
// -> the change made.
int script_add_valet(lua_State* L);
int script_set_valet_youriki(lua_State* L);
int script_set_youkon(lua_State* L);
// "_BTL_SetShortcut"(slot, id, extra) (or (slot, {id, extra})): stores the entry on the slot (0 to 9); true.
int script_set_shortcut(lua_State* L);
bool make_selected_item(int32_t id, uint32_t flags, int32_t count);
// Binds the camp's script functions into a state.
void bind_camp_script(lua_State* L);

// The camp as the battle sees it.
class camp_link_impl_t : public battle::camp_link_t {
  public:
    bool camp_exists() override;
    void broadcast_switch_player(int32_t unit) override;
    std::shared_ptr<void> make_facility(const std::shared_ptr<io_t>& view, int32_t kind,
                                        int32_t argument) override;
    std::weak_ptr<void> open_camp_menu(const std::shared_ptr<io_t>& view, int32_t kind,
                                       int32_t argument) override;
};

// Sets every hook the camp owns and the camp's answers to the modules below (the battle's camp link, the
// camp's script binder, its 3D holder for the game-state view, its reset hook). Program start-up calls it
// once; tests call it to run the camp as the game does.
void install();

} // namespace quillon::camp
