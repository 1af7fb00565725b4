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

int32_t variable_or_zero(const std::vector<int32_t>& values, size_t index) {
    return index < values.size() ? values[index] : 0;
}

// The stable order of registration: keys, with equal keys in their given order.
void sort_by_key(std::vector<std::shared_ptr<unit::object_t>>& objects) {
    std::stable_sort(objects.begin(), objects.end(),
                     [](const auto& a, const auto& b) { return a->key < b->key; });
}

// Gives every object a key greater than the one before it, starting after `running`.
void make_increasing(std::vector<std::shared_ptr<unit::object_t>>& objects, unit_key_t running) {
    for (const auto& object : objects) {
        if (!(running < object->key))
            object->key = unit_key_t{running.order + 1, running.flag};
        running = object->key;
    }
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

// ---- the condition record ----

condition_record_t::condition_record_t(const info::difficultyinf_t& difficulty) {
    if (difficulty.data() && (difficulty.flags() & 1))
        base[0] = 0x7F;
    recompute();
}

void condition_record_t::recompute() {
    uint32_t mask = uint32_t(base[0]) | uint32_t(base[1]) | uint32_t(base[2]) | uint32_t(base[3]);
    for (const auto& [id, pair_mask] : pairs)
        mask |= pair_mask;
    combined = mask;
}

// ---- random state ----

Xorshift::xorshift_t<128> system_t::seed_state() {
    const std::vector<int32_t>& v = data::ivalues();
    Xorshift::xorshift_t<128> s{uint32_t(variable_or_zero(v, 8)), uint32_t(variable_or_zero(v, 9)),
                                uint32_t(variable_or_zero(v, 10)), uint32_t(variable_or_zero(v, 11))};
    const bool seven = v.size() >= 8;
    uint32_t mix = uint32_t(variable_or_zero(v, 6)) >> 16;
    if (seven)
        mix ^= uint32_t(v[7]);
    const uint32_t steps = (mix & 31) + 3;
    s.discard(steps);
    if (seven) {
        switch (v[7] % 7) {
        case 1:
            std::swap(s.x, s.y);
            break;
        case 2:
            std::swap(s.x, s.z);
            break;
        case 3:
            std::swap(s.x, s.w);
            break;
        case 4:
            std::swap(s.y, s.z);
            break;
        case 5:
            std::swap(s.y, s.w);
            break;
        case 6:
            std::swap(s.z, s.w);
            break;
        default:
            break;
        }
    }
    s.discard(steps);
    if (!(s.x | s.y | s.z | s.w))
        s = {123456789u, 362436069u, 521288629u, 0u};
    return s;
}

Xorshift::xorshift_t<64> system_t::derive(const Xorshift::xorshift_t<128>& seeds, uint32_t p, uint64_t n) {
    const uint32_t words[4] = {seeds.x, seeds.y, seeds.z, seeds.w};
    const uint32_t high = std::rotl(words[p % 4], int(p % 32));
    auto e = Xorshift::xorshift_t<64>::from_state((uint64_t(high) << 32) | 0xCBBF7A44u);
    e.discard(n);
    return e;
}

void system_t::derive_generators() {
    rng_locate = derive(seeds, 0, 3);
    rng_trap = derive(seeds, 30, 13);
    rng_reloc = derive(seeds, 16, 11);
    rng_item = derive(seeds, 2, 5);
    const uint64_t acquire_steps[4] = {7, 11, 13, 17};
    for (size_t i = 0; i < 4; ++i)
        rng_acquire[i] = derive(seeds, 16, acquire_steps[i]);
    rng_bomb = derive(seeds, 22, 17);
}

// ---- construction and destruction ----

system_t::system_t(const std::shared_ptr<system_t>& self, bool first, bool second)
    : core::stepping::core_t(self, this, this), core::has_3d_t(), core::has_adv_t(this),
      difficulty(info::difficulty_row(Script::GetWord("Difficulty"))), seeds(seed_state()),
      condition_record(difficulty), field_view(std::make_unique<field_view_t>()),
      shared_counter(std::make_unique<int32_t>(1)), presentation(make_presentation()),
      stage_record(std::make_unique<std::array<int32_t, 7>>()), saved_value(std::make_unique<int32_t>(0)),
      setup_token(std::make_shared<int32_t>(0)), keep_alive_b(std::make_shared<int32_t>(0)),
      first_placement(!first), second(second), change_mark(battle_globals().valet_change_counter - 1) {
    presentation_link = make_presentation_link(*this);
    logic::action_serial() = 1;

    const std::vector<int32_t>& v = data::ivalues();
    int32_t kind = 0;
    if (v.size() > 12) {
        if (v[12] == 0x25100008 || v[12] == 0x25100009)
            kind = 1;
        else if (v[12] == 0x2510000A)
            kind = 3;
    }
    *stage_record = {variable_or_zero(v, 6), variable_or_zero(v, 7), variable_or_zero(v, 18), kind, 0, 0, 0};
    derive_generators();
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

bool system_t::player_ready() const {
    std::shared_ptr<controller_link_t> controller = player_controller.lock();
    return controller && controller->ready_for_input();
}

std::shared_ptr<unit::player_unit_t> system_t::player() const {
    for (const auto& [id, unit] : units) {
        (void)id;
        if (unit && (unit->type & 0x01))
            return std::dynamic_pointer_cast<unit::player_unit_t>(unit);
    }
    return nullptr;
}

void system_t::set_awake(unit::unit_t& unit, bool awake) {
    if (!awake) {
        awake_units.erase(&unit);
        return;
    }
    if (!awake_units.count(&unit))
        awake_units.emplace(&unit, std::static_pointer_cast<unit::unit_t>(unit.shared_object()));
}

// ---- registry ----

void system_t::register_object(const std::shared_ptr<unit::object_t>& object) {
    if (!object)
        return;
    unit::registry_walk_t walk(object_registry);
    auto& entries = object_registry.entries;
    const bool present = std::any_of(entries.begin(), entries.end(),
                                     [&](const auto& entry) { return entry.second.lock() == object; });
    if (!present) {
        if (!entries.emplace(object->key, object).second) {
            const unit_key_t last = entries.rbegin()->first;
            object->key = unit_key_t{last.order + 1, last.flag};
            entries.emplace(object->key, object);
        }
    }
    object_keys[object->id] = object->key;
    by_unit_id[object->id] = object;
    by_row_id[object->row_id()] = object;
}

void system_t::register_and_renumber(const std::shared_ptr<unit::object_t>& object) {
    register_object(object);
    renumber_registry();
}

void system_t::register_all(std::vector<std::shared_ptr<unit::object_t>> objects) {
    std::erase(objects, nullptr);
    sort_by_key(objects);
    unit_key_t running{0, false};
    {
        unit::registry_walk_t walk(object_registry);
        if (!object_registry.entries.empty())
            running = object_registry.entries.rbegin()->first;
    }
    for (const auto& object : objects) {
        if (!(running < object->key))
            object->key = unit_key_t{running.order + 1, running.flag};
        register_object(object);
        running = object->key;
    }
    renumber_registry();
}

void system_t::renumber_registry() {
    unit::registry_walk_t walk(object_registry);
    std::vector<std::shared_ptr<unit::object_t>> live;
    for (const auto& entry : object_registry.entries)
        if (std::shared_ptr<unit::object_t> object = entry.second.lock())
            live.push_back(std::move(object));
    bool ordered = true;
    for (size_t i = 1; i < live.size() && ordered; ++i)
        ordered = !(live[i]->key < live[i - 1]->key);
    if (ordered)
        return;
    sort_by_key(live);
    make_increasing(live, unit_key_t{0, false});
    object_registry.entries.clear();
    object_keys.clear();
    for (const auto& object : live) {
        object_registry.entries.emplace(object->key, object);
        object_keys[object->id] = object->key;
    }
}

// ---- units ----

void system_t::insert_unit(const std::shared_ptr<unit::unit_t>& unit) {
    if (!unit)
        return;
    units[unit->id] = unit;
    if (++units_change == 0)
        units_change = 1;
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
