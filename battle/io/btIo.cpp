#include "battle/io/btIo.h"

#include "battle/logic/btFloor.h"
#include "battle/logic/members.h"
#include "battle/state/btGlobals.h"
#include "battle/control/btMain.h"
#include "battle/system/btProcess.h"
#include "battle/control/btRuns.h"
#include "battle/system/btSystem.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/msgbox_t.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/defeat_services.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/spiral.h"
#include "battle/state/btText.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/btConfig.h"
#include "scene/driver.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle {

namespace {

// c against a maximum m: c (0 when negative) up to m.
template <class T> T min_with_floor(T c, T m) {
    if (c > m)
        return m;
    return c < T(0) || c != c ? T(0) : c;
}

} // namespace

namespace {

// The controller of a battle, when it runs one.
main_t* io_controller_of(system_t& battle) {
    return dynamic_cast<main_t*>(battle.player_controller.lock().get());
}

// The index of the weapon the unit's owner wears in the items list, or -1.
int32_t worn_weapon_index(const unit::unit_t& unit) {
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).edit();
    const data::item_t* weapon = items.find_equipped_weapon(unit.row_id());
    return weapon ? int32_t(weapon - items.items.data()) : -1;
}

} // namespace

std::shared_ptr<camp::io_t> make_battle_view(system_t* battle, main_t* controller) {
    return std::make_shared<io_t>(battle, controller);
}

void install_io_services() {
    // The controller hands this view to the camp screens it opens over the battle.
    set_view_maker(&make_battle_view);
    // The weapon flick uses the weapon through the view's preparation of an item use.
    logic::set_weapon_preparer([](unit::unit_t& unit) -> std::optional<logic::weapon_use_t> {
        const int32_t index = worn_weapon_index(unit);
        if (!unit.state || index < 0)
            return std::nullopt;
        io_t view(system_of(unit.state), io_controller_of(*system_of(unit.state)));
        return view.prepare_item_use(index, -1);
    });
    // A weapon may be flicked away when the view would let the player drop it.
    logic::set_weapon_drop_query([](const data::item_t& weapon) {
        system_t* battle = current_battle();
        const data::item_list_t& items = data::item_section(data::item_list_id_t::items).get();
        if (!battle || !items.contains(&weapon))
            return false;
        io_t view(battle, io_controller_of(*battle));
        return view.free_cell_for_item(int32_t(&weapon - items.items.data()));
    });
}

io_t::io_t(system_t* system, main_t* controller) : system(system), controller(controller) {
    advance_action_serial();
}

io_t::~io_t() = default;

bool io_t::is_ready() {
    return !system->setup_token;
}

bool io_t::player_has_passive_37() {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    return player && player->has_passive(37);
}

bool io_t::is_free_mode() {
    return battle_globals().console_save_enabled || !system->save_disabled;
}

int32_t io_t::stage_value() {
    return system->stage_record ? (*system->stage_record)[1] : 0;
}

void* io_t::holder_3d() {
    if (system->presentation && system->presentation->stage)
        return system->presentation->stage;
    return static_cast<core::has_3d_t*>(system);
}

void* io_t::battle_view() {
    return system->presentation.get();
}

namespace {

// While held, a radar shown large is switched to its small form and the battle log keeps clear of it; the
// last holder let go brings the radar's form back.
struct auto_radar_t {
    ~auto_radar_t() {
        if (switched)
            if (const std::shared_ptr<Interface::cockpit_t> c = cockpit.lock())
                c->set_radar_mode(saved_mode);
    }
    std::weak_ptr<Interface::cockpit_t> cockpit;
    int32_t saved_mode = 1;
    bool switched = false;
    std::shared_ptr<const void> token;
};

} // namespace

std::shared_ptr<const void> io_t::squeeze_youkai() {
    if (std::shared_ptr<const void> held = radar_holder.lock())
        return held;
    const std::shared_ptr<Interface::cockpit_t> cockpit =
        system->presentation && system->presentation->implement ? system->presentation->implement->cockpit
                                                                : nullptr;
    if (!cockpit)
        return nullptr;
    auto holder = std::make_shared<auto_radar_t>();
    holder->cockpit = cockpit;
    holder->saved_mode = cockpit->radar_mode();
    holder->switched = holder->saved_mode == 2;
    holder->token = cockpit->narrow_log();
    if (holder->switched)
        cockpit->set_radar_mode(1);
    std::shared_ptr<const void> out = holder;
    radar_holder = out;
    return out;
}

camp::life_t io_t::player_life() {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player) {
        const double hp = data::status().get().hp;
        return {0.0, hp < 0.0 || std::isnan(hp) ? 0.0 : hp};
    }
    const double maximum = player->max_life();
    const double life = player->life();
    return {life < 1.0 ? 0.0 : std::min(life, maximum), maximum};
}

camp::gauge_t io_t::player_gauge() {
    const int32_t g = data::ivalues().size() < 15 ? 0 : data::ivalue_at(14);
    const int32_t current = data::status().get().mp;
    if (system->player())
        return {min_with_floor(current, g), g};
    return {0, min_with_floor(current, std::max(g, 0))};
}

camp::gauge_t io_t::player_limit_gauge() {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player)
        return {0, data::status().get().capped_limit()};
    const int32_t limit = player->tp_limit();
    return {min_with_floor(data::status().get().tp, limit), limit};
}

std::vector<int32_t> io_t::valets_on_field() {
    std::vector<int32_t> out;
    for (const auto& [id, unit] : system->units)
        if (unit && (unit->type & 0x02))
            if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(unit.get()))
                out.push_back(valet->valet_id);
    return out;
}

int32_t io_t::valet_count_on_field() {
    return int32_t(valets_on_field().size());
}

std::vector<camp::roster_entry_t> io_t::valet_roster() {
    std::vector<camp::roster_entry_t> out;
    for (const auto& [key, valet] : data::dvalet()) {
        (void)valet;
        out.push_back({key, logic::watch_reached(*system, key, true)});
    }
    return out;
}

bool io_t::watch_reached(int32_t id) {
    return logic::watch_reached(*system, id, true);
}

namespace {

// Whether a skill brings a valet: one of its effect rows is a valet summon.
bool summons_a_valet(int32_t skill_id) {
    auto [first, last] = logic::find_attack_records(skill_id);
    for (auto it = first; it != last; ++it)
        if ((*it).kind() == 75)
            return true;
    return false;
}

// Whether a valet the skill brought is on the field: such a valet keeps the skill's id as its key.
bool skill_valet_on_field(const system_t& battle, int32_t skill_id) {
    for (const auto& [id, unit] : battle.units)
        if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(unit.get()))
            if (valet->valet_key == skill_id)
                return true;
    return false;
}

// The row is the player's normal attack (the weapon-attack bit and the profile's id).
bool is_normal_attack_row(unit::player_unit_t& player, camp::skill_row_t skill) {
    const info::skillinf_t row(skill);
    return (row.flag_byte(84) & 0x80) && row.i32(0) == player.normal_attack().attack_id;
}

} // namespace

int32_t io_t::use_skill(camp::skill_row_t skill, const camp::action_context_t& context) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!skill || !player || !controller || !context.input)
        return not_started;
    logic::exec_request_t request(skill, 0, {}, false);
    controller->run_request(*context.input, request);
    return queued;
}

std::vector<int32_t> io_t::player_skills() {
    std::vector<int32_t> ids;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player)
        return ids;
    // The master rows of the unit's own race at the level it has in this battle.
    for (const info::skill_ref_t& ref : info::skills_for_level(player->row_id(), player->level(), 0))
        ids.push_back(ref.view().skill_id());
    return ids;
}

camp::program_string_t io_t::coloured_name(int32_t text_id, camp::skill_row_t skill) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (skill && (skill[84] & 0x80) && player && player->has_weapon_attack()) {
        int32_t range = 0;
        unit::attack_profile_t weapon;
        player->attack_profile_of(range, weapon);
        const basic_string_t<char16_t>& name = btText::entry_t::wide(btText::text(8, weapon.skill_id));
        if (!name.empty())
            return name;
    }
    // A summoning skill whose summoned valet is on the field takes its fourth name (what using it now does).
    const basic_string_t<char16_t>& summoned = btText::entry_t::wide(btText::text_at(1, text_id, 3));
    if (!summoned.empty() && summons_a_valet(text_id) && skill_valet_on_field(*system, text_id))
        return summoned;
    return camp_io_t::coloured_name(text_id, skill);
}

bool io_t::can_act(camp::skill_row_t skill) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!skill || !player)
        return false;
    const info::skillinf_t row(skill);
    if (is_normal_attack_row(*player, skill))
        return player->can_use_skills();
    // The costs: the gauge against the first cost byte, the limit against the second when the row asks.
    if (player->mp() < std::abs(int32_t(row.cost_byte(0))))
        return false;
    if (row.flags78() & 0x40) {
        const int32_t limit = std::clamp(data::status().get().tp, 0, std::max(player->tp_limit(), 0));
        if (limit < std::abs(int32_t(row.cost_byte(1))))
            return false;
    }
    if (row.i32(0) == 0x1000002C && !has_player())
        return false;
    return true;
}

int32_t io_t::use_special(camp::skill_row_t skill, int32_t target, const camp::action_context_t& context) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!skill || !player || !controller || !context.input)
        return not_started;
    logic::exec_request_t request(skill, target, {}, false);
    controller->run_act_step(*player, uint8_t(player->pc_flag_kept()), *context.input, request);
    return queued;
}

int32_t io_t::use_listed_item(camp::skill_row_t skill, int32_t index, const camp::action_context_t& context) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!skill || !player || !controller || !context.input)
        return not_started;
    const data::item_list_t bag = data::item_section(data::item_list_id_t::items).get();
    if (index < 0 || size_t(index) >= bag.size())
        return not_started;
    logic::exec_request_t request(skill, 0, {}, false);
    request.item_id = bag.items[size_t(index)].id;
    request.item_index = index;
    controller->run_request(*context.input, request);
    return queued;
}

int32_t io_t::normal_attack(camp::skill_row_t skill, const camp::action_context_t& context) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!skill || !player || !controller || !context.input)
        return not_started;
    if (is_normal_attack_row(*player, skill)) {
        controller->attack_step(*player, uint8_t(player->pc_flag_kept()), *context.input);
        controller->swallow_next = true;
    } else {
        logic::exec_request_t request(skill, 0, {}, false);
        controller->run_request(*context.input, request);
    }
    return queued;
}

namespace {

// A bag entry that is equipment worn and locked stays where it is.
bool worn_and_locked(const data::item_t& item) {
    return (item.flags & data::item_flag::unique) && (item.flags & data::item_flag::lock) &&
           item.owner() != 0;
}

} // namespace

bool io_t::item_free_at(int32_t index) {
    const data::item_list_t& bag = data::item_section(data::item_list_id_t::items).get();
    return index >= 0 && size_t(index) < bag.size() && !worn_and_locked(bag.items[size_t(index)]);
}

std::optional<stratum::grid_point> io_t::drop_cell(int32_t index) {
    const data::item_list_t& bag = data::item_section(data::item_list_id_t::items).get();
    if (!item_free_at(index) || !bag.items[size_t(index)].info)
        return std::nullopt;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player)
        return std::nullopt;
    const data::item_t& item = bag.items[size_t(index)];
    logic::entry_test_t test;
    test.row_id = item.id;
    test.mode = info::unitinf_t(item.info).type();
    const logic::free_cell_t cell =
        logic::first_free_spiral_cell(*system, player->area.low, player->dir, test);
    if (!cell.found)
        return std::nullopt;
    return stratum::grid_point{cell.x, cell.y};
}

bool io_t::free_cell_for_item(int32_t index) {
    return drop_cell(index).has_value();
}

int32_t io_t::drop_item_at(int32_t index, bool* flag) {
    const std::optional<stratum::grid_point> cell = drop_cell(index);
    if (!cell)
        return not_started;
    data::item_list_t& bag = data::item_section(data::item_list_id_t::items).edit();
    const data::item_t item = bag.items[size_t(index)];
    // The floor item is made first: a refusal leaves the bag as it was.
    system_t::made_lower_t made = system->add_item(info::unitinf_t(item.info), *cell, 6, item, nullptr);
    if (!made.object)
        return not_started;
    logic::present_sinking(*system, made.command, *made.object, 0.5);
    if (system->presentation) {
        const Interface::interface_t& iface = *system->presentation;
        std::u16string text = btText::expand(8).text;
        item.count_suffix(text);
        driver::node_ptr node = iface.driver()->join();
        if (!text.empty())
            node = node->push(iface.log(logic::action_serial(), basic_string_t<char16_t>(text.c_str())));
        node->push(iface.se(u"sb050", 1.0f));
    }
    if (flag)
        *flag = false;
    bag.erase(&bag.items[size_t(index)], true);
    return done;
}

bool io_t::has_player() {
    return system->player() != nullptr;
}

bool io_t::valet_callable(int32_t race) {
    if (!has_player() || logic::watch_reached(*system, race, true))
        return false;
    const std::optional<info::unitinf_t> row = info::unit_row(race);
    return row && row->type() == 1 && data::dvalet().count(race) != 0;
}

bool io_t::show_text(int32_t caption, std::shared_ptr<void> owner, int32_t reset) {
    if (reset)
        captions.clear();
    if (!owner)
        return false;
    while (!captions.empty() && captions.back().owner.expired())
        captions.pop_back();
    if (reset || caption != 0)
        captions.push_back({caption, owner});
    const int32_t shown = captions.empty() ? caption : captions.back().caption;
    if (system->presentation) {
        const Interface::interface_t& iface = *system->presentation;
        const int32_t serial = system->stage_record ? (*system->stage_record)[1] : 0;
        const std::u16string floor = floor_name(serial);
        iface.driver()->push(iface.caption_owned(basic_string_t<char16_t>(floor.c_str()),
                                                 btText::entry_t::wide(btText::text(0, shown)), owner));
    }
    return true;
}

void io_t::notice(int32_t text_id, int32_t unused) {
    (void)unused;
    std::weak_ptr<Interface::notice_msgbox_t> box =
        Interface::notice_msgbox_t::create(system, text_id, nullptr);
    if (controller && !box.expired())
        controller->awaited.push_back(box);
}

void io_t::join_driver(std::shared_ptr<driver::node_t>& command) {
    if (system->presentation)
        command = system->presentation->driver()->join();
}

int32_t io_t::push_order(const camp::action_context_t& context, int32_t ignored) {
    (void)ignored;
    if (!system->presentation)
        return not_started;
    if (context.on_done)
        system->presentation->driver()->join()->push(system->presentation->callback(context.on_done));
    return queued;
}

bool io_t::player_has_passive_107() {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    return player && player->has_passive(107);
}

} // namespace quillon::battle
