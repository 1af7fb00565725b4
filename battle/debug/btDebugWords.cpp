// The debug console's words beyond the end words: radar layers, heal and level words, gauges, items and traps
// placed again, the route word, the level-step repeats and the cancel-escape tail.
#include "battle/control/btMain.h"
#include "battle/debug/btDebug.h"

#include "app/DIApplication.h"
#include "app/SoundCache.h"
#include "app/WndProc.h"
#include "battle/act/state_commands.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/btFloorObjects.h"
#include "battle/logic/condition_advance.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/radar.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "qlib/btConfig.h"
#include "scene/driver.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>

namespace quillon::battle {

namespace {

constexpr uint32_t kEscapeKey = 0x1B;
constexpr int32_t kFruitRow = 0x6000004;
// The dungeon's reveal flag for the whole radar.
constexpr uint32_t kRevealRadar = 1u << 8;

bool debug_words_is_word(console_word role) {
    const std::string word = console_word_text(role);
    return !word.empty() && IsTypedWord(word.c_str());
}

std::string label(console_word role) {
    return console_label(console_word_text(role));
}

// The presentation's first container, joined behind what it holds.
driver::node_ptr joined(const Interface::interface_t& p) {
    return p.driver()->join();
}

// The radar drawn again, every cell first revealed when the dungeon reveals the whole radar, and every
// actor's radar mark brought up to date.
void redraw_radar(system_t& battle, bool with_reveal) {
    if (!battle.presentation)
        return;
    const Interface::interface_t& p = *battle.presentation;
    p.driver2()->push(p.callback([with_reveal] {
        if (with_reveal && (logic::reveal_flags() & kRevealRadar))
            radar_reveal_all();
        radar_refresh();
    }));
    p.driver2()->push(p.update_marker(false));
}

void show_player_life(system_t& battle, const unit::player_unit_t& player) {
    if (!battle.presentation)
        return;
    const Interface::interface_t& p = *battle.presentation;
    const double max = player.max_life(), life = std::min(player.life(), max);
    joined(p)
        ->push(act::cmd::set_pc_hp(p, life, max, false))
        ->push(act::cmd::footer_hp(p, player.id, life, max, 0));
}

void show_valet_life(system_t& battle, const unit::unit_t& valet) {
    if (!battle.presentation)
        return;
    const Interface::interface_t& p = *battle.presentation;
    const double max = valet.max_life(), life = std::min(valet.life(), max);
    joined(p)
        ->push(act::cmd::set_valet_hp(p, valet.id, life, max))
        ->push(act::cmd::footer_hp(p, valet.id, life, max, 0));
}

void show_mp(system_t& battle, const unit::player_unit_t& player) {
    if (battle.presentation)
        joined(*battle.presentation)
            ->push(act::cmd::set_pc_mp(*battle.presentation, player.mp(), player.mp_max()));
}

std::vector<unit::valet_unit_t*> valet_units(system_t& battle) {
    std::vector<unit::valet_unit_t*> valets;
    for (const auto& [id, u] : battle.units)
        if (auto* valet = dynamic_cast<unit::valet_unit_t*>(u.get()))
            valets.push_back(valet);
    return valets;
}

bool level_locked(const system_t& battle) {
    const uint8_t* row = battle.difficulty.data();
    return row && (row[192] & 0x40) != 0;
}

// The radar words: the all-layers word flips the whole flag word, the others one layer each.
bool radar_word(main_t& c, const inputter::state_t& state) {
    static constexpr console_word layers[] = {console_word::radar_map,      console_word::radar_unit,
                                              console_word::radar_portal,   console_word::radar_trap,
                                              console_word::radar_fountain, console_word::radar_item};
    system_t& battle = *c.system;
    uint32_t& flags = battle.radar_settings.flags;
    console_word matched = console_word::count;
    bool on = false;
    if (debug_words_is_word(console_word::radar_all)) {
        matched = console_word::radar_all;
        flags = flags != 0 ? 0u : 0xFFFFFFFFu;
        on = flags != 0;
    } else {
        for (size_t bit = 0; bit < std::size(layers) && matched == console_word::count; ++bit)
            if (debug_words_is_word(layers[bit])) {
                matched = layers[bit];
                flags ^= 1u << bit;
                on = (flags >> bit) & 1u;
            }
    }
    if (matched == console_word::count)
        return false;
    const std::string text = ("@" + console_word_text(matched) + (on ? " on " : " off")).substr(0, 32);
    debug_state_line(battle, text);
    c.close_input(state, false);
    sound::play(on ? u"se001" : u"se002");
    // The layers reach the presentation's radar flags first, so that the redraws show them: the markers of
    // units, portals, traps, fountains and items on the radar, the item footers on the floor and, for the
    // map layer, the whole radar revealed.
    if (battle.presentation)
        battle.presentation->driver2()->push(battle.presentation->radar_layers(flags));
    redraw_radar(battle, false);
    redraw_radar(battle, true);
    return true;
}

// The refresh word: every registered unit with passive rows binds its presenters again with its conditions
// and shows what its passives show now.
void refresh_presenters(system_t& battle) {
    act::order_list_t orders;
    for_each_registered_unit(battle, [&orders](unit::unit_t& u) {
        if (u.skills().empty())
            return false;
        std::vector<int32_t> ids;
        for (const auto& [id, condition] : u.conditions())
            ids.push_back(id);
        logic::bind_unit_presenters(orders, u, ids, ids, nullptr);
        logic::present_levelup_effects(orders, u);
        return false;
    });
    if (!orders.empty() && battle.presentation)
        act::play_orders(*battle.presentation, orders);
}

// The level-cap word: the player and every valet at the cap (the player's unless the difficulty locks
// levels).
void raise_to_cap(system_t& battle) {
    const std::shared_ptr<unit::player_unit_t> player = battle.player();
    const int32_t cap = btConfig::get_int_or(6, 99);
    const int32_t before = data::pc().level;
    if (player)
        player->set_level_to(cap);
    if (!player || data::pc().level == before)
        data::sections().pc.edit().set_level(cap, cap, 0);
    if (data::pc().level != before && battle.presentation)
        joined(*battle.presentation)->push(act::cmd::set_pc_level(*battle.presentation, data::pc().level));
    const int32_t valet_cap = std::min(99, data::max_level());
    for (unit::valet_unit_t* valet : valet_units(battle)) {
        const info::level_result_t result = valet->set_level(valet_cap);
        if (result.kind == info::level_result::unchanged)
            continue;
        data::record_valet_best(valet->valet_id);
        if (battle.presentation)
            joined(*battle.presentation)
                ->push(act::cmd::set_valet_level(*battle.presentation, valet->id, valet->level()));
    }
    for (auto& [id, record] : data::dvalet_for_change()) {
        if (record.set_level(valet_cap, 0).kind == info::level_result::unchanged)
            continue;
        data::record_unit_best(record);
        if (battle.presentation)
            joined(*battle.presentation)
                ->push(act::cmd::set_valet_level(*battle.presentation, record.unit, record.level.level));
    }
}

} // namespace

std::string console_label(const std::string& word) {
    std::string text = "@" + word;
    for (size_t i = 1; i < text.size(); ++i)
        text[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
    return text;
}

console_step_t debug_more_words(main_t& c, const inputter::state_t& state) {
    system_t& battle = *c.system;
    console_step_t step;
    if (radar_word(c, state))
        return step;

    if (debug_words_is_word(console_word::refresh)) {
        debug_state_line(battle, label(console_word::refresh));
        refresh_presenters(battle);
        sound::play(u"se001");
        return step;
    }
    if (debug_words_is_word(console_word::heal)) {
        debug_state_line(battle, label(console_word::heal));
        step.heal = true;
        return step;
    }
    if (debug_words_is_word(console_word::level_cap)) {
        debug_state_line(battle, label(console_word::level_cap));
        if (!level_locked(battle))
            raise_to_cap(battle);
        step.heal = true;
        return step;
    }

    const std::shared_ptr<unit::player_unit_t> player = battle.player();
    if (debug_words_is_word(console_word::near_death)) {
        debug_state_line(battle, label(console_word::near_death));
        if (player) {
            player->set_life(1.0, false);
            show_player_life(battle, *player);
        }
        c.close_input(state, false);
        sound::play(u"se001");
        return step;
    }
    if (debug_words_is_word(console_word::valets_near_death)) {
        debug_state_line(battle, label(console_word::valets_near_death));
        for (unit::valet_unit_t* valet : valet_units(battle)) {
            valet->set_life(1.0);
            show_valet_life(battle, *valet);
        }
        c.close_input(state, false);
        sound::play(u"se001");
        return step;
    }

    // The gauge words.
    const console_word gauges[] = {console_word::mp_empty, console_word::dp_empty, console_word::tp_empty,
                                   console_word::mp_max_up, console_word::mp_max_down};
    for (const console_word gauge : gauges) {
        if (!debug_words_is_word(gauge))
            continue;
        debug_state_line(battle, label(gauge));
        if (!player)
            return step;
        const Interface::interface_t* p = battle.presentation.get();
        switch (gauge) {
        case console_word::mp_empty:
            player->set_mp(0);
            show_mp(battle, *player);
            break;
        case console_word::dp_empty:
            if (player->stored_dp() > 0.0f)
                player->set_dp(0.0f);
            if (p)
                joined(*p)->push(act::cmd::set_dp(*p, int32_t(player->stored_dp()), false));
            break;
        case console_word::tp_empty:
            player->set_tp(0);
            if (p)
                joined(*p)->push(act::cmd::set_tp(*p, player->tp(), player->tp_limit(), player->id, false));
            break;
        default: {
            // The MP maximum moves by 2 (not below 2); the MP is stored again within the old maximum.
            const int32_t old_max = data::ivalue_at(14);
            const int32_t mp = std::min(player->stored_mp(), old_max);
            data::set_ivalue(14, gauge == console_word::mp_max_up ? old_max + 2 : std::max(old_max - 2, 2));
            player->set_mp(mp);
            show_mp(battle, *player);
            break;
        }
        }
        c.close_input(state, false);
        sound::play(u"se001");
        return step;
    }

    if (debug_words_is_word(console_word::fruit_drop)) {
        debug_state_line(battle, label(console_word::fruit_drop));
        bool dropped = false;
        if (const std::optional<info::unitinf_t> row = info::unit_row(kFruitRow); row && player) {
            data::item_t item = data::item_ref_t(row->data(), 0);
            dropped = battle.add_item(*row, player->area.low, 6, item, nullptr).object != nullptr;
        }
        if (dropped) {
            c.close_input(state, false);
            redraw_radar(battle, true);
        }
        sound::play(dropped ? u"se001" : u"se003");
        return step;
    }
    const bool items = debug_words_is_word(console_word::item_replace);
    if (items || debug_words_is_word(console_word::trap_replace)) {
        debug_state_line(battle, label(items ? console_word::item_replace : console_word::trap_replace));
        if (items)
            logic::add_initial_items(battle, true);
        else
            logic::add_script_traps(battle, true, false);
        redraw_radar(battle, true);
        c.close_input(state, false);
        sound::play(u"se001");
        return step;
    }
    if (debug_words_is_word(console_word::route)) {
        if (player) {
            debug_state_line(battle, label(console_word::route));
            c.close_input(state, false);
            sound::play(u"se001");
        }
        return step;
    }
    const bool up = debug_words_is_word(console_word::level_up);
    if (up || debug_words_is_word(console_word::level_down)) {
        battle.radar_settings.level_step = true;
        step.level_change = up ? 1 : -1;
        step.label = label(up ? console_word::level_up : console_word::level_down);
    }
    return step;
}

console_step_t debug_repeat_words(main_t& c) {
    console_step_t step;
    if (!c.system || !c.system->radar_settings.level_step)
        return step;
    const bool up = debug_words_is_word(console_word::repeat_up);
    if (up || debug_words_is_word(console_word::repeat_down)) {
        step.level_change = up ? 1 : -1;
        step.label = label(up ? console_word::repeat_up : console_word::repeat_down);
    }
    return step;
}

void debug_level_and_heal(main_t& c, const inputter::state_t& state, const console_step_t& step) {
    system_t& battle = *c.system;
    bool heal = step.heal;
    const std::shared_ptr<unit::player_unit_t> player = battle.player();
    if (step.level_change != 0 && !level_locked(battle)) {
        debug_state_line(battle, step.label);
        if (player) {
            const int32_t before = data::pc().level;
            player->set_level_to(before + step.level_change);
            if (data::pc().level != before && battle.presentation)
                joined(*battle.presentation)
                    ->push(act::cmd::set_pc_level(*battle.presentation, data::pc().level));
        }
        heal = true;
    }
    if (!heal)
        return;
    // The party heal: the largest values, the game's own "full" (each read limited by its maximum).
    if (player) {
        player->set_life(DBL_MAX, true);
        show_player_life(battle, *player);
        player->set_mp(INT_MAX);
        show_mp(battle, *player);
        player->set_tp(INT_MAX);
        player->set_dp(32767.0f);
        if (const Interface::interface_t* p = battle.presentation.get()) {
            joined(*p)->push(act::cmd::set_tp(*p, player->tp(), player->tp_limit(), player->id, false));
            joined(*p)->push(act::cmd::set_dp(*p, int32_t(player->stored_dp()), false));
        }
    }
    for (unit::valet_unit_t* valet : valet_units(battle)) {
        valet->set_life(DBL_MAX);
        show_valet_life(battle, *valet);
    }
    c.close_input(state, false);
    sound::play(u"se001");
}

bool debug_cancel_escape(main_t& c, const inputter::state_t& state) {
    if (!c.system || !c.system->cancel_escape)
        return false;
    const DIApplication* in = DIApplication::Get();
    if (!in)
        return false;
    const bool escape = (in->keys_[kEscapeKey] & 0x80) && !(in->previousKeys_[kEscapeKey] & 0x80);
    const bool secondary = (in->mouse_state_.buttons[1] & 0x80) && !(in->previousMouse_.buttons[1] & 0x80);
    const bool pad = in->IsPadButtonTrigger(2) && in->GetPadFlags() == 0;
    if (!escape && !secondary && !pad)
        return false;
    c.close_input(state, false);
    sound::play(u"se002");
    data::last_result().code = 1;
    c.suicide();
    return true;
}

} // namespace quillon::battle
