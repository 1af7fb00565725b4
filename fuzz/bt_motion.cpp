// Fuzzes the motion table reader: any bytes as "btMotion", every part kind reading arguments of each type,
// then a walk over every motion and track it built.
#include "battle/act/motion_t.h"
#include "fuzz/harness/FuzzHarness.h"

#include <cmath>

namespace {

using namespace quillon::battle::act;

class probe_part_t : public part_t {
  public:
    void run(const node_pair_t&, context_t&, action_t&, double, timing_t&, const motion_t&, bool) override {}
    bool holds_timing() const override { return timing; }
    bool timing = false;
};

std::shared_ptr<part_t> make_probe(part_args_t& args, uint32_t code) {
    auto part = std::make_shared<probe_part_t>();
    part->timing = args.integer(0) != 0 || args.boolean(false) || std::isnan(args.real(0.0)) ||
                   args.single(0.0f) > 1.0f || !args.text().empty() || (code & 0x200000) != 0;
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    fuzzharness::ServeAsDataFiles(data, size);
    // Every kind once with its own maker, once reading every argument type.
    free_motion_table();
    size_t sum = load_motion_table().size();
    part_maker_t saved[32];
    for (uint32_t kind = 0; kind < 32; ++kind) {
        saved[kind] = part_maker(kind);
        part_maker(kind) = &make_probe;
    }
    free_motion_table();
    for (const auto& [key, motion] : load_motion_table()) {
        sum += size_t(key.motion_id) + size_t(motion.name.empty()) + size_t(motion.end_flags);
        for (const motion_t::track_t* track :
             {&motion.always, &motion.multi, &motion.some, &motion.none, &motion.moved, &motion.stayed})
            for (const auto& [anchor, offsets] : *track)
                for (const auto& [offset, parts] : offsets)
                    sum += anchor + parts.size() + size_t(offset == offset);
    }
    free_motion_table();
    for (uint32_t kind = 0; kind < 32; ++kind)
        part_maker(kind) = saved[kind];
    return sum == size_t(-1) ? 1 : 0;
}
