#include "app/SoundCache.h"
#include "battle/act/action_builder.h"
#include "battle/act/actor_entries.h"
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/state_commands.h"
#include "battle/act/unit_presentation.h"
#include "battle/act/voice_schedule.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/puppet_data.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::battle::act {

namespace {

constexpr int32_t kThrowStill = 0x23000005;
constexpr int32_t kThrowBlur = 0x23000008;
constexpr int32_t kThrow = 0x23000003;
constexpr int32_t kNormalAttack = 0x23000001;
constexpr int32_t kOwnLook = 0x21FFFFFF;

// The window thread's presentation serial: it never gives 0 and wraps as unsigned arithmetic.
uint32_t g_presentation_serial = 0;

puppet::anime_timing_t motion_timing(build_t& b) {
    const UNIT_ID actor = b.action.user.id;
    const char* name = b.motion_name.c_str();
    if (b.iface.implement && b.iface.implement->find_actor(actor))
        return b.iface.motion_info(actor, name);
    if (const std::optional<info::unitinf_t> row = info::unit_row(b.action.user.row_id)) {
        const int32_t look = row->group();
        return b.iface.race_motion_info(look == kOwnLook ? b.action.user.row_id : look, name);
    }
    return b.iface.motion_info(actor, name);
}

void timing_record(build_t& b) {
    action_t& a = b.action;
    timing_t& t = b.timing;
    // 10.1 - 10.3: the second motion, the name and the mode.
    if (a.throw_info) {
        const int32_t id = b.alt_id ? kThrowStill : a.throw_info->blur ? kThrowBlur : kThrow;
        b.alt_motion = find_motion(id, a.user.row_id);
    }
    const motion_t* named = b.alt_motion ? b.alt_motion : b.motion;
    b.motion_name = named ? named->name : basic_string_t<char>("ATTACK0");
    b.mode = named ? named->motion_param : -1;
    if (b.mode == -1)
        b.mode = b.skill_bit(0x54, 0x10) ? 4 : 3;
    // 10.4, 10.5: the motion's marks on the actor's puppet.
    puppet::anime_timing_t m{};
    if (!b.alt_id && !b.motion_name.empty())
        m = motion_timing(b);
    t.t0 = m.mark_l;
    t.t1 = m.mark_h;
    t.t2 = m.mark_d;
    t.t3 = m.length;
    t.t4 = {};
    t.t4[0] = m.has_marks ? 1 : 0;
    t.t5 = 0.0;
    t.t6 = std::max(m.mark_d, m.mark_h);
    t.t7 = 0.0;
    t.t8 = m.length;
    t.t9 = t.t6 - m.mark_h;
    t.t10 = 0.0;
    t.stepped = false;
    t.delay.reset();
    // 10.6: the presentation serial, and the flight of a thrown object.
    if (b.motion || b.alt_motion) {
        if (++g_presentation_serial == 0)
            g_presentation_serial = 1;
        a.presentation_serial = int32_t(g_presentation_serial);
    }
    if (b.alt_motion) {
        const double d = std::max(0.0, double(a.throw_info->distance) - 1.0);
        const double flight = std::pow(d, 2.0 / 3.0) * double(a.throw_info->flight_factor) + 0.17;
        const double impact = m.mark_l + flight;
        t.t5 = m.mark_l;
        t.t10 = flight;
        t.t0 = t.t1 = t.t2 = t.t6 = t.t7 = impact;
        t.t3 = std::max(t.t3, impact + 2.220446049250313e-16);
        t.t8 = std::max(t.t8, t.t3);
    }
    // 10.7 - 10.10.
    b.run_parts = b.motion && (!b.alt_motion || a.throw_info->landing_mode != 0);
    if (!(a.options & 0x02))
        t.t2 = std::min(t.t2, t.t3);
    if (b.run_parts)
        prepare_motion(*b.motion, b.context, a, t);
    t.t2 = std::max(t.t2, std::nextafter(t.t1, std::numeric_limits<double>::max()));
    t.t6 = std::max(t.t2, t.t1);
    t.t7 = b.alt_motion ? t.t5 + (t.t2 - t.t1) : t.t2;
}

void motion_command(build_t& b) {
    if (b.motion_name.empty())
        return;
    action_t& a = b.action;
    const timing_t& t = b.timing;
    const UNIT_ID actor = a.user.id;
    const bool took = a.count >= 2;
    const driver::node_ptr& start = b.lanes.main.start;
    if (t.delay) {
        if (!t.delay->motion.empty())
            start->push(cmd::play_motion(b.iface, actor, t.delay->motion.c_str(), t.delay->count, false,
                                         t.delay->delay, nullptr));
        start->push(cmd::wait_time(b.iface, t.delay->delay))
            ->push(cmd::play_motion(b.iface, actor, b.motion_name.c_str(), b.mode, took,
                                    t.stepped ? 0.0 : t.delay->base, nullptr));
    } else {
        start->push(cmd::play_motion(b.iface, actor, b.motion_name.c_str(), b.mode, took,
                                     t.stepped ? 0.0 : t.t8, nullptr));
    }
}

double action_motion_half_height(const Interface::interface_t& iface, UNIT_ID unit) {
    return double(iface.actor_extent(unit, 0.0f).y) * 0.5;
}

void return_camera(build_t& b) {
    action_t& a = b.action;
    if (b.skill_bit(0x56, 0x04)) {
        const driver::node_ptr n = b.lanes.side.node_at(std::max(0.0, b.timing.t1 - 0.2));
        if (!a.camera_work) {
            n->push(cmd::end_regard(b.iface))->push(cmd::wait_time(b.iface, 0.0));
        } else {
            float x = 0.0f, height = 0.0f, y = 0.0f;
            bool sphere = false;
            if (b.skill_bit(0x57, 0x20)) {
                const stratum::float_point c = stratum::cell_center(a.creation_area);
                std::vector<float> points{c.x, 0.0f, c.y};
                for (const subject_t& s : a.subjects) {
                    const stratum::float_point sc = stratum::cell_center(s.area_now);
                    points.insert(points.end(),
                                  {sc.x, float(action_motion_half_height(b.iface, s.id)), sc.y});
                }
                sphere = sphere_centre(points, x, height, y);
            }
            if (sphere)
                n->push(cmd::end_regard(b.iface))
                    ->push(cmd::set_camera_at(b.iface, 0, {x, y}, double(height)));
            else
                n->push(cmd::end_regard(b.iface))
                    ->push(cmd::set_camera_cell(b.iface, 0, a.creation_area,
                                                std::numeric_limits<double>::quiet_NaN()));
        }
        b.context.regard_unit = b.focus_unit;
        b.context.regard_area = b.focus_area;
        b.context.regard_pending = true;
        b.camera_free = false;
    }
    if (b.skill_bit(0x57, 0x08) && b.camera_free) {
        b.lanes.side.start->push(cmd::end_regard(b.iface));
        b.context.regard_unit = b.focus_unit;
        b.context.regard_area = b.focus_area;
        b.context.regard_pending = true;
    }
}

void units(build_t& b) {
    action_t& a = b.action;
    int answered_true = 0, answered_false = 0;
    for (subject_t& s : a.subjects)
        (apply_timed(b.iface, b.lanes, b.timing, a, s) ? answered_true : answered_false)++;
    apply_timed(b.iface, b.lanes, b.timing, a, a.user);
    for (auto& [id, other] : a.others)
        apply_timed(b.iface, b.lanes, b.timing, a, other);
    // 20. The failure voice.
    if (answered_false == 0 || answered_true != 0 || (b.row_byte(0x46) & 0x20) == 0)
        return;
    const bool some_missed = std::any_of(a.subjects.begin(), a.subjects.end(),
                                         [](const subject_t& s) { return s.count_a < 2 && !s.mark_c; });
    if (!some_missed || a.user.has_mark)
        return;
    const sound::voice_t voice = voice_of(a.user.row_id, 3);
    b.lanes.side.node_at(b.timing.t3)->push(cmd::speak_voices(b.iface, {voice}));
}

} // namespace

void build_motion(build_t& b) {
    action_t& a = b.action;
    // 10. The motion and the timing record.
    timing_record(b);
    // 11. Extra areas.
    if (!a.extra_areas.empty()) {
        std::vector<cmd::unit_area_entry_t> entries;
        for (const auto& [key, area] : a.extra_areas)
            entries.push_back({key, area});
        b.lanes.side.node_at(b.timing.t1)
            ->push(cmd::play_effect(b.iface, 80, a.user.area, std::move(entries)))
            ->push(cmd::se(b.iface, u"ef228", 1.0f));
    }
    // 12. The still throw's sound.
    if (b.alt_id)
        b.lanes.side.node_at(b.timing.t5)->push(cmd::se(b.iface, u"ef014", 1.0f));
    // 13, 14. The motion command and the motion's parts.
    motion_command(b);
    if (b.run_parts)
        run_motion(*b.motion, b.lanes, b.context, a, b.timing, b.alt_motion != nullptr);
    // 15. The return camera.
    if (b.skill_bytes)
        return_camera(b);
    // 16. The battle cry.
    if (!a.user.has_mark && (b.alt_motion || a.motion_id == kNormalAttack))
        b.lanes.side.node_at(b.timing.t5)->push(cmd::speak(b.iface, a.user.row_id, 5));
    // 17. Voices.
    for (const subject_t& s : a.subjects) {
        schedule_voices(b.iface, b.lanes, a, b.timing, s, 0.0);
        for (const pileup_t* p = s.next.get(); p; p = p->next.get())
            schedule_voices(b.iface, b.lanes, a, b.timing, *p, p->contact_time);
    }
    schedule_voices(b.iface, b.lanes, a, b.timing, a.user, 0.0);
    // 18. Thrown unit, scattered objects and pop-ups.
    if (a.throw_info)
        present_throw(b.iface, b.lanes, b.timing, *a.throw_info, a.action_serial);
    if (a.scatter_list)
        present_scatter(b.iface, b.lanes, b.timing, *a.scatter_list, a.action_serial);
    if (a.popup_list)
        present_popups(b.iface, b.lanes, *a.popup_list, a.user.area, b.skill_bit(0x55, 0x08));
    // 19, 20. The units' own presentations and the failure voice.
    units(b);
    // 21. Suborders.
    for (const std::unique_ptr<suborder_t>& s : a.suborders)
        if (s)
            s->apply(b.iface, b.lanes, b.timing);
}

} // namespace quillon::battle::act
