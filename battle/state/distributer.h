// Hit-check distributers: a weighted table of {weight, value} drawn from a generator of its own, with a
// range set from the table's total and a second generator and hit chance for the battle logic. The battle's
// race distributer (saved as "renemy") chooses the races of random enemies and summons.
#pragma once

#include "qlib/Xorshift.h"

#include <cstdint>
#include <vector>

namespace quillon {

namespace gameid {
// A race: the id of a unit's master row as the unit tables number races.
enum RACE_ID : int32_t {};
} // namespace gameid

namespace battle {

template <class Value> class distributer_t;
template <class Value> class hitcheck_distributer_t;

// One entry of a distributer's table.
struct distributer_entry_t {
    double weight = 0.0;
    int32_t value = 0;
    friend bool operator==(const distributer_entry_t&, const distributer_entry_t&) = default;
};

template <> class distributer_t<void> {
  public:
    // Both generators from the seed record by the battle's derivation rule with parameter `mode`, no steps.
    distributer_t(const Xorshift::xorshift_t<128>& seeds, uint32_t mode);
    // The owner frees a distributer through its own type.
    distributer_t(const distributer_t&) = default;
    distributer_t& operator=(const distributer_t&) = default;

    // A positive total sets the drawn range to [0, total - 1); any other leaves it.
    virtual void set_total(double total);
    // Shuffles a table of three or more entries from a copy of the pick generator (which does not move),
    // rotates the heaviest entry (the last of equals) to the end keeping the cyclic order, and sets the
    // total.
    void prepare();
    // The value of one weighted draw over [low, high), or `fallback` when the walk passes every entry.
    int32_t pick(int32_t fallback);

    Xorshift::xorshift_t<64> pick_generator;
    double low = 0.0;
    double high = 1.0;
    std::vector<distributer_entry_t> entries;
    Xorshift::xorshift_t<64> hit_generator;

  protected:
    ~distributer_t() = default;
};

template <> class hitcheck_distributer_t<void> : public distributer_t<void> {
  public:
    using distributer_t<void>::distributer_t;
    // As the base; the hit chance becomes 0.1 for a positive total, else 0.0.
    void set_total(double total) override;

    double hit_chance = 0.5;

  protected:
    ~hitcheck_distributer_t() = default;
};

template <> class hitcheck_distributer_t<gameid::RACE_ID> : public hitcheck_distributer_t<void> {
  public:
    using hitcheck_distributer_t<void>::hitcheck_distributer_t;

  protected:
    ~hitcheck_distributer_t() = default;
};

// The distributer of the races of random enemies and summons (saved as "renemy"), made with mode 1.
class race_distributer_t final : public hitcheck_distributer_t<gameid::RACE_ID> {
  public:
    explicit race_distributer_t(const Xorshift::xorshift_t<128>& seeds)
        : hitcheck_distributer_t<gameid::RACE_ID>(seeds, 1) {}
};

} // namespace battle
} // namespace quillon
