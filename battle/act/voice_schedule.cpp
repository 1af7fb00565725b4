#include "battle/act/voice_schedule.h"

#include "app/SoundCache.h"
#include "battle/act/action_t.h"
#include "battle/act/state_commands.h"
#include "battle/act/timeline_t.h"
#include "battle/act/unit_presentation.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <utility>

namespace quillon::battle::act {

namespace {

constexpr size_t kVoiceByte = 0x46; // 0x20: the unit has a voice
constexpr uint8_t kVoiceBit = 0x20;

void voice_schedule_sort_unique(std::vector<int32_t>& kinds) {
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
}

bool has(const std::vector<int32_t>& kinds, int32_t kind) {
    return std::binary_search(kinds.begin(), kinds.end(), kind);
}

void drop(std::vector<int32_t>& kinds, int32_t kind) {
    kinds.erase(std::remove(kinds.begin(), kinds.end(), kind), kinds.end());
}

bool candidates_left(const pre_unit_t& unit) {
    std::vector<int32_t> c = unit.values2;
    voice_schedule_sort_unique(c);
    return !c.empty() && !(c.size() == 1 && c.front() == 0);
}

} // namespace

std::vector<int32_t> voice_kinds_of(const pre_unit_t& unit, uint32_t draw) {
    std::vector<int32_t> kinds = unit.values;
    std::vector<int32_t> candidates = unit.values2;
    voice_schedule_sort_unique(candidates);
    if (!candidates.empty() && candidates.front() == 0)
        candidates.erase(candidates.begin());
    if (!candidates.empty())
        kinds.push_back(candidates[draw % uint32_t(candidates.size())]);
    voice_schedule_sort_unique(kinds);
    for (const auto& [first, second] :
         {std::pair{33, 34}, std::pair{15, 16}, std::pair{15, 17}, std::pair{16, 17}})
        if (has(kinds, first))
            drop(kinds, second);
    return kinds;
}

void schedule_voices(const Interface::interface_t& iface, lane_pair_t& lanes, const action_t& action,
                     const timing_t& timing, const pre_unit_t& unit, double offset) {
    if (unit.has_mark || !unit.row || (unit.row[kVoiceByte] & kVoiceBit) == 0)
        return;
    if (unit.values.empty() && unit.values2.empty())
        return;
    std::vector<int32_t> kinds = voice_kinds_of(unit, candidates_left(unit) ? Xorshift::global_rand() : 0u);
    auto say = [&](double at, int32_t kind) {
        lanes.side.node_at(at)->push(cmd::speak_voices(iface, {voice_of(unit.row_id, kind)}));
    };
    auto take = [&](int32_t kind, double at) {
        if (has(kinds, kind)) {
            drop(kinds, kind);
            say(at, kind);
        }
    };
    if (action.options & 0x01) {
        take(12, offset + timing.t1);
        take(13, offset + timing.t1);
    }
    if (action.options & 0x02) {
        take(33, timing.t8);
        take(34, timing.t8);
    }
    for (int32_t kind : kinds)
        say(timing.t3, kind);
}

} // namespace quillon::battle::act
