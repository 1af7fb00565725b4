// The makers of battle units and floor objects, and their stage actors: the actor record, the decorations
// chained after the actor's creation and the placement of the actor command by the battle's phase.
#include "battle/act/trace_args.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/condition_change.h"
#include "battle/unit/controllers.h"
#include "battle/logic/markers.h"
#include "battle/logic/move_follow_up.h"
#include "battle/logic/move_scope.h"
#include "battle/state/btRowFields.h"
#include "battle/stratum/grid.h"
#include "battle/system/btHudLink.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"
#include "scene/driver.h"
#include "qlib/HookRegistry.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quillon::battle {

namespace {

constexpr int32_t self_shape = 0x21FFFFFF;

// The shape a row shows: its type word, or its own id when the word says so.
int32_t shape_of(const uint8_t* row) {
    if (!row)
        return 0;
    const info::unitinf_t r(row);
    return r.group() == self_shape ? r.id() : r.group();
}

// The actor row of a shape: the race the race table names for it, else the shape itself.
int32_t race_of_shape(int32_t shape) {
    const int32_t race = info::raceno_lookup(uint32_t(shape));
    return race != 0 ? race : shape;
}

// The actor kind of a unit from its type word.
int32_t unit_actor_kind(const unit::unit_t& u) {
    const uint32_t type = u.type;
    if (type & 0xFF)
        return (type & 0x01) ? 13 : 12;
    if (type & 0x200) {
        const int32_t rank = u.valet_rank();
        return rank <= 1 ? 9 : rank >= 3 ? 11 : 8 + rank;
    }
    if (type & 0x400)
        return 8;
    if (type & 0xFF00)
        return (row_byte(u.row, 70) & 0x02) ? 6 : 7;
    return 0;
}

// The actor kind of a floor object from its row's object kind and flags.
int32_t lower_actor_kind(const unit::lower_t& object) {
    const int32_t kind = object.row_kind();
    if (kind >= 6 && kind <= 11)
        return 2;
    if (row_byte(object.row, 70) & 0x01)
        return 5;
    switch (kind) {
    case 3:
        return 1;
    case 4:
        return 4;
    case 5:
        return 3;
    default:
        return 0;
    }
}

// The size scale of a unit's body: btConfig 117 (a player-side unit) or 118 for the large forms.
float size_scale_of(const unit::unit_t& u) {
    if (!((u.type >> 8) & 0x04) && !(u.type & 0x0C))
        return 1.0f;
    const btConfig::entry_t* entry = btConfig::at((u.type & 0xFF) ? 117 : 118);
    return entry ? entry->as_float(1.0f) : 1.0f;
}

counter_aura_query_t& counter_aura_query() {
    static counter_aura_query_t query;
    return query;
}

} // namespace

void set_counter_aura_query_for_testing(counter_aura_query_t query) {
    counter_aura_query() = std::move(query);
}
QUILLON_HOOK("battle", "set_counter_aura_query_for_testing", counter_aura_query(),
             counter_aura_query() = nullptr);

bool counter_aura_active(unit::unit_t& u) {
    if (const counter_aura_query_t& query = counter_aura_query())
        return query(u);
    logic::log_t& record = u.get_log();
    if (record.tile_state != 0)
        return record.tile_state > 0;
    bool on = false;
    logic::try_counter_passive(u, record, [&on](bool active) { on = active; });
    return on;
}

// ---- makers ----

std::shared_ptr<unit::player_unit_t> system_t::make_player_unit(const unit::unit_init_t& init) {
    return std::make_shared<unit::player_unit_t>(init);
}

std::shared_ptr<unit::enemy_unit_t> system_t::make_enemy_unit(const unit::unit_init_t& init,
                                                              const unit::enemy_init_t& enemy) {
    return std::make_shared<unit::enemy_unit_t>(init, enemy);
}

made_unit_t system_t::add_enemy(const info::unitinf_t& row, stratum::grid_point cell, int32_t direction,
                                const enemy_request_t& request) {
    return logic::add_enemy(*this, row, cell, direction, request);
}

std::shared_ptr<unit::valet_unit_t> system_t::make_valet_unit(const unit::unit_init_t& init,
                                                              const unit::valet_saved_t& saved) {
    return std::make_shared<unit::valet_unit_t>(init, saved);
}

std::shared_ptr<unit::ltrap_t> system_t::make_ltrap(const unit::ltrap_init_t& init) {
    return std::make_shared<unit::ltrap_t>(init);
}

std::shared_ptr<unit::lower_t> system_t::make_lower(const unit::lower_init_t& init) {
    return std::make_shared<unit::lower_t>(init);
}

std::shared_ptr<unit::litem_t> system_t::make_litem(const unit::lower_init_t& init,
                                                    const data::item_t& item) {
    return std::make_shared<unit::litem_t>(init, item);
}

// ---- actor records ----

std::shared_ptr<Interface::unit_actor_init_t> system_t::make_unit_actor_init(unit::unit_t& u) {
    auto init = std::make_shared<Interface::unit_actor_init_t>();
    init->unit = u.id;
    init->is_player = (u.type & 0x01) != 0;
    init->race = race_of_shape(shape_of(u.row));
    init->marker_kind = unit_actor_kind(u);
    init->size = std::max(1, u.area.high.x - u.area.low.x);
    init->shadow_darkness = 60.0;
    const bool shrunk = u.has_condition(0x24000035);
    init->scale = size_scale_of(u) * (shrunk ? 0.5f : 1.0f);
    if (init->marker_kind == 8) {
        const std::pair<float, float> pair = u.passive_119_scale();
        init->aura = {0, pair.first, pair.second};
    }
    init->cell = u.area.low;
    init->direction = u.dir;
    init->puppet_option = (row_byte(u.row, 70) & 0x08) != 0;
    init->field_unit = (u.type & 0xFF00) != 0;
    return init;
}

std::shared_ptr<Interface::unit_actor_init_t> system_t::make_lower_actor_init(unit::lower_t& object) {
    auto init = std::make_shared<Interface::unit_actor_init_t>();
    init->unit = object.id;
    init->race = race_of_shape(shape_of(object.row));
    init->marker_kind = lower_actor_kind(object);
    init->hideable = (row_byte(object.row, 71) & 0x01) != 0;
    init->cell = object.position();
    init->direction = 4;
    init->field_unit = true;
    return init;
}

// ---- actor commands ----

driver::node_ptr system_t::build_unit_actor(unit::unit_t& u, int32_t mode) {
    std::shared_ptr<Interface::unit_actor_init_t> init = make_unit_actor_init(u);
    if (!Interface::actor_row(init->race))
        return presentation->wait_time(0.0);
    driver::node_ptr command = presentation->add_actor(std::move(init));
    decorate_unit_actor(command, u, mode);
    return command;
}

driver::node_ptr system_t::build_lower_actor(unit::lower_t& object, int32_t mode) {
    std::shared_ptr<Interface::unit_actor_init_t> init = make_lower_actor_init(object);
    if (!Interface::actor_row(init->race))
        return presentation->wait_time(0.0);
    driver::node_ptr command = presentation->add_actor(std::move(init));
    decorate_lower_actor(command, object, mode);
    return command;
}

void system_t::decorate_unit_actor(const driver::node_ptr& command, unit::unit_t& u, int32_t mode) {
    const Interface::interface_t& p = *presentation;
    if (mode != 2)
        if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&u)) {
            Interface::cockpit_t* cockpit = p.implement->cockpit_raw;
            const int32_t id = valet->id;
            const int32_t level = valet->level();
            const double life = valet->life();
            const double maximum = valet->max_life();
            command->push(act::traced("add_valet_cockpit",
                                      act::trace_args_t()(id)(valet->row_id())(level)(life)(maximum),
                                      p.callback([cockpit, id, level, life, maximum] {
                                          if (cockpit)
                                              cockpit->add_valet_panel(id, level, true, life, maximum);
                                      })));
        }
    if (driver::node_ptr marks = condition_marks_command(u))
        command->push(std::move(marks));
    if (counter_aura_active(u)) {
        const std::pair<float, float> pair = u.passive_119_scale();
        command->push(
            act::traced("change_aura", act::trace_args_t()(u.id)(2)(double(pair.first))(double(pair.second)),
                        p.change_aura(u.id, Interface::aura_spec_t{2, pair.first, pair.second}, true)));
    }
    if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&u)) {
        refresh_enemy_footer(*this, enemy, command);
    } else {
        const basic_string_t<char16_t> name = u.name();
        command->push(act::traced(
            "footer_status", act::trace_args_t()(u.id)(name.c_str())(u.is_in_pinch())(u.life())(u.max_life()),
            p.footer_text(u.id, name, u.is_in_pinch() ? 1 : 0, u.max_life(), u.life())));
    }

    if (!(u.type & 0x01)) {
        if (row_byte(u.row, 74) & 0x80) {
            const int32_t low = u.row_id() & 0xFFFFFF;
            const int32_t appearance = low ? (0x34000000 | low) : 0;
            command->push(act::traced("set_body_part", act::trace_args_t()(u.id)(0)(appearance),
                                      p.replace_puppet_part(u.id, 0, appearance)));
        }
        if (mode == 2 && (u.type & 0xFF00))
            refresh_player_markers(command, mode);
        return;
    }
    int32_t body = u.row ? info::unitinf_t(u.row).group() : 0;
    if (body == self_shape) {
        if (u.row_id() != 10)
            return;
        body = 0x21;
    } else {
        body &= 0xFFFFFF;
    }
    driver::node_ptr after = command;
    for (int32_t slot = 0; slot < 3; ++slot) {
        const int32_t appearance = body ? ((0x2E000000 + slot * 0x02000000) | body) : 0;
        after = after->push(act::traced("set_body_part", act::trace_args_t()(u.id)(slot)(appearance),
                                        p.replace_puppet_part(u.id, slot, appearance)));
    }
}

void system_t::decorate_lower_actor(const driver::node_ptr& command, unit::lower_t& object, int32_t mode) {
    const Interface::interface_t& p = *presentation;
    const bool traps_plain = difficulty.data() && (difficulty.flags() & 0x01);
    if (!traps_plain)
        if (auto* trap = dynamic_cast<unit::ltrap_t*>(&object); trap && (row_byte(trap->row, 71) & 0x01))
            command->push(act::traced("ignite", act::trace_args_t()(trap->id)(!trap->ext)(true),
                                      p.ignite(trap->id, !trap->ext, true)));
    const basic_string_t<char16_t> name = object.name();
    command->push(
        act::traced("footer", act::trace_args_t()(object.id)(name.c_str()), p.footer(object.id, name)));
    refresh_player_markers(command, mode);
}

driver::node_ptr system_t::condition_marks_command(unit::unit_t& u, bool always) {
    std::vector<int32_t> marks;
    u.passive_32_values(marks);
    std::vector<Interface::aura_spec_t> modifiers;
    for (const unit::modifier_t& m : u.passive_95_modifiers())
        modifiers.push_back({m.value, m.first, m.second});
    if (marks.empty() && modifiers.empty() && !always)
        return nullptr;
    act::trace_args_t args;
    args(u.id).count(marks.size()).count(modifiers.size());
    return act::traced("actor_condition", args,
                       presentation->actor_condition(u.id, std::move(marks), std::move(modifiers)));
}

driver::node_ptr system_t::appearance_command(unit::unit_t& u, int32_t marker) {
    const logic::body_scales_t scales =
        logic::condition_body_scales(u, u.has_condition(0x24000035), u.has_condition(0x24000019));
    Interface::actor_modification_t look;
    look.race = race_of_shape(scales.shape);
    look.scale = scales.size * scales.shrink;
    look.alpha = 1.0f;
    look.marker_kind = marker;
    return act::traced(
        "modify_actor",
        act::trace_args_t()(u.id)(look.race)(double(look.scale))(double(look.alpha))(look.marker_kind),
        presentation->modify_actor(u.id, look));
}

void system_t::refresh_player_markers(const driver::node_ptr& command, int32_t mode) {
    if (mode != 2)
        return;
    const std::shared_ptr<unit::player_unit_t> hero = player();
    if (!hero)
        return;
    // The player's marker state is copied: the decorations present the new view but leave the state the
    // player's next move compares against as it was.
    logic::pending_view_t view;
    int32_t marker_mode = 0;
    std::map<int32_t, int32_t> shown;
    std::unique_ptr<std::set<int32_t>> previous;
    if (const std::shared_ptr<logic::pc_t> pc = hero->get_pc()) {
        marker_mode = pc->marker_mode;
        shown = pc->shown_markers;
        if (pc->marker_cells)
            previous = std::make_unique<std::set<int32_t>>(*pc->marker_cells);
    }
    view.marker_mode = &marker_mode;
    view.previous = &shown;
    const logic::sight_t sight = logic::sight_of(*hero);
    const int32_t room = stratum::cell_link_at(hero->area.low);
    if (!sight.blind && room != -1)
        logic::update_markers_in_range(view, *this, *hero, sight.range, previous, room);
    else
        logic::update_all_markers(view, *this, *hero, sight.range);

    const Interface::interface_t& p = *presentation;
    for (const logic::pending_view_t::hide_t& h : view.hides) {
        std::shared_ptr<const void> token = h.holder.lock();
        if (!token)
            continue;
        command->push(act::traced("hide", act::trace_args_t()(h.unit)(-1)(h.duration),
                                  p.hide(h.unit, token, false, false, -1, h.duration)));
    }
    if (!view.discards.empty()) {
        act::trace_args_t args;
        args.count(view.discards.size());
        command->push(act::traced("discard_objects", args, p.discard_objects(std::move(view.discards))));
    }
    if (!view.markers.empty()) {
        auto marked = std::make_shared<std::set<int32_t>>();
        for (const auto& [id, value] : view.markers)
            marked->insert(id);
        act::trace_args_t args;
        args.count(marked->size());
        command->push(act::traced("marker", args, p.marker(std::move(marked))));
    }
}

driver::node_ptr system_t::show_unit_actor(unit::unit_t& u) {
    const int32_t mode = actor_mode();
    driver::node_ptr command = build_unit_actor(u, mode);
    if (mode == 0)
        return presentation->driver()->push(command);
    return presentation->driver()->join()->push(command);
}

driver::node_ptr system_t::show_enemy_actor(unit::unit_t& u, bool side) {
    const int32_t mode = actor_mode();
    driver::node_ptr command = build_unit_actor(u, mode);
    if (mode == 0)
        return presentation->driver()->push(command);
    if (side)
        return presentation->driver2()->push(command);
    return presentation->driver()->join()->push(command);
}

driver::node_ptr system_t::show_lower_actor(unit::lower_t& object, bool side) {
    const int32_t mode = actor_mode();
    driver::node_ptr command = build_lower_actor(object, mode);
    if (mode == 0)
        return presentation->driver()->push(command);
    if (side)
        return presentation->driver2()->push(command);
    return presentation->driver()->join()->push(command);
}

driver::node_ptr system_t::show_item_actor(unit::litem_t& item, bool side) {
    return show_lower_actor(item, side);
}

} // namespace quillon::battle
