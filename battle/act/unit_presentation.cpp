#include "battle/act/unit_presentation.h"

#include "app/SoundCache.h"
#include "battle/act/action_t.h"
#include "battle/act/commands.h"
#include "battle/act/state_commands.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/gauge_change.h"
#include "battle/interface/interface_t.h"
#include "data/target_t.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle::act {

namespace {

// How long the change takes before anchor 4, by the skill's timing bits.
double change_time(const action_t& action, const timing_t& timing) {
    const uint8_t bits = action.skill_row[0x53];
    const double span = anchor_time(timing, 4) - anchor_time(timing, 1);
    if (bits & 0x20)
        return span;
    if (bits & 0x40)
        return span * 0.5;
    if (bits & 0x80)
        return span * 0.25;
    return 0.0;
}

bool present_own(Interface::interface_t& iface, driver::node_ptr& node, action_t& action, unit_t& unit) {
    if (!unit.hp_change && !(unit.extra_amount > 0.0))
        return false;
    const pre_unit_t& shown = action.mark_at_user ? static_cast<const pre_unit_t&>(action.user) : unit;
    const stratum::grid_rect& area = (action.skill_row[0x51] & 0x01) ? shown.area : shown.area_now;
    const bool flag = data::target_t::info_flag(action.skill_row.data());
    const driver::node_ptr wait = cmd::wait_time(iface, 0.4);
    present_hp_change(iface, node, unit.id, unit.group, area, area, unit.hp_change.get(), flag,
                      unit.extra_amount)
        ->push(wait);
    node = wait;
    return true;
}

// The miss sign's height by the subject's facing.
float miss_value(int32_t facing) {
    switch (facing) {
    case 0:
        return 5.0f;
    case 1:
    case 7:
        return 4.0f;
    case 3:
    case 5:
        return 2.0f;
    case 4:
        return 1.0f;
    default:
        return 3.0f;
    }
}

// Where a unit the blow ran into shows its number: where it stands now, or, when it did not move, one cell
// back against its facing.
stratum::grid_rect pushed_area(const linked_t& record) {
    if (!(record.area_now == record.area))
        return record.area_now;
    const stratum::grid_point back = stratum::direction_offset(record.facing);
    stratum::grid_rect area = record.area_now;
    area.low.x -= back.x;
    area.low.y -= back.y;
    area.high.x -= back.x;
    area.high.y -= back.y;
    return area;
}

// The units the subject's blow ran into, each from its pile-up's contact (the subject itself, thrown
// against something, a moment after); the node stays.
void present_partners(Interface::interface_t& iface, const driver::node_ptr& node, const subject_t& s,
                      double d) {
    const auto show = [&](const linked_t& record, const stratum::grid_rect& second) {
        const std::shared_ptr<pileup_t> crash = record.pileup.lock();
        double t = (crash ? crash->contact_time : 0.0) + d;
        if (record.id == s.id)
            t = std::max(1.0 / 60.0, t + 0.05);
        const driver::node_ptr start = t <= 0.0 ? node : node->push(cmd::wait_time(iface, t));
        present_hp_change(iface, start, record.id, record.group, record.area_now, second,
                          record.hp_change.get(), true, 0.0);
    };
    if (s.linked)
        show(*s.linked, pushed_area(*s.linked));
    for (const pileup_t* p = s.next.get(); p; p = p->next.get()) {
        if (p->linked)
            show(*p->linked, pushed_area(*p->linked));
        if (p->crash)
            show(*p->crash, p->crash->area);
    }
}

bool apply_subject(Interface::interface_t& iface, lane_pair_t& lanes, timing_t& timing, action_t& action,
                   subject_t& s) {
    const double d = change_time(action, timing);
    driver::node_ptr node = lanes.side.node_at(anchor_time(timing, 4) - d);
    present_partners(iface, node, s, d);
    const bool shown = present_own(iface, node, action, s);
    bool missed = !shown && s.count_a <= 1;
    bool dp_shown = false;
    if (const gauge_record_t* gauges = s.gauges.get()) {
        // What the action cost the subject: MP, TP and DP, each when it changed.
        const bool player = (s.group & 1u) != 0;
        const gauge_record_t::group_t &mp = gauges->groups[0], &tp = gauges->groups[1],
                                      &dp = gauges->groups[2];
        const auto changed = [](const gauge_record_t::group_t& g) { return g.first_old != INT32_MIN; };
        if (changed(mp)) {
            if (player)
                node->push(cmd::set_pc_mp(iface, mp.newest, mp.maximum));
            missed = false;
        }
        if (changed(tp)) {
            if (player)
                node->push(cmd::set_tp(iface, tp.newest, tp.maximum, s.id, false));
            missed = false;
        }
        if (changed(dp)) {
            if (player)
                node->push(cmd::set_dp(iface, dp.newest, false));
            dp_shown = true;
        }
    }
    if (!missed)
        return true;
    if (!s.mark_c)
        node = node->push(cmd::popup_miss(iface, s.area_now, s.id, miss_value(s.facing)));
    const bool one_side = ((action.user.group & 0xFFu) == 0) != ((s.group & 0xFFu) == 0);
    if (((!s.mark_c && one_side) || action.always_miss_voice) && !s.has_mark) {
        lanes.side.node_at(anchor_time(timing, 3))
            ->push(cmd::speak_voices(iface, {voice_of(s.count_b != 0 ? s.count_b : s.row_id, 14)}));
    }
    return dp_shown;
}

} // namespace

sound::voice_t voice_of(int32_t speaker, int32_t kind) {
    sound::voice_t voice;
    voice.id = uint16_t(uint32_t(speaker) & 0xFFFFu);
    voice.sub = uint8_t((uint32_t(speaker) >> 16) & 0xFFu);
    voice.kind = kind;
    return voice;
}

driver::node_ptr present_hp_change(Interface::interface_t& iface, driver::node_ptr node, UNIT_ID unit,
                                   uint32_t kind, const stratum::grid_rect& first,
                                   const stratum::grid_rect& second, const Interface::gauge_change_t* change,
                                   bool number_flag, double extra) {
    if (change) {
        if (kind & 1u)
            node->push(cmd::set_pc_hp(iface, change->to, change->max, false));
        else if (kind & 2u)
            node->push(cmd::set_valet_hp(iface, unit, change->to, change->max));
        node->push(cmd::footer_hp(iface, unit, change->to, change->max, change->footer_flag));
        double n = double(change->shown_delta());
        if (extra > 0.0)
            n -= extra;
        if (!(extra > 0.0 && std::fabs(n) < 0.5))
            node = node->push(cmd::pop_damage(iface, first, second, unit, n, number_flag));
    }
    if (extra > 0.0)
        node = node->push(cmd::wait_time(iface, 0.4))
                   ->push(cmd::pop_damage(iface, first, second, unit, extra, false));
    return node;
}

bool apply_timed(Interface::interface_t& iface, lane_pair_t& lanes, timing_t& timing, action_t& action,
                 unit_t& unit) {
    if (auto* s = dynamic_cast<subject_t*>(&unit))
        return apply_subject(iface, lanes, timing, action, *s);
    driver::node_ptr node = lanes.side.node_at(anchor_time(timing, 4) - change_time(action, timing));
    return present_own(iface, node, action, unit);
}

} // namespace quillon::battle::act
