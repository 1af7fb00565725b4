// The player's start presentation (panel, conditions, entry voices, the MP step and the valet panel) and the
// turn warnings with their log line and miasma overlay.
#include "app/SoundCache.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btPresentationLink.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/StatusRecords.h"
#include "qlib/btConfig.h"
#include "scene/driver.h"

#include <algorithm>

namespace quillon::battle {

namespace {

constexpr int32_t no_threshold = 0x7FFFFFFF;

int32_t threshold_of(int32_t level) {
    return std::max(btConfig::get_int_or(uint32_t(3 * level + 54), 0), 0);
}

} // namespace

void system_t::check_turn_warnings(bool continuing) {
    warning_base = int32_t(turn.element[4]);
    if (((uint32_t((*stage_record)[0]) >> 16) & 0xFF) == 2)
        return;
    const int32_t levels = btConfig::get_int_or(53, 0);
    const uint32_t elapsed = turn.element[4] - turn.element[7];
    warning_state_t& ws = warning_state;

    // A remembered threshold not yet reached needs no walk. One that was reached walks the levels again,
    // so that a jump past several thresholds shows the highest one reached.
    if (ws.next_threshold != 0 &&
        !(uint32_t(ws.next_threshold) <= elapsed && ws.next_threshold < no_threshold))
        return;
    ws.next_threshold = no_threshold;
    ws.threshold_level = -1;
    for (int32_t n = levels - 1; n >= 0; --n) {
        const int32_t t = threshold_of(n);
        if (uint32_t(t) <= uint32_t(ws.last_warned))
            break;
        if (uint32_t(t) > elapsed) {
            ws.next_threshold = t;
            ws.threshold_level = n;
            continue;
        }
        show_turn_warning(n, continuing, elapsed, levels);
        if (!continuing)
            break;
    }
}

void system_t::show_turn_warning(int32_t level, bool continuing, uint32_t elapsed, int32_t levels) {
    warning_state_t& ws = warning_state;
    ws.next_threshold = 0;
    ws.last_warned = int32_t(elapsed);
    if (!continuing) {
        const std::u16string text = btText::expand(179 + level).text;
        const uint64_t serial = logic::action_serial();
        Interface::cockpit_t* cockpit = presentation->implement->cockpit_raw;
        presentation->driver2()->push(presentation->callback([cockpit, serial, text] {
            if (cockpit)
                cockpit->add_log(serial, wstring_t(text.c_str(), int32_t(text.size())));
        }));
    }
    presentation->driver2()->push(presentation_link->miasma(level, continuing));
    ws.last_reached = levels != 0 && level + 1 >= levels;
    ws.current_level = level;
}

void system_t::show_player_start(unit::player_unit_t& player) {
    const int32_t mp = player.mp();
    const bool step = second;
    second = false;
    const int32_t shown = step ? mp - 1 : mp;
    presentation->driver()->push(
        presentation_link->player_panel(player.id, shown, (*stage_record)[0] & 0xFFFF));

    driver::node_ptr after =
        presentation->driver()->push(presentation_link->conditions(condition_record.combined));
    after = after->push(presentation_link->speak_voices(player.id, logic::entry_voice_byte()));
    if (step) {
        after = presentation->driver2()->push(presentation->wait_time(0.25));
        after = after->push(presentation_link->mp_gauge(mp));
        after = after->push(presentation_link->mp_value(shown));
        after = after->push(presentation->callback([] { sound::play(u"sc299"); }));
    }
    show_valet_panel(after);
}

void system_t::show_valet_panel(const driver::node_ptr& after) {
    if (battle_globals().battle_mode || !player())
        return;
    const int32_t life = int32_t(data::status().get().carried);
    driver::node_ptr hp = presentation_link->set_valet_hp(life, true);
    driver::node_ptr linked =
        after ? after->push(std::move(hp)) : presentation->driver2()->push(std::move(hp));
    linked->push(presentation_link->refresh_panels());
}

} // namespace quillon::battle
