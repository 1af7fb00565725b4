#include "battle/system/btSystem.h"

#include "app/Settings.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/face_t.h"
#include "battle/interface/puppet/holder_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/system/btHudLink.h"
#include "battle/system/unit_link.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btPresentationLink.h"
#include "battle/state/btServices.h"
#include "battle/stratum/floor_t.h"
#include "battle/unit/object_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "effects/Effect.h"
#include "scene/graphic_records.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <bit>

#include <lua.hpp>

namespace quillon::battle {

namespace {

// The scripts keep the last battle's resources until they drop this global.
class backuped_resource_t : public lua::full_userdata_t {
  public:
    explicit backuped_resource_t(std::vector<std::shared_ptr<void>> kept) : resources(std::move(kept)) {}
    std::vector<std::shared_ptr<void>> resources;

  protected:
    void register_methods(lua_State*, int, int) override {}
};

constexpr const char* kBackupGlobal = "btl_backuped_resource";

presentation_maker_t& presentation_maker() {
    static presentation_maker_t maker;
    return maker;
}

lua_State* script_state() {
    Script* script = Script::Get();
    return script ? script->L : nullptr;
}

// The graphic data of every actor's puppet and of the preloaded race puppets.
void collect_puppet_resources(Interface::implement_t& presentation, std::vector<std::shared_ptr<void>>& out) {
    std::vector<std::shared_ptr<const void>> held;
    auto collect = [&held](const std::shared_ptr<puppet::puppet_t>& puppet) {
        if (!puppet || !puppet->impl)
            return;
        if (puppet->impl->holder)
            puppet->impl->holder->collect(held);
        puppet->impl->collect_accessory_models(held);
        if (puppet->impl->face)
            puppet->impl->face->collect_textures(held);
    };
    for (const auto& [unit, actor] : presentation.actors)
        if (actor)
            collect(actor->puppet);
    if (presentation.puppet_cache)
        for (const auto& [race, preload] : *presentation.puppet_cache)
            if (preload)
                collect(preload->puppet);
    for (std::shared_ptr<const void>& h : held)
        out.push_back(std::const_pointer_cast<void>(std::move(h)));
}

} // namespace

void set_presentation_maker_for_testing(presentation_maker_t maker) {
    presentation_maker() = std::move(maker);
}
QUILLON_HOOK("battle", "set_presentation_maker_for_testing", presentation_maker(),
             presentation_maker() = nullptr);

std::shared_ptr<presentation_link_t> make_presentation_link(system_t& battle) {
    if (presentation_maker())
        if (std::shared_ptr<presentation_link_t> link = presentation_maker()(battle))
            return link;
    return std::make_shared<hud_link_t>(battle);
}

// ---- construction and destruction ----

system_t::system_t(const std::shared_ptr<system_t>& self, bool first, bool second)
    : core::stepping::core_t(self, this, this), core::has_3d_t(), core::has_adv_t(this),
      battle_state_t(first, second) {
    unit_makers = this;
    presentation = make_presentation();
    presentation_link = make_presentation_link(*this);
    logic::action_serial() = 1;

    busy_tokens->tokens.push_back(setup_token);
    busy_tokens->tokens.push_back(keep_alive_b);
    // The puppets' models of this battle load through one loader that it keeps.
    Interface::implement_t::acquire_load_accelerator(keep_alive);

    data::battle_bytes().clear();
    data::reset_last_result();
    battle_globals().auto_save_caption.clear();
    data::dungeon().edit();
    data::set_ivalue(19, INT32_MIN);
    data::set_ivalue(20, INT32_MIN);
    data::set_ivalue(21, 4);
    data::set_ivalue(25, condition_record.trailing[0] != 0 ? 1 : 0);

    if (impl && impl->view) {
        set_camera_values(impl->view->camera_ones, 11.0f, 11.0f, 11.0f, 11.0f, 11.0f, 11.0f);
        set_field_perspective(impl->view->perspective_factors, 11.0f, 11.0f, 11.0f, 11.0f);
    }
    activate(); // attaches the 3D layer and refreshes the input state
    install_battle_state_source(true);
    install_unit_link(*this);
}

std::unique_ptr<Interface::interface_t> system_t::make_presentation() {
    // The presentation's containers join the core's advance list: the 3D layer names its core before the
    // handle is made on it (it joins the core's lists when the battle activates).
    impl->core = this;
    auto handle = std::make_unique<Interface::interface_t>();
    Interface::interface_t::make(*handle, *this, this, &field_view->scene);
    return handle;
}

system_t::~system_t() {
    install_battle_state_source(false);
    remove_unit_link(*this);
    {
        unit::registry_walk_t walk(object_registry);
        auto& entries = object_registry.entries;
        for (auto it = entries.begin(); it != entries.end();) {
            std::shared_ptr<unit::object_t> object = it->second.lock();
            if (auto* u = dynamic_cast<unit::unit_t*>(object.get()); u && u->has_passive(131))
                data::sections().avalet.edit().erase(u->row_id());
            if (!object && walk.outermost())
                it = entries.erase(it);
            else
                ++it;
        }
    }
    backup_resources();
    deactivate();
    data::battle_bytes().clear();
    field_view->floor.reset();
    stratum::release_floor();
}

void system_t::backup_resources() {
    std::vector<std::shared_ptr<void>> kept;
    if (impl)
        impl->collect_meshes(kept);
    if (presentation)
        collect_puppet_resources(*presentation->implement, kept);
    lua_State* L = script_state();
    if (!L)
        return;
    auto backup = std::make_shared<backuped_resource_t>(std::move(kept));
    backup->push(L);
    lua_setfield(L, LUA_GLOBALSINDEX, kBackupGlobal);
}

double system_t::boost_factor() {
    if (!g_settings.btlSkipEnable)
        if (std::shared_ptr<controller_link_t> controller = player_controller.lock())
            if (controller->is_input_open()) {
                keep_alive_b.reset();
                return 1.0;
            }
    return core::core_t::boost_factor();
}

// ---- small presentation services ----

void system_t::push_settle_command() {
    std::weak_ptr<presentation_link_t> link = presentation_link;
    presentation->driver2()->push(presentation->callback([link] {
        std::shared_ptr<presentation_link_t> held = link.lock();
        for (int i = 0; i < 30; ++i) {
            if (held)
                held->advance_animations(1.0 / 30.0);
            CEffect::UpdateAll(1.0 / 30.0);
        }
    }));
}

void system_t::hand_over_removal(int32_t row_id, int32_t outcome, bool result_flag) {
    const bool seize = outcome >= 1;
    const bool result = seize ? (outcome == 1 || outcome == 4) : result_flag;
    presentation->request_adv(
        seize ? "seize" : "kill",
        [row_id, result] {
            Script::SetWord("BtlParam", row_id);
            Script::SetWord("BtlResult", result ? 1 : 0);
        },
        nullptr);
}

} // namespace quillon::battle
