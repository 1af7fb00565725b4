#include "app/Settings.h"
#include "app/SoundCache.h"
#include "battle/act/action_builder.h"
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/fate_text.h"
#include "battle/act/state_commands.h"
#include "battle/act/unit_orders.h"
#include "battle/act/unit_presentation.h"
#include "battle/interface/interface_t.h"
#include "battle/state/btRowFields.h"
#include "data/BattleTextSource.h"
#include "qlib/btConfig.h"

#include <algorithm>

namespace quillon::battle::act {

namespace {

constexpr int32_t kActionResultsDeadMotion = 7;
constexpr int32_t kDefeated = 1;
constexpr int32_t kDefeatedQuietly = INT32_MIN; // 0x80000000: no log line, no death motion
constexpr int32_t kRowWithSound = 1011;

// "<unit> was defeated" of a unit of the player's side, the name in the side's colour.
basic_string_t<char16_t> party_text(int32_t row_id) {
    std::u16string text = data::battle_texts().expand(0x69, 0);
    data::battle_texts().put_unit_coloured(text, row_id, u"[80ffff]");
    return basic_string_t<char16_t>(text.c_str());
}

// The log node of an entry: pushing a line moves it on, so lines of one kind follow one another.
void action_results_push_log(build_t& b, driver::node_ptr& node, const basic_string_t<char16_t>& text) {
    node = node->push(cmd::log(b.iface, b.action.action_serial, text));
}

void results(build_t& b) {
    action_t& a = b.action;
    const timing_t& t = b.timing;
    driver::node_ptr n1 = b.lanes.side.node_at(t.t6);
    driver::node_ptr n2 = b.lanes.side.node_at(t.t8);
    driver::node_ptr n3 = b.lanes.main.node_at(std::max(t.t8, std::max(t.t3, t.t6)));
    bool died = false;
    for (const result_entry_t& e : a.results) {
        if (!(e.group & 1u))
            continue;
        auto token = std::make_shared<int32_t>(0);
        action_results_push_log(b, e.chained ? n2 : n1, party_text(e.row_id));
        n3 = n3->push(cmd::motion(b.iface, e.id, kActionResultsDeadMotion, token, nullptr, false));
        n3 = n3->push(cmd::make_actor_callback(b.iface, e.id, token));
    }
    for (const result_entry_t& e : a.results) {
        if (e.group & 1u)
            continue;
        if (e.fate == kDefeated && (e.group & 0xFF00u) != 0)
            died = true;
        auto token = std::make_shared<int32_t>(0);
        driver::node_ptr cur = n1;
        bool hidden = false;
        if (e.capture != 0) {
            cur = b.lanes.main.node_at(t.t6);
        } else if (e.fate == kDefeatedQuietly) {
            hidden = true;
        } else {
            if (!(row_byte(e.row, 0x45) & 0x40)) {
                const basic_string_t<char16_t> text =
                    (e.group & 0xFFu) != 0
                        ? party_text(e.row_id)
                        : basic_string_t<char16_t>(fate_text(e, a).c_str());
                action_results_push_log(b, e.chained ? n2 : n1, text);
            }
            if (e.row_id == kRowWithSound) {
                const btConfig::entry_t* entry = btConfig::at(0xA1);
                const float volume = entry ? entry->as_float(1.0f) : 1.0f;
                std::string name;
                for (char16_t c : data::battle_texts().text(0, 0x13A).value_or(std::u16string()))
                    name += char(c);
                cur->push(cmd::se_named(b.iface, basic_string_t<char>(name.c_str()), volume));
                if (e.unit)
                    cur->push(cmd::wait_time(b.iface, 0.1))
                        ->push(cmd::play_singly(b.iface, 45, e.unit->area, e.id, e.unit->area));
            }
        }
        death_t d;
        d.unit = e.id;
        d.row_id = e.row_id;
        d.area = e.area;
        d.no_event = (e.group & 0xFFu) != 0;
        d.result = (e.group & 0x400u) != 0;
        d.no_anim = hidden;
        d.token = std::move(token);
        d.outcome = e.capture;
        d.bits.wait_motion = (row_byte(e.row, 0x46) & 0x04) != 0 && e.capture == 0;
        d.bits.no_extra = (row_byte(e.row, 0x45) & 0x20) != 0;
        present_death(b.iface, *cur, d);
    }
    // The victory voice.
    if (died && b.party() && (b.row_byte(0x46) & 0x20) != 0 && !a.user.has_mark) {
        const sound::voice_t voice = voice_of(a.user.row_id, 2);
        b.lanes.side.node_at(t.t8)->push(cmd::speak_voices(b.iface, {voice}));
    }
}

} // namespace

void build_results(build_t& b) {
    action_t& a = b.action;
    const timing_t& t = b.timing;
    // 22. Results.
    if (!a.results.empty())
        results(b);
    // 23. A pending hand-over.
    if (b.context.pending_token)
        b.context.flush_hand_over(b.lanes.side.node_at(t.t8));
    // 24. Fast-forward stays off while the action plays.
    if (!g_settings.btlSkipEnable && !b.skill_bit(0x4d, 0x10)) {
        auto hold = std::make_shared<int32_t>(0);
        b.lanes.side.start->push(cmd::hold_boost(b.iface, hold));
        b.lanes.side.node_at(std::max(t.t2, t.t8) + 0.2)->push(cmd::callback(b.iface, std::move(hold)));
    }
    // 25. Every involved actor stays busy until anchor 7 (group A).
    std::shared_ptr<driver::stopper_t> group_a = driver::make_stopper();
    b.context.group_a = group_a;
    group_a->blockers.push_back(b.lanes.main.start->push(cmd::unit_wait(b.iface, a.user.id, b.token)));
    for (const subject_t& s : a.subjects)
        group_a->blockers.push_back(b.lanes.main.start->push(cmd::unit_wait(b.iface, s.id, b.token)));
    const driver::node_ptr released =
        b.lanes.main.node_at(t.t8)->push(cmd::callback(b.iface, std::move(b.token)));
    group_a->blockers.push_back(released);
    // 26. The next action may start early (group B).
    if ((a.user.group & 0xFFu) != 0 && !b.motion_name.empty()) {
        std::shared_ptr<driver::stopper_t> group_b = driver::make_stopper();
        b.context.group_b = group_b;
        const double at = a.warp ? t.t7 + 0.005 : std::max(t.t8, t.t7 + 0.4);
        group_b->blockers.push_back(b.lanes.main.node_at(at)->push(cmd::callback(b.iface, nullptr)));
    }
    // 27. Actors of radar kind 13 may ping again once a party unit was struck.
    if (b.skill_bit(0x52, 0x08) && std::any_of(a.struck_subjects.begin(), a.struck_subjects.end(),
                                               [](const subject_t* s) { return (s->group & 1u) != 0; }))
        released->push(cmd::reset_radar_pings(b.iface, 13));
    // 28. Struck targets stay busy until the end of the hit window.
    if (!a.struck_subjects.empty() && t.t2 > t.t8) {
        auto hit = std::make_shared<int32_t>(0);
        for (const subject_t* s : a.struck_subjects)
            group_a->blockers.push_back(b.lanes.main.start->push(cmd::unit_wait(b.iface, s->id, hit)));
        group_a->blockers.push_back(b.lanes.main.node_at(t.t2)->push(cmd::callback(b.iface, std::move(hit))));
    }
    // 29. The extra wait in the acting unit's chain.
    if (a.extra_wait > 0.0) {
        auto extra = std::make_shared<int32_t>(0);
        b.lanes.main.start->push(cmd::wait_odd(b.iface, extra));
        b.lanes.side.node_at(t.t8 + a.extra_wait)->push(cmd::callback(b.iface, std::move(extra)));
    }
    // 30. The main container keeps a running node while a warp hands over.
    if (a.warp) {
        auto watched = std::make_shared<int32_t>(0);
        cmd::push_main(b.iface, cmd::wait_watch(b.iface, watched));
        b.lanes.side.node_at(std::max(t.t2 + 0.1, t.t8 - 0.5))
            ->push(cmd::callback(b.iface, std::move(watched)));
    }
}

} // namespace quillon::battle::act
