// A battle unit whose life, passives and conditions a test sets, with a way to make one with its own
// master-data row bytes.
#pragma once

#include "battle/unit/unit_t.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace battletest {

class FakeUnit : public quillon::battle::unit::unit_t {
  public:
    FakeUnit() = default;
    // A unit with id `unit_id`, master-data row id `row_id`, key (order, flag) and the given life.
    FakeUnit(int32_t unit_id, int32_t row_id, uint32_t order = 0, bool flag = false, double life = 10.0);

    double life() const override { return life_value; }
    bool has_passive(int32_t kind) const override { return passives.count(kind) != 0; }
    // The listed ids as one entry each (kind 0, no rows).
    const quillon::data::condition_map_t& conditions() const override;
    bool has_condition(int32_t id) const override;
    std::vector<double> passive_values(int32_t kind) const override {
        auto it = passive_value_lists.find(kind);
        return it == passive_value_lists.end() ? std::vector<double>() : it->second;
    }
    bool is_hidden() const override { return hidden; }
    double max_life() const override { return max_life_value; }
    bool any_passive_if(int32_t kind, const std::function<bool(const uint8_t* row)>& visit) const override;

    // Adds a "btPassive" row of a kind with its add value (float at byte 32), second value (byte 36) and
    // condition word (negated: flag bit 2).
    void AddPassiveRow(int32_t kind, float add, float second = 0.0f, int32_t condition = 0,
                       bool negated = false);

    // Sets the row id the unit's master-data row starts with.
    void set_row_id(int32_t id);

    double life_value = 10.0;
    std::set<int32_t> passives;
    std::vector<int32_t> condition_ids; // kept sorted by the test
    std::map<int32_t, std::vector<double>> passive_value_lists;
    bool hidden = false;
    double max_life_value = 20.0;
    std::vector<std::array<uint8_t, 48>> passive_rows;
    std::array<uint8_t, 76> row_bytes{};

  private:
    mutable quillon::data::condition_map_t condition_map_;
};

// A shared fake unit.
std::shared_ptr<FakeUnit> MakeUnit(int32_t unit_id, int32_t row_id, uint32_t order = 0, bool flag = false,
                                   double life = 10.0);

} // namespace battletest
