#include "camp/command_menu.h"

#include "app/CommandIds.h"
#include "app/ShellServices.h"
#include "app/WndProc.h"
#include "battle/state/btGlobals.h"
#include "camp/battle_seams.h"
#include "camp/buildup_menu.h"
#include "camp/facilities.h"
#include "camp/itemlike_menu.h"
#include "camp/lower_menu.h"
#include "camp/record_menu.h"
#include "camp/refine_menu.h"
#include "camp/shortcuts_menu.h"
#include "camp/skill_menus.h"
#include "camp/storage_menus.h"
#include "camp/system_t.h"
#include "camp/target_menus.h"
#include "camp/trade_menu.h"
#include "camp/valet_menus.h"
#include "camp/viewers.h"
#include "camp/youriki_menu.h"
#include "data/GameState.h"
#include "qlib/any.h"
#include "script/LuaScript.h"
#include "ui/widget/menu/menu.h"

#include <cstdlib>

namespace quillon::camp {

namespace {

constexpr int32_t kCommandMenuClose = 43;

void refuse() {
    play_sound(u"se003");
}

} // namespace

command_menu_t::command_menu_t(const std::shared_ptr<command_menu_t>& self, system_t* system,
                               const path_t& creator_path, command_facilitator_t& facility_ref)
    : menu_node_t(self, system, creator_path), facility(&facility_ref) {
    if (facility->shows_balloon() && system && system->balloon_viewer)
        balloon_token = system->balloon_viewer->show();
    build();
}

command_menu_t::~command_menu_t() {
    balloon_token.reset();
}

void command_menu_t::build() {
    facility->clear_floor_things();
    make_menu_at(25, 70.0f, 133.0f, -1, -1.0f, 0,
                 [this](widget::menu::menu_t& widget, store_t&) { fill_commands(widget); });
}

void command_menu_t::fill_commands(widget::menu::menu_t& widget) {
    io_t* io = io_ptr;
    if (!io)
        return;
    const bool in_battle = io->is_battle();
    const bool many = data::exist().size() > 1;
    facility->fill_commands(*io, many, [&](int32_t id, bool enabled, uint32_t colour) {
        if (id == kCommandMenuClose && in_battle) {
            if (enabled)
                add_close_button(widget);
            return;
        }
        const std::u16string label = camp_text(id);
        widget.add_item(2, label.c_str(), any::CAny::scalar(2, enabled ? id : -id),
                        enabled ? colour : 0xff808080u, 0);
    });
}

void command_menu_t::on_cursor(const any::CAny* value, parts_t& parts) {
    int32_t v = 0;
    if (!int_of(value, v) || v == 0 || !facility->shows_balloon() || !system || !system->balloon_viewer)
        return;
    // The help looks the value up as it is: a grey entry shows no help.
    parts.push_back(system->balloon_viewer->help_part(v));
}

void command_menu_t::on_decide(menu2::CMenu2Item*, const any::CAny& value, const inputter::state_t& state,
                               bool) {
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    int32_t id = 0;
    if (!int_of(&value, id) || id <= 0) {
        refuse();
        battle_seams().notice(camp_text_at(id == INT32_MIN ? 0 : std::abs(id), 3), nullptr);
        return;
    }
    switch (id) {
    case 34:
    case 35:
        open_belongings(*this, id, state);
        break;
    case 36:
        open_floor_menu(state);
        break;
    case 37:
        open_item_list(std::make_unique<skill_menu_t::plugin_t>(system), state);
        break;
    case 38:
        open_item_list(std::make_unique<devil_menu_t::plugin_t>(system), state);
        break;
    case 40:
        load_game(state);
        break;
    case 41:
        save_game(state);
        break;
    case 42:
        ask_return_title(state);
        break;
    case kCommandMenuClose:
        menu_node_t::on_cancel(state, false);
        break;
    case 44:
        open_item_list(std::make_unique<refine_menu_t::plugin_t>(system), state);
        break;
    case 45:
    case 53:
        open_item_list(std::make_unique<sell_menu_t::plugin_t>(system, id == 45 ? 0 : 2), state);
        break;
    case 46:
        open_item_list(std::make_unique<buy_menu_t::plugin_t>(system), state);
        break;
    case 47:
        open_item_list(std::make_unique<entrust_menu_t::plugin_t>(system), state);
        break;
    case 48:
        open_item_list(std::make_unique<withdraw_menu_t::plugin_t>(system), state);
        break;
    case 49:
        open_item_list(std::make_unique<delivery_menu_t::plugin_t>(system), state);
        break;
    case 50:
        open_item_list(std::make_unique<shortcuts_menu_t::plugin_t>(system, 0), state);
        break;
    case 54:
        open_item_list(std::make_unique<buildup_menu_t::plugin_t>(system), state);
        break;
    case 56:
        open_item_list(std::make_unique<youkon_menu_t::plugin_t>(system), state);
        break;
    case 60:
        open_item_list(std::make_unique<repos_menu_t::plugin_t>(system), state);
        break;
    case 61:
        open_item_list(std::make_unique<youriki_menu_t::plugin_t>(system), state);
        break;
    case 92:
        open_item_list(std::make_unique<appraise_menu_t::plugin_t>(system, 0x06200008, 0), state);
        break;
    case 93:
        open_item_list(std::make_unique<summon2_menu_t::plugin_t>(system, summon_skill_id,
                                                                  skill_row_of(summon_skill_id)),
                       state);
        break;
    case 94:
        open_item_list(std::make_unique<transfer_menu_t::plugin_t>(system, 0x0620001F, 0), state);
        break;
    case 75: {
        const store_t placement = cursor_state();
        std::shared_ptr<record_menu_t> record = pre_shared::make_pre_shared<record_menu_t>(system, path);
        if (record && record->adopted && record->owner) {
            saved_cursor = placement;
            clear_trigger(state);
            play_sound(u"se001");
        }
        break;
    }
    default:
        // Screens of other commands are not part of this camp yet.
        refuse();
        break;
    }
}

void command_menu_t::open_floor_menu(const inputter::state_t& state) {
    const std::optional<floor_objects_t> floor = facility->floor_things();
    if (!floor) {
        refuse();
        return;
    }
    const store_t placement = cursor_state();
    std::shared_ptr<lower_menu_t> menu = pre_shared::make_pre_shared<lower_menu_t>(system, path, *floor);
    if (menu && menu->adopted) {
        saved_cursor = placement;
        clear_trigger(state);
        play_sound(u"se001");
        return;
    }
    refuse();
}

void command_menu_t::load_game(const inputter::state_t& state) {
    auto* camp = dynamic_cast<camp_t*>(facility);
    if (camp && camp->report_result) {
        camp->leave_mode = 2;
        play_sound(u"se001");
        clear_trigger(state);
        close_all();
        return;
    }
    const auto& open = GetSystemMenuServices().openLoadMenu;
    if (open && open()) {
        clear_trigger(state);
        play_sound(u"se001");
    } else {
        refuse();
    }
}

void command_menu_t::save_game(const inputter::state_t& state) {
    battle_seams().auto_save(true, false, true);
    auto* camp = dynamic_cast<camp_t*>(facility);
    if (camp && camp->report_result) {
        camp->leave_mode = 1;
        play_sound(u"se001");
        clear_trigger(state);
        close_all();
        return;
    }
    const SystemMenuServices& menus = GetSystemMenuServices();
    if (menus.openSaveMenu && menus.openSaveMenu()) {
        clear_trigger(state);
        play_sound(u"se001");
        return;
    }
    // The system menu's save screen did not open although no save or load screen is open: this program has
    // none. The image the automatic save step just refreshed goes to the first slot, as the window's quick
    // save does (asking first when a save is there), rather than the command doing nothing.
    const bool screen_open = menus.saveLoadFree && !menus.saveLoadFree();
    if (!screen_open && menus.runSaveLoadCommand) {
        clear_trigger(state);
        play_sound(u"se001");
        menus.runSaveLoadCommand(CMD_SAVE_SLOT_FIRST, -1, -1);
        return;
    }
    refuse();
}

void command_menu_t::ask_return_title(const inputter::state_t& state) {
    std::weak_ptr<node_t> weak = weak_from_this();
    std::shared_ptr<void> box = battle_seams().query(camp_text(31), camp_text(32), [weak](bool yes) {
        std::shared_ptr<node_t> node = weak.lock();
        if (auto* menu = dynamic_cast<command_menu_t*>(node.get()))
            menu->on_return_title_answer(yes);
    });
    if (box) {
        clear_trigger(state);
        play_sound(u"se001");
    } else {
        refuse();
    }
}

void command_menu_t::on_return_title_answer(bool yes) {
    if (!yes)
        return;
    battle_seams().write_interruption_save();
    battle::battle_globals().save_pending = false;
    std::shared_ptr<node_t> self = shared_from_this();
    battle_seams().notice(camp_text(33), [self] {
        if (auto* menu = dynamic_cast<command_menu_t*>(self.get()))
            menu->return_title();
    });
}

void command_menu_t::return_title() {
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    close_all();
    if (Script::Get() && Script::CallFunction("return_title"))
        return;
    PostMessageW(GetMainWindow(), WM_COMMAND, CMD_RESTART, 0);
}

void open_command_menu(system_t& system) {
    auto* facility = dynamic_cast<command_facilitator_t*>(system.facility_ptr);
    if (!facility)
        return;
    pre_shared::make_pre_shared<command_menu_t>(&system, node_t::path_t{}, *facility);
}

} // namespace quillon::camp
