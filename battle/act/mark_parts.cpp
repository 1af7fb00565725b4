#include "battle/act/mark_parts.h"

#include "battle/act/action_t.h"
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/locater_t.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::battle::act {

namespace {

// A subject's centre through its cache.
stratum::float_point mark_parts_centre_of(subject_t& s) {
    if (!s.centre_valid) {
        s.centre = stratum::cell_center(s.area);
        s.centre_valid = true;
    }
    return s.centre;
}

effect_origin_t origin_of(const user_t& user) {
    return {user.area, user.row_id, user.group};
}

} // namespace

std::shared_ptr<part_t> preload_t::make(part_args_t&, uint32_t) {
    return std::make_shared<preload_t>();
}

void preload_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                    const motion_t&, bool) {
    if (!action.preload_list)
        return;
    std::vector<int32_t> entries = std::move(*action.preload_list);
    action.preload_list->clear();
    nodes.side->push(cmd::preload_request(*context.iface, std::move(entries)));
}

std::shared_ptr<part_t> se_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<se_t>();
    part->name = args.text();
    part->volume = args.single(1.0f);
    part->heavy_sound = args.boolean(false);
    return part;
}

void se_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
               const motion_t&, bool) {
    const interface_t& iface = *context.iface;
    if (heavy_sound && std::any_of(action.struck_subjects.begin(), action.struck_subjects.end(),
                                   [](const subject_t* s) { return s->count_a >= 3 || s->mark_a; })) {
        nodes.side->push(cmd::se(iface, (action.user.group & 0xFF) == 0 ? u"ef073" : u"sb022", 1.0f));
        return;
    }
    nodes.side->push(cmd::se_named(iface, name, volume));
}

std::shared_ptr<part_t> voice_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<voice_t>();
    part->speech = args.integer(0);
    part->speaker_type = args.integer(0);
    return part;
}

void voice_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                  const motion_t&, bool) {
    const user_t& user = action.user;
    const int32_t type = speaker_type != 0 ? speaker_type : user.row_id;
    if (type == 2)
        return;
    bool muted = false;
    if (type == user.row_id) {
        muted = user.has_mark;
    } else {
        auto speaker = std::find_if(action.subjects.begin(), action.subjects.end(),
                                    [type](const subject_t& s) { return s.row_id == type; });
        muted = speaker != action.subjects.end() && speaker->has_mark;
    }
    if (!muted)
        nodes.side->push(cmd::speak(*context.iface, type, speech));
}

std::shared_ptr<part_t> hitmark_t::make(part_args_t& args, uint32_t code) {
    auto part = std::make_shared<hitmark_t>();
    part->singly_id = args.integer(0);
    part->at_user = (code & 0x200000) != 0;
    return part;
}

void hitmark_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                    const motion_t&, bool) {
    if (singly_id == 0)
        return;
    const interface_t& iface = *context.iface;
    const user_t& user = action.user;
    const bool on_user = at_user || action.mark_at_user;
    const auto& struck = action.struck_subjects;
    if (struck.size() == 1 && !on_user) {
        const subject_t& s = *struck[0];
        int32_t id = singly_id;
        if (id == 52)
            id = s.mark_a ? 51 : s.count_a < 3 ? 52 : 50;
        nodes.side->push(cmd::play_singly(iface, id, user.area, s.id, s.area));
        return;
    }
    auto entry = [&](const subject_t& s) {
        return cmd::unit_area_entry_t{s.id, on_user ? user.area_now : s.area_now};
    };
    if (singly_id != 52) {
        std::vector<cmd::unit_area_entry_t> all;
        for (const subject_t* s : struck)
            all.push_back(entry(*s));
        nodes.side->push(cmd::play_effect(iface, singly_id, user.area, std::move(all)));
        return;
    }
    // Full hits show the heavy mark.
    std::vector<cmd::unit_area_entry_t> light, heavy;
    for (const subject_t* s : struck)
        (s->count_a < 3 ? light : heavy).push_back(entry(*s));
    if (!light.empty())
        nodes.side->push(cmd::play_effect(iface, 52, user.area, std::move(light)));
    if (!heavy.empty())
        nodes.side->push(cmd::play_effect(iface, 50, user.area, std::move(heavy)));
}

std::shared_ptr<part_t> singly_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<singly_t>();
    part->singly_id = args.integer(0);
    return part;
}

void singly_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                   const motion_t&, bool) {
    if (singly_id == 0)
        return;
    const user_t& user = action.user;
    nodes.side->push(cmd::play_singly(*context.iface, singly_id, user.area, user.id, user.area));
}

std::shared_ptr<part_t> effect_t::make(part_args_t& args, uint32_t code) {
    auto part = std::make_shared<effect_t>();
    part->effect_id = args.integer(0);
    part->skill_id = args.integer(0x220000F1);
    part->drives_timing = args.boolean(true);
    part->from_copy = (code & 0x40000) != 0;
    part->follow_locater = (code & 0x1000000) != 0;
    return part;
}

void effect_t::prepare(context_t& context, action_t& action, double t, timing_t& timing) {
    if (!drives_timing)
        return;
    const stratum::float_point origin =
        stratum::cell_center(from_copy ? action.creation_area : action.user.area);
    const cmd::effect_times_t times = cmd::effect_timing(*context.iface, effect_id, action.user.area, origin);
    timing.t1 = t + times.a;
    // Kept as the timing reads it: only an effect at the action's very start keeps its second time.
    timing.t2 = (times.b < 0 ? 1.0 : 0.0) + t == 0.0 ? times.b + 0.5 : -times.b;
    timing.t3 = std::max(timing.t3, t + times.c);
    timing.t8 = std::max(timing.t8, timing.t3);
}

void effect_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                   const motion_t&, bool) {
    if (action.throw_info && action.throw_info->landing_mode != 1)
        return;
    const interface_t& iface = *context.iface;
    const user_t& user = action.user;
    for (subject_t& s : action.subjects)
        s.centre_valid = false;
    std::vector<stratum::float_point> targets;
    for (subject_t* s : action.struck_subjects)
        targets.push_back(mark_parts_centre_of(*s));
    std::vector<stratum::float_point> sources;
    switch (uint32_t(skill_id)) {
    case 0x220000F3:
        for (subject_t& s : action.subjects)
            sources.push_back(mark_parts_centre_of(s));
        break;
    case 0x220000F4:
    case 0x220000F6:
    case 0x220000F7:
    case 0x220000FD:
        nodes.side->push(cmd::effect_command(iface, effect_id, origin_of(user), user.direction, targets,
                                             targets, action.effect_extras, nullptr));
        return;
    case 0x220000F8:
    case 0x220000FC:
        for (subject_t* s : action.struck_subjects)
            if (s->group & 0x2)
                sources.push_back(mark_parts_centre_of(*s));
        break;
    case 0:
    case 0x220000F1:
        sources.push_back(stratum::cell_center(from_copy ? action.creation_area : user.area));
        break;
    default: {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (const stratum::grid_point& c : Interface::battle_link().skill_range_cells(
                 skill_id, from_copy ? action.creation_area : user.area, user.direction))
            sources.push_back({c.x == stratum::unset_coord ? nan : float(c.x),
                               c.y == stratum::unset_coord ? nan : float(c.y)});
        break;
    }
    }
    std::shared_ptr<void> locater;
    if (follow_locater && iface.implement) {
        std::shared_ptr<Interface::actor_t> actor = iface.implement->find_actor(user.id);
        if (actor && actor->puppet && actor->puppet->impl)
            if (std::unique_ptr<puppet::locater_t> first = actor->puppet->impl->find_locater_at(0))
                locater = std::shared_ptr<puppet::locater_t>(std::move(first));
    }
    nodes.side->push(cmd::effect_command(iface, effect_id, origin_of(user), user.direction,
                                         std::move(sources), std::move(targets), action.effect_extras,
                                         std::move(locater)));
}

} // namespace quillon::battle::act
