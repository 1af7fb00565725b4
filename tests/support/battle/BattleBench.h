// The battle-logic bench: master tables from the demo's row layouts served from memory, a configuration
// store, the game-state store, a battle core with a recording presentation, a published grid, and units made
// from table rows through the unit construction record. Logic tests build their scenes on it.
#pragma once

#include "battle/unit/npc_unit_t.h"
#include "tests/support/battle/BattleFixture.h"
#include "tests/support/qlib/DataFixtures.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace battletest {

// The row layout of a kind from demo/tables/layout/<kind>.json, and a table file of rows in JSON.
std::string BenchLayout(const std::string& kind);
std::string BenchTable(const std::string& kind, const std::string& rows_json);

// A non-player unit whose life, level, skill table and condition list the test holds; every passive and
// condition query runs through the unit base.
class BenchUnit : public quillon::battle::unit::npc_unit_t {
  public:
    using npc_unit_t::npc_unit_t;

    double life() const override { return life_value; }
    int32_t level() const override { return level_value; }
    const quillon::data::passive_map_t& skills() const override { return skill_table; }
    const quillon::data::condition_map_t& conditions() const override { return condition_list; }
    quillon::data::condition_map_t& conditions_mutable() override { return condition_list; }

    // Adds every "btPassive" row of a source to the skill table (count 1).
    void GrantSource(int32_t source);
    // Adds the passive rows of a "btCondition" row to the condition list with a strength.
    void GiveCondition(int32_t condition_id, int32_t strength = 1);

    double life_value = 100.0;
    int32_t level_value = 1;
    quillon::data::passive_map_t skill_table;
    quillon::data::condition_map_t condition_list;
};

class BattleBench : public BattleFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Serves a master table of `kind` rows under `name` ("btUnit", "btPassive", ...).
    void SetTable(const std::u16string& name, const std::string& kind, const std::string& rows_json);
    // A configuration store of 240 entries with the given (entry, JSON value) overrides.
    void SetConfig(const std::map<uint32_t, std::string>& entries);
    // Publishes a grid of w x h cells (the floor build's size) for the cell-index rules.
    void UseGrid(uint32_t width, uint32_t height);
    // The battle core (made on first use).
    quillon::battle::system_t& Battle();

    // A unit of class U made from the row of `row_id` at (x, y) with `type`, through the construction record
    // and the battle's id counter and seeds, and put into the unit map.
    template <class U = BenchUnit>
    std::shared_ptr<U> AddUnit(int32_t row_id, int32_t x, int32_t y, uint32_t type) {
        auto unit = std::make_shared<U>(MakeInit(row_id, x, y, type));
        Battle().units[unit->id] = unit;
        return unit;
    }
    quillon::battle::unit::unit_init_t MakeInit(int32_t row_id, int32_t x, int32_t y, uint32_t type);

    testsupport::FakeDataFiles files;
    std::shared_ptr<quillon::battle::system_t> battle;

  private:
    bool grid_published_ = false;
};

} // namespace battletest
