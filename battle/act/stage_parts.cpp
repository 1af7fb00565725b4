#include "battle/act/stage_parts.h"

#include "battle/act/action_t.h"
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/interface/interface_t.h"

#include <limits>

namespace quillon::battle::act {

std::shared_ptr<part_t> shake_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<shake_t>();
    part->amplitude = args.single(0.5f);
    part->duration = args.real(0.5);
    return part;
}

void shake_t::run(const node_pair_t& nodes, context_t& context, action_t&, double, timing_t&, const motion_t&,
                  bool) {
    nodes.side->push(cmd::shake(*context.iface, amplitude, duration));
}

std::shared_ptr<part_t> dark_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<dark_t>();
    part->brightness = args.single(0.5f);
    part->hold = args.single(0.0f);
    return part;
}

void dark_t::run(const node_pair_t& nodes, context_t& context, action_t&, double, timing_t&, const motion_t&,
                 bool) {
    const interface_t& iface = *context.iface;
    nodes.side->push(cmd::show_dark(iface, float(1.0 - brightness), 0))
        ->push(cmd::wait_time(iface, hold))
        ->push(cmd::show_dark(iface, 0.0f, 0));
}

std::shared_ptr<part_t> end_regard_t::make(part_args_t&, uint32_t) {
    return std::make_shared<end_regard_t>();
}

void end_regard_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                       const motion_t&, bool) {
    for (const subject_t& s : action.subjects)
        if (s.group & 1) {
            const interface_t& iface = *context.iface;
            nodes.side->push(cmd::end_regard(iface))
                ->push(
                    cmd::set_camera_cell(iface, s.id, s.area_now, std::numeric_limits<double>::quiet_NaN()));
            return;
        }
}

std::shared_ptr<part_t> resume_music_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<resume_music_t>();
    part->mode = args.integer(0);
    return part;
}

void resume_music_t::run(const node_pair_t& nodes, context_t& context, action_t&, double, timing_t&,
                         const motion_t&, bool) {
    if (mode == 1 || mode == 2)
        nodes.side->push(cmd::music_cue(*context.iface, mode - 1));
}

std::shared_ptr<part_t> valets_flash_t::make(part_args_t&, uint32_t) {
    return std::make_shared<valets_flash_t>();
}

void valets_flash_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                         const motion_t&, bool) {
    for (UNIT_ID valet : action.valet_ids)
        nodes.side->push(cmd::actor_effect(*context.iface, 11, valet));
}

void selector_part_t::select(uint32_t code) {
    for_actor = (code & 0x200000) != 0;
    for_subjects = (code & 0x400000) != 0;
    for_some = (code & 0x400000) && (code & 0x4000000);
    for_multi = (code & 0x400000) && (code & 0x10000);
    if (!for_actor && !for_subjects && !for_some && !for_multi)
        for_actor = for_subjects = for_some = for_multi = true;
}

std::vector<UNIT_ID> selector_part_t::selected(const action_t& action) const {
    std::vector<UNIT_ID> units;
    if (for_actor)
        units.push_back(action.user.id);
    if (for_subjects || for_some || for_multi)
        for (const subject_t& s : action.subjects) {
            const bool chosen = (!s.mark_b && s.count_a >= 2) ? for_multi
                                : s.count_b != 0              ? for_some
                                                              : for_subjects;
            if (chosen)
                units.push_back(s.id);
        }
    return units;
}

std::shared_ptr<part_t> alpha_t::make(part_args_t& args, uint32_t code) {
    auto part = std::make_shared<alpha_t>();
    for (double& v : part->values)
        v = args.single(0.0f);
    part->select(code);
    return part;
}

void alpha_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                  const motion_t&, bool) {
    for (UNIT_ID unit : selected(action))
        nodes.side->push(cmd::alpha(*context.iface, unit, values[0], values[1], values[2], values[3]));
}

std::shared_ptr<part_t> scale_t::make(part_args_t& args, uint32_t code) {
    auto part = std::make_shared<scale_t>();
    part->target_scale = args.single(0.0f);
    part->total = args.single(0.0f);
    part->lead_in = args.single(0.0f);
    part->lead_out = args.single(0.0f);
    part->select(code);
    return part;
}

void scale_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                  const motion_t&, bool) {
    const interface_t& iface = *context.iface;
    const double in = lead_in < 0.0 ? -lead_in * total : lead_in;
    const double out = lead_out < 0.0 ? -lead_out * total : lead_out;
    for (UNIT_ID unit : selected(action)) {
        nodes.side->push(cmd::scale_actor(iface, unit, target_scale, in));
        nodes.side->push(cmd::wait_time(iface, total - out))->push(cmd::scale_actor(iface, unit, 1.0f, out));
    }
}

std::shared_ptr<part_t> support_t::make(part_args_t&, uint32_t) {
    return std::make_shared<support_t>();
}

std::shared_ptr<part_t> pause_bogey_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<pause_bogey_t>();
    part->length = args.real(2.2250738585072014e-308);
    return part;
}

} // namespace quillon::battle::act
