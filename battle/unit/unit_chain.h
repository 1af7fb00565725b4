// The unit chain: the player and the valets that follow it in a line. A chain member keeps its record map,
// registers with the battle, asks the battle for its chain owner, and finds the run of adjacent members it
// stands in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon::battle::unit {

class unit_t;

// A run of chain members and the index of the asked unit in it (-1 and empty when it is not a member).
struct chain_run_t {
    std::vector<std::shared_ptr<unit_t>> members;
    int32_t index = -1;
};

class has_unit_chain_t {
  public:
    virtual ~has_unit_chain_t() = default;

    // Registers the unit with the battle's chain registry.
    virtual void register_in_chain() {}
    // The member that owns this one in the line: the living member that follows it, so that each keeps the
    // one behind it close. The battle keeps a single line, so every key names the same owner.
    virtual std::shared_ptr<unit_t> chain_owner(int32_t key) = 0;
    // The run of this member (chain_run).
    virtual chain_run_t run() = 0;

    // The player (while its life is at least 1) and then every registered unit with life of at least 1, in
    // registry order; cut to the consecutive members around `unit` whose neighbours stand at most one cell
    // apart in x and in y (measured between the low corners of their areas).
    static chain_run_t chain_run(unit_t& unit);
    // The members before the cut: the player first when alive, then the registry's living units.
    static std::vector<std::shared_ptr<unit_t>> collect_chain_members(unit_t& unit);
    // The living member that follows `unit` among those members; none when it is last or no member.
    static std::shared_ptr<unit_t> member_after(unit_t& unit);

    std::map<int32_t, int32_t> chain_records; // the chain record map
    uint32_t chain_words[4] = {0, 0, 0, 0};   // kept for the chain's own bookkeeping
};

} // namespace quillon::battle::unit
