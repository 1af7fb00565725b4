#include "camp/lower_menu.h"

#include "camp/battle_seams.h"
#include "camp/facilities.h"
#include "camp/itemlike_menu.h"
#include "camp/shortcut_viewer.h"
#include "camp/skill_menus.h"
#include "camp/storage_menus.h"
#include "camp/system_t.h"
#include "camp/target_menus.h"
#include "camp/viewers.h"
#include "data/GameStateViews.h"
#include "data/ItemText.h"
#include "data/MasterTables.h"
#include "qlib/any.h"
#include "ui/widget/menu/menu.h"

#include <cstdlib>

namespace quillon::camp {

namespace {

constexpr int32_t kBack = 43;
constexpr uint32_t kHeaderColour = 0xff00ffff;
constexpr int32_t kLowerMenuThrowSkills[3] = {0x10000020, 0x10000029, 0x1000002A};

std::u16string floor_item_text(const data::item_t& item) {
    return data::item_description(item, 0, 5, 10, 3, 8, true, true, false);
}

int32_t object_id(const uint8_t* object) {
    return object ? info::unitinf_t(object).i32(0) : 0;
}

} // namespace

lower_menu_t::lower_menu_t(const std::shared_ptr<lower_menu_t>& self, system_t* system,
                           const path_t& creator_path, const floor_objects_t& floor)
    : menu_node_t(self, system, creator_path) {
    if (!floor.items.empty())
        floor_item = std::make_shared<data::item_t>(floor.items.front());
    else if (!floor.rows.empty())
        floor_object = floor.rows.front();
    if (system && system->balloon_viewer) {
        backdrop = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(
            system->balloon_viewer->show(), system->balloon_viewer->blank_part());
        if (floor_item)
            item_balloon = system->balloon_viewer->item_part(*floor_item, 0, 0);
    }
    child_position(place_x, place_y);
    build();
}

lower_menu_t::~lower_menu_t() {
    item_balloon.reset();
    backdrop.reset();
}

std::vector<std::pair<int32_t, bool>> lower_menu_t::commands() {
    std::vector<std::pair<int32_t, bool>> out;
    refill = 1;
    io_t* io = io_ptr;
    if (io && floor_item) {
        const data::item_t& item = *floor_item;
        if (item.type() != 6) {
            if (!item.is_unique()) {
                out.push_back({83, io->skill_usable(item)});
            } else {
                out.push_back({84, io->can_equip_in_battle(item)});
                refill = 0;
            }
        }
        const bool thrown = io->item_effect_check(item);
        out.push_back({86, thrown});
        out.push_back({88, thrown});
        out.push_back({87, thrown});
        out.push_back({90, io->can_add_in_battle(item)});
        out.push_back({91, io->is_valid_item(item)});
    } else if (io && floor_object) {
        out.push_back({97, io->trap_under_player(object_id(floor_object))});
    }
    out.push_back({kBack, true});
    return out;
}

void lower_menu_t::build() {
    refill = 1;
    make_menu_at(25, place_x, place_y, -1, -1.0f, 0,
                 [this](widget::menu::menu_t& widget, store_t&) { fill_commands(widget); });
}

void lower_menu_t::fill_commands(widget::menu::menu_t& widget) {
    if (floor_item)
        widget.add_line(floor_item_text(*floor_item).c_str(), kHeaderColour);
    else if (floor_object)
        widget.add_line(name_of(object_id(floor_object)).c_str(), kHeaderColour);
    for (const auto& [id, enabled] : commands())
        widget.add_item(2, camp_text(id).c_str(), any::CAny::scalar(2, enabled ? id : -id),
                        enabled ? 0xffffffffu : 0xff808080u, 0);
}

void lower_menu_t::on_cursor(const any::CAny* value, parts_t& parts) {
    int32_t v = 0;
    if (!int_of(value, v) || v == 0 || !system)
        return;
    const int32_t id = std::abs(v);
    auto* facility = dynamic_cast<command_facilitator_t*>(facility_ptr);
    if (facility && facility->shows_balloon() && system->balloon_viewer)
        parts.push_back(system->balloon_viewer->text_part(camp_text(id)));
    screen_views_t& views = screen_views(io_ptr);
    switch (id) {
    case 83:
        if (floor_item && floor_item->is_identified() && !floor_item->is_unique())
            if (const skill_row_t row = skill_row_of(floor_item->id))
                system->add_view_part(parts, views.show_action_range(row));
        break;
    case 84:
    case 95:
        if (floor_item && floor_item->is_identified() && system->status_viewer)
            parts.push_back(system->status_viewer->make_equipment_part(*floor_item, true, 0));
        break;
    case 86:
    case 87:
    case 88:
        if (const skill_row_t row = skill_row_of(kLowerMenuThrowSkills[id == 86 ? 0 : id == 87 ? 1 : 2])) {
            const bool own = floor_item && floor_item->is_identified() && !floor_item->is_unique();
            system->add_view_part(
                parts, views.show_action_range_aimed(row, own ? skill_row_of(floor_item->id) : nullptr));
        }
        break;
    default:
        break;
    }
    if (system->balloon_viewer && !camp_text_at(id, 1).empty())
        parts.push_back(system->balloon_viewer->help_part(id));
}

int32_t lower_menu_t::carry_out(int32_t id, const inputter::state_t& state, bool& sound, bool& returned) {
    io_t* io = io_ptr;
    if (!io)
        return -1;
    action_context_t context = context_of(state);
    switch (id) {
    case 83: {
        if (!floor_item)
            return -1;
        const data::item_t& item = *floor_item;
        const int32_t kind = item.type();
        const int32_t use = item.info ? info::unitinf_t(item.info).use_kind() : 0;
        if ((kind == 6 || kind == 10 || kind == 11) && (use == 1 || use == 3 || use == 6)) {
            std::unique_ptr<item_target_plugin_t> plugin;
            if (use == 1)
                plugin = std::make_unique<appraise_menu_t::plugin_t>(system, 0, 0);
            else if (use == 3)
                plugin = std::make_unique<extra_menu_t::plugin_t>(system, 0, 0);
            else
                plugin = std::make_unique<transfer_menu_t::plugin_t>(system, 0, 0);
            plugin->attach_floor_item(item);
            open_item_list(std::move(plugin), state);
            returned = true;
            return 0;
        }
        return io->use_skill_at(item, 0, nullptr, nullptr);
    }
    case 84:
    case 95:
        return floor_item ? io->pick_up_and_equip(*floor_item, 0, 0) : -1;
    case 86:
    case 87:
    case 88:
        return floor_item ? io->use_floor_item(floor_item->id, 0, context,
                                               id == 86   ? 0
                                               : id == 87 ? 1
                                                          : 2)
                          : -1;
    case 90:
        return floor_item ? io->pick_up(*floor_item, &sound) : -1;
    case 91:
        if (!floor_item)
            return -1;
        open_item_list(
            std::make_unique<swap_menu_t::plugin_t>(system, floor_item_text(*floor_item), floor_item), state);
        returned = true;
        return 0;
    case 97:
        sound = false;
        return floor_object ? io->spring_trap(object_id(floor_object)) : -1;
    default:
        return -1;
    }
}

void lower_menu_t::on_decide(menu2::CMenu2Item*, const any::CAny& value, const inputter::state_t& state,
                             bool) {
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    int32_t v = 0;
    if (!int_of(&value, v))
        return;
    if (v == kBack) {
        menu_node_t::on_cancel(state, false);
        return;
    }
    bool sound = true, returned = false;
    const int32_t r = v > 0 ? carry_out(v, state, sound, returned) : -1;
    if (returned)
        return;
    if (r >= 0)
        battle_seams().auto_save(true, false, false);
    if (sound)
        play_sound(r != -1 ? u"se001" : u"se003");
    if (!execute(r, state))
        battle_seams().notice(camp_text_at(std::abs(v), 3), nullptr);
}

void lower_menu_t::on_switch_player(int32_t) {
    if (!menu)
        return;
    if (refill)
        repaint();
    else
        refresh();
}

} // namespace quillon::camp
