// The floor objects the player stepped on: an item goes into the items list, a trap may be avoided or goes
// off, an exit asks whether to leave the floor (yes gives the battle its result and the controller goes).
#include "app/SoundCache.h"
#include "battle/act/action_t.h"
#include "battle/act/unit_presentation.h"
#include "battle/control/btMain.h"
#include "battle/control/btRuns.h"
#include "battle/state/btText.h"
#include "battle/interface/hud/msgbox_t.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/logic_helpers.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "qlib/LocalText.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"
#include "scene/boost.h"
#include "scene/core.h"

namespace quillon::battle {

namespace {

constexpr uint8_t flag_disarm = 0x01;
constexpr uint8_t flag_remove = 0x02;
constexpr uint8_t flag_pause = 0x04;

// An item row with this flag changes what the game state shows.
constexpr uint8_t touches_state = 0x40;

} // namespace

lower_row_t::lower_row_t(const unit::lower_t& object) {
    if (!object.row)
        return;
    const info::unitinf_t row(object.row);
    kind = row.type();
    // The floor-object words: its type, the skill it runs and the one-shot effect shown; the flag byte.
    type = row.i32(20);
    effect = row.i32(36);
    one_shot = row.i32(40);
    flags = row.flags71();
}

namespace {

// Takes a floor item into the items list when it is not worn and the list has room; its index, else -1.
int32_t take_item(system_t& battle, unit::litem_t& item) {
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).edit();
    const bool worn = (item.item.flags & data::item_flag::unique) && item.item.owner() != 0;
    if (worn || items.can_add(item.item) != data::item_result::ok)
        return -1;
    const int32_t index = int32_t(items.add(item.item));
    identify_picked_up(battle, {index});
    if (item.item.info && (info::unitinf_t(item.item.info).item_flags() & touches_state))
        data::touch();
    return index;
}

} // namespace

void identify_picked_up(system_t& battle, const std::vector<int32_t>& indices) {
    const std::shared_ptr<unit::player_unit_t> player = battle.player();
    if (!player || !player->has_passive(144))
        return;
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).edit();
    for (const int32_t index : indices) {
        if (index < 0 || size_t(index) >= items.size())
            continue;
        data::item_t& entry = items.items[size_t(index)];
        if (entry.id == 0 || entry.is_identified())
            continue;
        logic::mark_item_known(entry.id);
        data::remember_identified(entry.id);
        entry.set_identified(true);
    }
}

pick_up_result_t pick_up_at_unit_cell(system_t& battle, unit::unit_t& unit) {
    pick_up_result_t out;
    const stratum::grid_rect cell{unit.area.low, {unit.area.low.x + 1, unit.area.low.y + 1}};
    battle.lowers.refresh_index();
    std::vector<std::shared_ptr<unit::litem_t>> items;
    for (const auto& object : battle.lowers.collect_in_rect(cell)) {
        if (auto item = std::dynamic_pointer_cast<unit::litem_t>(object))
            items.push_back(std::move(item));
        else if (object && !(lower_row_t(*object).flags & 0x08))
            out.blocked = true;
    }
    const stratum::grid_no index = stratum::cell_index(unit.area.low);
    if (out.blocked || items.empty() || index == battle.control.last_cell)
        return out;
    battle.control.last_cell = index;
    if (core::is_boost_input_held()) {
        out.left = std::move(items);
        return out;
    }
    for (auto& item : items) {
        if (take_item(battle, *item) < 0) {
            out.left.push_back(std::move(item));
            continue;
        }
        battle.lowers.erase_object(item->id);
        out.picked.push_back(std::move(item));
    }
    return out;
}

lower_outcome_t pick_up_item(main_t& controller, unit::litem_t& item, unit::player_unit_t& player,
                             log_context_t& log) {
    (void)player;
    lower_outcome_t outcome;
    outcome.item_index = take_item(*controller.system, item);
    if (outcome.item_index < 0)
        return outcome;
    system_t& battle = *controller.system;
    Interface::interface_t& iface = *battle.presentation;
    driver::node_ptr node = iface.driver()->push(iface.erase_actor(item.id));
    battle.lowers.erase_object(item.id);
    node = node->push(iface.se(u"sb050", 1.0f));
    log.lines.lines.clear();
    const unit::litem_t& shown = item;
    log.lines.add(
        9, [&shown](btText::message_t& m) { unit::lower_name_text(m, shown); }, true);
    outcome.node = node;
    return outcome;
}

void passive_weighted_sum(double& sum, const unit::unit_t& unit) {
    for (const auto& [passive, count] : unit.collect_passives(13))
        sum += double(float(double(count)) * passive.view().add_value());
}

namespace {

// A kind-70 passive keeps a trap from going off by using up one carried item of the passive's item id that
// is not worn and locked; the item's id, or 0 when none was used up.
int32_t use_up_guard_item(unit::player_unit_t& player) {
    for (const auto& [passive, count] : player.collect_passives(70)) {
        (void)count;
        const info::passiveinf_t row = passive.view();
        if (row.i32(20) != 0)
            continue;
        data::item_list_t& items = data::item_section(data::item_list_id_t::items).edit();
        for (data::item_t& item : items.items) {
            if (item.id != row.target() || item.is_locked())
                continue;
            const int32_t id = item.id;
            if (!items.erase(&item, false))
                player.invalidate_caches();
            return id;
        }
    }
    return 0;
}

// Plays the skill row of `effect` as an action of the player at once; the node after which it has played.
driver::node_ptr play_player_effect(system_t& battle, Interface::interface_t& iface,
                                    unit::player_unit_t& player, int32_t effect) {
    const std::optional<info::skillinf_t> row = info::skill_row(effect);
    if (!row)
        return nullptr;
    act::user_t user;
    logic::fill_user(user, player);
    const uint8_t run_flags = 0;
    act::order_list_t orders{
        std::make_shared<act::action_t>(user, &battle, false, nullptr, run_flags, row->data(), 0)};
    act::play_orders(iface, orders);
    return iface.driver()->join();
}

} // namespace

int32_t run_trap_skill(main_t& controller, unit::ltrap_t& trap, unit::player_unit_t& player,
                       log_context_t& log, bool fire) {
    const std::optional<info::skillinf_t> row = info::skill_row(trap.row_id());
    if (!row || row->id() != trap.row_id())
        return 0;
    act::order_list_t orders;
    const int32_t result = run_floor_skill_of(trap, player, row->data(), fire, orders);
    if (!orders.empty()) {
        log.lines.append_orders(orders, log.serial);
        if (controller.iface)
            act::play_orders(*controller.iface, orders);
    }
    return result;
}

lower_outcome_t handle_trap(main_t& controller, unit::ltrap_t& trap, unit::player_unit_t& player,
                            log_context_t& log, bool not_stepped) {
    lower_outcome_t outcome;
    const lower_row_t row(trap);
    if (row.type == 5 || row.type == 7)
        return outcome;
    system_t& battle = *controller.system;
    Interface::interface_t& iface = *battle.presentation;
    if (battle.control.trap_suppression != 0 && row.kind != 3) {
        outcome.node = iface.driver()->push(iface.se(u"se001", 1.0f));
        const int32_t race = trap.row_id();
        log.lines.add(242, [race](btText::message_t& m) { m.put_unit(race); });
        outcome.silent = true;
        return outcome;
    }

    bool fire = true;
    int32_t speech = 0;
    double pause = 0.0;
    int32_t effect = row.effect, one_shot = row.one_shot;
    if (row.kind == 4 && not_stepped) {
        log.lines.drop_last_object();
        log.lines.add(
            123, [&trap](btText::message_t& m) { unit::lower_name_text(m, trap); }, true);
        fire = false;
        effect = one_shot = 0;
    } else if (row.kind == 4) {
        const bool roll = Xorshift::bernoulli(battle.seeds, btConfig::get_double_or(30, 0.0));
        double s = 0.0;
        passive_weighted_sum(s, player);
        for_each_registered_unit(battle, [&s](unit::unit_t& u) {
            passive_weighted_sum(s, u);
            return false;
        });
        bool goes_off = false;
        if (s > 0.0)
            goes_off = !roll || Xorshift::bernoulli(battle.seeds, s);
        else if (s < 0.0)
            goes_off = !roll && !Xorshift::bernoulli(battle.seeds, -s);
        else
            goes_off = !roll;
        if (!goes_off) {
            fire = false;
            effect = one_shot = 0;
            speech = 13;
            log.lines.add(115, nullptr);
        } else if (const int32_t used = use_up_guard_item(player); used != 0) {
            fire = false;
            effect = one_shot = 0;
            speech = 14;
            log.lines.add(114, [used](btText::message_t& m) { btText::coloured_text_id_name(m, used); });
        }
    }
    if (row.type >= 2 && row.type <= 4 && (row.flags & flag_pause)) {
        pause = 0.8;
        speech = 13;
    }

    driver::node_ptr node;
    if (effect != 0)
        node = play_player_effect(battle, iface, player, effect);
    if (speech != 0)
        node = iface.driver()->push(iface.speak_voices({act::voice_of(player.row_id(), speech)}));
    if (one_shot != 0) {
        node = iface.driver()->push(iface.play_singly(one_shot, player.area, player.id, player.area));
        node = node->push(iface.wait_time(pause));
        node = node->push(iface.callback([] {}));
    }
    if (!(row.flags & flag_remove) && (row.flags & flag_disarm) && fire) {
        node = iface.driver()->push(iface.ignite(trap.id, true, false));
    } else if ((row.flags & flag_remove) && fire) {
        node = iface.driver()->push(iface.erase_actor(trap.id));
        battle.lowers.erase_object(trap.id);
        battle.lowers.bump_revision();
    }
    if (row.type == 1 || row.type == 4) {
        if (run_trap_skill(controller, trap, player, log, fire) < 0)
            outcome.stop = true;
    }
    if (row.type == 2 || row.type == 3 || row.type == 4) {
        if (!fire) {
            node = iface.driver()->push(iface.wait_time(0.0));
            node = node->push(iface.callback([] {}));
        } else {
            if (row.type != 2) {
                iface.driver()->push(iface.se(u"sc183", 1.0f));
                // The player's leaving pose for half a second before the question.
                node = iface.driver()->push(iface.play_motion(player.id, 11, 0.5, nullptr));
            }
            outcome.box = ask_exit(controller, trap, player, log);
        }
    }
    outcome.node = node;
    return outcome;
}

void leave_floor(const std::weak_ptr<main_t>& weak, int32_t code, bool animate,
                 const driver::node_ptr& after) {
    std::shared_ptr<main_t> controller = weak.lock();
    if (animate && controller && controller->iface && controller->system) {
        system_t& battle = *controller->system;
        if (const std::shared_ptr<unit::player_unit_t> player = battle.player()) {
            const Interface::interface_t& iface = *controller->iface;
            // The player keeps the leaving pose while the battle holds the callback's node, which is until
            // the battle is gone.
            driver::node_ptr hold = iface.callback([] {});
            driver::node_ptr motion = iface.motion(player->id, 11, hold, false, nullptr);
            if (after)
                after->push(motion);
            else
                iface.driver()->push(motion);
            motion->push(hold);
            battle.owned_queue.push_back(hold);
        }
    }
    if (data::last_result().code == -1)
        data::last_result() = data::last_result_t{4, code, 0, false};
    if (controller)
        controller->suicide();
}

void stay_on_floor(main_t& controller, driver::has_push_t& container,
                   const std::weak_ptr<const void>& watched) {
    system_t& battle = *controller.system;
    const std::shared_ptr<unit::player_unit_t> player = battle.player();
    if (!controller.iface || !player)
        return;
    const Interface::interface_t& iface = *controller.iface;
    // The player's pose lasts while the token does: until the question has closed.
    auto token = std::make_shared<int32_t>(0);
    driver::node_ptr node = container.push(iface.motion(player->id, 11, token, false, nullptr));
    node = node->push(watched.expired() ? iface.wait_time(0.0) : iface.wait_watch(watched));
    node->push(iface.callback(std::shared_ptr<void>(std::move(token))));
}

std::weak_ptr<Interface::query_msgbox_t> ask_yes_no(main_t& controller, const wstring_t& question,
                                                    const wstring_t& caption, floor_event_t yes,
                                                    floor_refusal_t no) {
    std::weak_ptr<main_t> weak = controller.weak_from_this();
    auto box_slot = std::make_shared<std::weak_ptr<const void>>();
    std::function<void(bool)> accept = event_answer(weak, std::move(yes));
    auto answer = [weak, box_slot, accept = std::move(accept), no = std::move(no)](bool answered_yes) {
        if (answered_yes) {
            accept(true);
            return;
        }
        std::shared_ptr<main_t> self = weak.lock();
        if (no && self && self->iface)
            if (std::shared_ptr<driver::container_t> container = self->iface->driver())
                no(*container, *box_slot);
    };
    std::weak_ptr<Interface::query_msgbox_t> box =
        Interface::query_msgbox_t::create(controller.system, question, caption, std::move(answer), false);
    if (std::shared_ptr<Interface::query_msgbox_t> held = box.lock()) {
        *box_slot = held;
        sound::play(u"se001");
        controller.system->state->hold_boost(held);
    }
    return box;
}

std::weak_ptr<Interface::query_msgbox_t> ask_exit(main_t& controller, unit::ltrap_t& exit,
                                                  unit::player_unit_t& player, log_context_t& log) {
    (void)player;
    const lower_row_t row(exit);
    data::set_ivalue(22, row.type == 4 ? 1 : 0);
    const int32_t code = exit.no;
    int32_t question = 21, second = 22, logged = 134;
    if (code == int32_t(0x80000003u) || code == int32_t(0x80000007u))
        question = 23, second = 24, logged = 135;
    else if (code == int32_t(0x80000008u))
        question = 25, second = 26, logged = 166;
    std::weak_ptr<main_t> weak = controller.weak_from_this();
    const floor_event_t leave = [weak, code](const driver::node_ptr& after) {
        leave_floor(weak, code, true, after);
    };
    std::weak_ptr<Interface::query_msgbox_t> box;
    if (row.type == 2) {
        const basic_string_t<char16_t> text(btText::expand(question).text.c_str());
        basic_string_t<char16_t> accept(btText::expand(second).text.c_str());
        if (accept.empty())
            accept = basic_string_t<char16_t>(btText::expand(1).text.c_str());
        box = Interface::query_msgbox_t::create(controller.system, text, accept, event_answer(weak, leave),
                                                false);
        if (!box.expired()) {
            log.lines.add(logged, nullptr);
            controller.system->state->hold_boost(box.lock());
            sound::play(u"se001");
        }
    } else {
        const std::u16string name = btText::name(exit.row_id()).c_str();
        const std::u16string text =
            INTERNATIONAL::format_local(btText::entry_t::wide(btText::text(2, 29)).c_str(), {name});
        const basic_string_t<char16_t> caption(btText::expand(30).text.c_str());
        box = ask_yes_no(controller, basic_string_t<char16_t>(text.c_str()), caption, leave,
                         [weak](driver::has_push_t& container, const std::weak_ptr<const void>& watched) {
                             if (std::shared_ptr<main_t> self = weak.lock())
                                 stay_on_floor(*self, container, watched);
                         });
    }
    if (box.expired()) {
        // A question that cannot be asked counts as yes.
        leave_floor(weak, code, false, nullptr);
        return box;
    }
    controller.awaited.push_back(box);
    return box;
}

} // namespace quillon::battle
