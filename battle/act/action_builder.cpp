#include "battle/act/action_builder.h"

#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/state_commands.h"
#include "battle/interface/actor/warp.h"
#include "battle/interface/interface_t.h"
#include "platform/d3dx9/d3dx9mesh.h"

#include <limits>
#include <set>

namespace quillon::battle::act {

namespace {

// The skill row's bits the set-up reads (byte, bit).
constexpr size_t kByteSpeech = 0x50;     // 0x80: speech kind 8 before announcement 11
constexpr size_t kByteAim = 0x51;        // 0x04: aim at the first party subject; 0x10: announcement 11
constexpr size_t kByteForeign = 0x52;    // 0x04: camera work for a foreign actor
constexpr size_t kByteAnnounce10 = 0x54; // 0x01: announcement 10
constexpr size_t kByteAnnounce = 0x55;   // 0x01: announcement 11, 0x02: none, 0x04: announcement 10
constexpr size_t kByteCamera = 0x56;     // 0x02: opening camera, 0x04: no sphere, 0x08: no announcement
constexpr size_t kByteCameraMore = 0x57; // 0x20: sphere shots

// The window thread's warp serial: each action with a warp record takes the next, one without resets it.
uint32_t g_warp_serial = 0;

bool is_party(uint32_t group) {
    return (group & 1u) != 0;
}

result_entry_t entry_of(const unit_t& unit) {
    result_entry_t e;
    e.unit = &unit;
    e.id = unit.id;
    e.row_id = unit.row_id;
    e.row = unit.row;
    e.area = unit.area_now;
    e.group = unit.group;
    e.fate = unit.fate;
    e.fate_cause = unit.fate_cause;
    e.capture = unit.capture;
    return e;
}

result_entry_t entry_of(const linked_t& linked) {
    result_entry_t e;
    e.id = linked.id;
    e.row_id = linked.row_id;
    e.row = linked.row;
    e.area = linked.area_now;
    e.group = linked.group;
    e.fate = linked.fate;
    e.fate_cause = linked.fate_cause;
    e.chained = true;
    return e;
}

// The linked records of a subject: its own, then each pile-up's linked and crash records (none skipped).
template <class F> void for_each_linked(const subject_t& s, F&& f) {
    if (s.linked)
        f(*s.linked);
    for (const pileup_t* p = s.next.get(); p; p = p->next.get()) {
        if (p->linked)
            f(*p->linked);
        if (p->crash)
            f(*p->crash);
    }
}

double action_builder_half_height(const Interface::interface_t& iface, UNIT_ID unit) {
    return double(iface.actor_extent(unit, 0.0f).y) * 0.5;
}

// Ends the regard after the side lane's start and aims with the command `make` makes.
template <class F> void aim(build_t& b, F&& make) {
    const driver::node_ptr ended = b.lanes.side.start->push(cmd::end_regard(b.iface));
    ended->push(make());
}

void regard_focus(build_t& b) {
    b.context.regard_unit = b.focus_unit;
    b.context.regard_area = b.focus_area;
    b.context.regard_pending = true;
}

void lists(build_t& b) {
    action_t& a = b.action;
    a.struck_subjects.clear();
    a.second_subjects.clear();
    for (subject_t& s : a.subjects) {
        if (!s.mark_b && s.count_a >= 2)
            a.struck_subjects.push_back(&s);
        else if (s.count_b != 0)
            a.second_subjects.push_back(&s);
    }
    a.results.clear();
    a.results.reserve(a.subjects.size() + 1);
    std::set<UNIT_ID> listed, linked_ids;
    if (a.user.fate != 0)
        listed.insert(a.user.id);
    for (const subject_t& s : a.subjects)
        for_each_linked(s, [&](const linked_t& l) { linked_ids.insert(l.id); });
    for (const subject_t& s : a.subjects) {
        if (s.fate == 0 && s.capture <= 0)
            continue;
        result_entry_t e = entry_of(s);
        e.chained = linked_ids.count(s.id) != 0 || bool(s.next) || bool(s.linked);
        a.results.push_back(std::move(e));
        listed.insert(s.id);
    }
    for (const subject_t& s : a.subjects)
        for_each_linked(s, [&](const linked_t& l) {
            if (l.fate != 0 && listed.insert(l.id).second)
                a.results.push_back(entry_of(l));
        });
    if (a.user.fate != 0) {
        result_entry_t e = entry_of(a.user);
        e.culprit = a.user.culprit;
        a.results.push_back(std::move(e));
    }
}

void focus(build_t& b) {
    const action_t& a = b.action;
    b.focus_unit = a.origin_unit;
    b.focus_area = a.origin_area;
    if (b.party()) {
        b.focus_unit = a.user.id;
        b.focus_area = a.user.area_now;
        return;
    }
    auto take = [&](const unit_t& u) {
        if (is_party(u.group)) {
            b.focus_unit = u.id;
            b.focus_area = u.area_now;
        }
    };
    for (const auto& [id, other] : a.others)
        take(other);
    for (const subject_t& s : a.subjects)
        take(s);
}

void opening_camera(build_t& b) {
    action_t& a = b.action;
    const UNIT_ID actor = a.user.id;
    b.skill_bytes = b.party() || (a.user.group & 0x200u) != 0 || b.skill_bit(kByteForeign, 0x04);
    bool aimed = false;
    if (b.skill_bytes) {
        if (b.party()) {
            aim(b, [&] {
                return cmd::set_camera_cell(b.iface, actor, a.user.area,
                                            std::numeric_limits<double>::quiet_NaN());
            });
            b.context.regard_pending = false;
            return;
        }
        if (b.skill_bit(kByteCamera, 0x02)) {
            aimed = true;
            if (!a.camera_work) {
                aim(b, [&] { return cmd::wait_time(b.iface, 0.0); });
            } else {
                float x = 0.0f, height = 0.0f, y = 0.0f;
                bool sphere = false;
                if (b.skill_bit(kByteCameraMore, 0x20) && !b.skill_bit(kByteCamera, 0x04)) {
                    std::vector<float> points;
                    auto add = [&](UNIT_ID unit, const stratum::grid_rect& area) {
                        const stratum::float_point c = stratum::cell_center(area);
                        points.insert(points.end(),
                                      {c.x, float(action_builder_half_height(b.iface, unit)), c.y});
                    };
                    add(actor, a.user.area);
                    for (const subject_t& s : a.subjects)
                        add(s.id, s.area);
                    sphere = sphere_centre(points, x, height, y);
                }
                if (sphere)
                    aim(b, [&] { return cmd::set_camera_at(b.iface, actor, {x, y}, double(height)); });
                else
                    aim(b, [&] {
                        return cmd::set_camera_cell(b.iface, actor, a.user.area,
                                                    action_builder_half_height(b.iface, actor));
                    });
            }
        }
    }
    if (aimed) {
        b.lanes.wait(0.3);
        regard_focus(b);
        b.camera_free = false;
        return;
    }
    if (b.context.flush_regard(b.lanes.side.start)) {
        b.lanes.wait(0.3);
        return;
    }
    if (!b.skill_bytes)
        return;
    if (b.skill_bit(kByteAim, 0x04) && (b.row_byte(0x47) & 0x10) != 0) {
        for (const subject_t& s : a.subjects) {
            if (!is_party(s.group))
                continue;
            aim(b, [&] { return cmd::set_camera_cell(b.iface, s.id, s.area, 0.0); });
            regard_focus(b);
            b.camera_free = false;
            break;
        }
    } else if (b.skill_bit(kByteForeign, 0x04)) {
        b.lanes.side.start->push(cmd::end_regard(b.iface));
        b.context.regard_pending = false;
    }
}

void turn_and_announce(build_t& b) {
    action_t& a = b.action;
    const UNIT_ID actor = a.user.id;
    if (a.warp)
        b.context.hand_over(b.lanes.side.start, actor, a.warp);
    if (!b.alt_id) {
        b.lanes.side.start->push(cmd::turn(b.iface, actor, a.user.direction, !b.party(), false));
        if (a.user.linger && (b.row_byte(0x46) & 0x08) != 0)
            b.lanes.wait(0.3);
    }
    if (a.throw_info || (b.motion && b.motion->has_valets_flash_part) || b.skill_bit(kByteCamera, 0x08) ||
        b.context.pending_token)
        return;
    int32_t id = 0;
    if (b.skill_bit(kByteAnnounce, 0x04) || b.skill_bit(kByteAnnounce10, 0x01)) {
        id = 10;
    } else if ((b.skill_bit(kByteAnnounce, 0x01) || b.skill_bit(kByteAim, 0x10)) &&
               !b.skill_bit(kByteAnnounce, 0x02)) {
        id = 11;
        if (b.skill_bit(kByteSpeech, 0x80) && !a.user.has_mark)
            b.lanes.side.start->push(cmd::speak(b.iface, a.user.row_id, 8));
    }
    if (id == 0)
        return;
    b.lanes.side.start->push(cmd::play_singly(b.iface, id, a.user.area, actor, a.user.area));
    b.lanes.wait(0.75);
}

} // namespace

build_t::build_t(action_t& action, context_t& context)
    : action(action), context(context),
      iface(*context.iface), lanes{timeline_t(context.iface, nullptr), timeline_t(context.iface, nullptr)} {}

bool sphere_centre(const std::vector<float>& points, float& x, float& height, float& y) {
    if (points.empty())
        return false;
    std::vector<D3DXVECTOR3> vectors;
    for (size_t i = 0; i + 2 < points.size(); i += 3)
        vectors.emplace_back(points[i], points[i + 1], points[i + 2]);
    D3DXVECTOR3 centre;
    float radius = 0.0f;
    if (FAILED(D3DXComputeBoundingSphere(vectors.data(), DWORD(vectors.size()), sizeof(D3DXVECTOR3), &centre,
                                         &radius)))
        return false;
    x = centre.x;
    height = centre.y;
    y = centre.z;
    return true;
}

void build_setup(build_t& b) {
    action_t& a = b.action;
    // 1. The warp serial.
    if (a.warp)
        a.warp->serial = int32_t(g_warp_serial++);
    else
        g_warp_serial = 0;
    // 2. Start and lanes.
    const int32_t target = (b.row_byte(0x45) & 0x40) != 0 ? a.user.target : 0;
    const driver::node_ptr start = b.context.action_start(a.user.id, a.subjects, target, bool(a.warp));
    b.lanes.main.start = start;
    b.lanes.side.start = cmd::side_mark(b.iface, start);
    b.token = std::make_shared<int32_t>(0);
    // 3, 4. Target and result lists.
    lists(b);
    // 5. The motion record.
    b.motion = find_motion(a.motion_id, a.user.row_id);
    b.alt_id = a.motion_id == 0x23000005;
    // 6. Camera focus.
    focus(b);
    // 7. The actor's state.
    if (a.user.state_a)
        b.lanes.side.start->push(cmd::fader_hold(b.iface, a.user.id, b.token, false, false, 0));
    if (a.user.conditions_changed) {
        a.user.conditions_changed = false;
        std::vector<aura_value_t> changes;
        for (int32_t kind : a.user.condition_lists[1])
            changes.push_back({kind});
        b.lanes.side.start->push(
            cmd::actor_condition(b.iface, a.user.id, a.user.condition_lists[0], changes));
    }
    // 8. Opening camera.
    opening_camera(b);
    // 9. Hand-over, turn and announcement.
    turn_and_announce(b);
}

driver::node_ptr build_action_orders(action_t& action, context_t& context) {
    build_t b(action, context);
    build_setup(b);
    build_motion(b);
    build_results(b);
    return b.lanes.main.start;
}

} // namespace quillon::battle::act
