// The battle's debug console: words typed while the Application key is held end the battle with a chosen
// result, jump to another floor, write the state dump or switch saving, and then the further words of
// btDebugWords. Every word writes the state line first; a refused word plays "se003" and changes nothing.
#include "battle/control/btMain.h"
#include "battle/debug/btDebug.h"

#include "app/DIApplication.h"
#include "app/SoundCache.h"
#include "app/WndProc.h"
#include "battle/act/context_t.h"
#include "battle/logic/btFloorQueries.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
#include "battle/logic/unit_division.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "qlib/log.h"

#include <cctype>
#include <cstring>
#include <string>

namespace quillon::battle {

namespace {

constexpr uint32_t kApplicationKey = 0x5D;
constexpr int32_t kAdvanced = int32_t(0x80000001u);
constexpr int32_t kSkipped = int32_t(0x80000002u);

bool application_key_held() {
    const DIApplication* in = DIApplication::Get();
    return in && (in->keys_[kApplicationKey] & 0x80);
}

std::string label_of(const std::string& word) {
    return console_label(word);
}

// The number typed before the floor letter at the end of the buffer (0: no such ending).
int64_t typed_floor_number() {
    const char* typed = g_wnd.typed;
    const size_t length = strnlen(typed, sizeof g_wnd.typed);
    if (length < 2 || std::tolower(static_cast<unsigned char>(typed[length - 1])) != console_floor_letter)
        return 0;
    size_t first = length - 1;
    while (first > 0 && std::isdigit(static_cast<unsigned char>(typed[first - 1])))
        --first;
    if (first == length - 1)
        return 0;
    int64_t n = 0;
    for (size_t i = first; i < length - 1 && n < 1000000; ++i)
        n = n * 10 + (typed[i] - '0');
    return n;
}

// The first floor row of the jump: base × 1000 + n, refused outside the base's block of 1000.
std::optional<info::floorinf_t> jump_target(system_t& battle, int64_t n) {
    const uint32_t floor_word = battle.stage_record ? uint32_t((*battle.stage_record)[0]) : 0;
    const uint32_t type_word = floor_word >> 16;
    if ((type_word & 0x8000) || (type_word & 0xFF) != 0)
        return std::nullopt;
    const std::optional<info::floorinf_t> row = battle.floor_row();
    const int32_t stage = row ? row->stage_id() : 0;
    const int32_t kind = (stage >> 20) & 0xF, index = stage & 0xFFFF;
    int64_t base = -1;
    if (kind == 0)
        base = 0;
    else if (kind == 1)
        base = index + 10;
    else if (kind == 3)
        base = index + 15;
    if (base < 0 || data::last_result().value == kSkipped)
        return std::nullopt;
    const int64_t after = base * 1000 + n - 1;
    for (info::floorinf_t candidate : info::floor_table())
        if (candidate.id() > after)
            return candidate.id() / 1000 == base ? std::optional(candidate) : std::nullopt;
    return std::nullopt;
}

bool debug_console_is_word(console_word role) {
    const std::string word = console_word_text(role);
    return !word.empty() && IsTypedWord(word.c_str());
}

} // namespace

bool main_t::debug_console(const inputter::state_t& state) {
    if (!input_open || !state.accepts_input || data::last_result().code != -1 || !system)
        return false;
    if (!application_key_held()) {
        debug_level_and_heal(*this, state, debug_repeat_words(*this));
        return debug_cancel_escape(*this, state);
    }
    data::last_result_t& result = data::last_result();

    // The floor jump: digits and the floor letter.
    if (const int64_t n = typed_floor_number(); n != 0) {
        std::memset(g_wnd.typed, 0, sizeof g_wnd.typed);
        const std::optional<info::floorinf_t> target = jump_target(*system, n);
        if (!target) {
            sound::play(u"se003");
            return false;
        }
        log_print("@%lld%c", static_cast<long long>(n), char(std::toupper(console_floor_letter)));
        debug_state_line(*system, "before");
        std::u16string after = u"after \t";
        const uint32_t target_word = uint32_t(target->floor_number()) | uint32_t(target->floor_kind()) << 16 |
                                     uint32_t(target->floor_flags()) << 24;
        debug_floor_text(after, target->id(), target->floor_level(), target_word);
        log_print_w(u"%s", after.c_str());
        result = data::last_result_t{4, kAdvanced, 0, false};
        data::set_ivalue(33, target->id());
        close_input(state, false);
        sound::play(u"se001");
        suicide();
        return true;
    }

    if (debug_console_is_word(console_word::dump)) {
        debug_full_dump(*system, label_of(console_word_text(console_word::dump)));
        sound::play(u"se001");
        return false;
    }

    // The end words.
    const struct {
        console_word role;
        int32_t kind;
        int32_t value;
    } ends[] = {{console_word::defeat, 3, 0},
                {console_word::escape, 1, 0},
                {console_word::exit, 2, 0},
                {console_word::advance, 4, kAdvanced}};
    for (const auto& end : ends) {
        if (!debug_console_is_word(end.role))
            continue;
        close_input(state, false);
        sound::play(u"se001");
        data::last_result_t ended{end.kind, end.kind == 4 ? end.value : 0, 0, false};
        if (end.kind == 3) {
            // A boss still standing is remembered with the defeat.
            for (const auto& [id, unit] : system->units)
                if (unit && (unit->type & 0x0200) && unit->life() >= 1.0) {
                    ended.flags = 1;
                    ended.boss_alive = true;
                    break;
                }
        }
        result = ended;
        debug_state_line(*system, label_of(console_word_text(end.role)));
        if (end.kind == 3)
            result.value = kAdvanced;
        suicide();
        return true;
    }

    if (debug_console_is_word(console_word::victory)) {
        const std::string label = label_of(console_word_text(console_word::victory));
        const destination_t exit = logic::find_exit_default(*system);
        if (exit.kind != -1)
            result = data::last_result_t{exit.kind, exit.code, exit.flag, false};
        if (result.code != -1) {
            debug_state_line(*system, label);
            close_input(state, false);
            sound::play(u"se001");
            suicide();
            return true;
        }
        act::order_list_t orders;
        logic::massacre_enemies(orders, *system);
        if (!orders.empty()) {
            debug_state_line(*system, label + " massacre");
            if (iface)
                act::play_orders(*iface, orders);
            sound::play(u"se001");
            return false;
        }
        sound::play(u"se003");
    }

    if (debug_console_is_word(console_word::save)) {
        if (system->save_disabled) {
            // The scripts locked saving for this battle.
            sound::play(u"se003");
        } else {
            bool& on = battle_globals().console_save_enabled;
            on = !on;
            debug_state_line(*system,
                             label_of(console_word_text(console_word::save)) + (on ? " on " : " off"));
            sound::play(on ? u"se001" : u"se002");
        }
    }

    debug_level_and_heal(*this, state, debug_more_words(*this, state));
    return debug_cancel_escape(*this, state);
}

} // namespace quillon::battle
