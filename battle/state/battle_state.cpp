#include "battle/state/battle_state.h"

#include "battle/state/btGlobals.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "script/LuaScript.h"

#include <bit>
#include <stdexcept>
#include <utility>

namespace quillon::battle {

namespace {

int32_t variable_or_zero(const std::vector<int32_t>& values, size_t index) {
    return index < values.size() ? values[index] : 0;
}

// {game variable 6, 7, 18, the stage kind, 0, 0, 0}: the stage kind is 1 or 3 by game variable 12.
std::array<int32_t, 7> stage_record_of(const std::vector<int32_t>& v) {
    int32_t kind = 0;
    if (v.size() > 12) {
        if (v[12] == 0x25100008 || v[12] == 0x25100009)
            kind = 1;
        else if (v[12] == 0x2510000A)
            kind = 3;
    }
    return {variable_or_zero(v, 6), variable_or_zero(v, 7), variable_or_zero(v, 18), kind, 0, 0, 0};
}

} // namespace

// ---- the condition record ----

condition_record_t::condition_record_t(const info::difficultyinf_t& difficulty) {
    if (difficulty.data() && (difficulty.flags() & 1))
        base[0] = 0x7F;
    recompute();
}

void condition_record_t::recompute() {
    uint32_t mask = uint32_t(base[0]) | uint32_t(base[1]) | uint32_t(base[2]) | uint32_t(base[3]);
    for (const auto& [id, pair_mask] : pairs)
        mask |= pair_mask;
    combined = mask;
}

// ---- random state ----

Xorshift::xorshift_t<128> battle_state_t::seed_state() {
    const std::vector<int32_t>& v = data::ivalues();
    Xorshift::xorshift_t<128> s{uint32_t(variable_or_zero(v, 8)), uint32_t(variable_or_zero(v, 9)),
                                uint32_t(variable_or_zero(v, 10)), uint32_t(variable_or_zero(v, 11))};
    const bool seven = v.size() >= 8;
    uint32_t mix = uint32_t(variable_or_zero(v, 6)) >> 16;
    if (seven)
        mix ^= uint32_t(v[7]);
    const uint32_t steps = (mix & 31) + 3;
    s.discard(steps);
    if (seven) {
        switch (v[7] % 7) {
        case 1:
            std::swap(s.x, s.y);
            break;
        case 2:
            std::swap(s.x, s.z);
            break;
        case 3:
            std::swap(s.x, s.w);
            break;
        case 4:
            std::swap(s.y, s.z);
            break;
        case 5:
            std::swap(s.y, s.w);
            break;
        case 6:
            std::swap(s.z, s.w);
            break;
        default:
            break;
        }
    }
    s.discard(steps);
    if (!(s.x | s.y | s.z | s.w))
        s = {123456789u, 362436069u, 521288629u, 0u};
    return s;
}

Xorshift::xorshift_t<64> battle_state_t::derive(const Xorshift::xorshift_t<128>& seeds, uint32_t p,
                                                uint64_t n) {
    const uint32_t words[4] = {seeds.x, seeds.y, seeds.z, seeds.w};
    const uint32_t high = std::rotl(words[p % 4], int(p % 32));
    auto e = Xorshift::xorshift_t<64>::from_state((uint64_t(high) << 32) | 0xCBBF7A44u);
    e.discard(n);
    return e;
}

void battle_state_t::derive_generators() {
    rng_locate = derive(seeds, 0, 3);
    rng_trap = derive(seeds, 30, 13);
    rng_reloc = derive(seeds, 16, 11);
    rng_item = derive(seeds, 2, 5);
    const uint64_t acquire_steps[4] = {7, 11, 13, 17};
    for (size_t i = 0; i < 4; ++i)
        rng_acquire[i] = derive(seeds, 16, acquire_steps[i]);
    rng_bomb = derive(seeds, 22, 17);
}

// ---- construction ----

battle_state_t::battle_state_t(bool first, bool second)
    : difficulty(info::difficulty_row(Script::GetWord("Difficulty"))), seeds(seed_state()),
      condition_record(difficulty), field_view(std::make_unique<field_view_t>()),
      shared_counter(std::make_unique<int32_t>(1)),
      stage_record(std::make_unique<std::array<int32_t, 7>>(stage_record_of(data::ivalues()))),
      saved_value(std::make_unique<int32_t>(0)), setup_token(std::make_shared<int32_t>(0)),
      keep_alive_b(std::make_shared<int32_t>(0)), first_placement(!first), second(second),
      change_mark(battle_globals().valet_change_counter - 1) {
    derive_generators();
}

battle_state_t::~battle_state_t() = default;

unit_makers_t& battle_state_t::makers() const {
    if (!unit_makers)
        throw std::logic_error("battle state: no unit makers are set (the battle system sets itself)");
    return *unit_makers;
}

bool battle_state_t::player_ready() const {
    std::shared_ptr<controller_link_t> controller = player_controller.lock();
    return controller && controller->ready_for_input();
}

} // namespace quillon::battle
