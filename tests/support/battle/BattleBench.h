// The battle-logic bench: master tables from the demo's row layouts served from memory, a configuration
// store, the game-state store, a battle core with a recording presentation, a published grid or a held floor
// (from a seed or a text picture), units of every class made from table rows through the unit construction
// record, and floor objects in the battle's index. Logic tests build their scenes on it.
#pragma once

#include "battle/stratum/floor_recipes.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/Items.h"
#include "tests/support/battle/BattleFixture.h"
#include "tests/support/qlib/DataFixtures.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace battletest {

// The row layout of a kind from demo/tables/layout/<kind>.json, and a table file of rows in JSON.
std::string BenchLayout(const std::string& kind);
std::string BenchTable(const std::string& kind, const std::string& rows_json);
// The text of demo/tables/<name> in the source tree (empty when it cannot be read).
std::string DemoTableFile(const std::string& name);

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
    // Serves the demo's master tables, each (table name, row layout), from demo/tables; by default the units,
    // masters, skills, passives and conditions.
    void UseDemoTables(std::initializer_list<std::pair<const char16_t*, const char*>> tables = {
                           {u"btUnit", "unit"},
                           {u"btMaster", "master"},
                           {u"btSkill", "skill"},
                           {u"btPassive", "passive"},
                           {u"btCondition", "condition"}});
    // A configuration store of 240 entries with the given (entry, JSON value) overrides.
    void SetConfig(const std::map<uint32_t, std::string>& entries);
    // Publishes a grid of w x h cells (the floor build's size) for the cell-index rules.
    void UseGrid(uint32_t width, uint32_t height);
    // Builds and holds a floor drawn as text rows (see battletest::picture_recipe), or the generated floor of
    // a seed, mode and room key; the floor publishes its grid and goes at the end of the test.
    quillon::stratum::floor_t& UsePictureFloor(const std::vector<std::string>& rows);
    quillon::stratum::floor_t& UseSeedFloor(const quillon::stratum::floor_seed_t& seed, int32_t mode,
                                            uint32_t room_key);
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

    // The unit classes of the game, made and put into the unit map the same way: the player (type 0x01), a
    // valet (type 0x02 unless given), a new enemy at a level (type 0x100 unless given).
    std::shared_ptr<quillon::battle::unit::player_unit_t> AddPlayer(int32_t row_id, int32_t x, int32_t y);
    std::shared_ptr<quillon::battle::unit::valet_unit_t> AddValet(int32_t row_id, int32_t x, int32_t y,
                                                                  uint32_t type = 0x02);
    std::shared_ptr<quillon::battle::unit::enemy_unit_t> AddEnemy(int32_t row_id, int32_t x, int32_t y,
                                                                  int32_t level = 1, uint32_t type = 0x100);
    // Floor objects of a row at (x, z), added to the battle's floor-object index.
    std::shared_ptr<quillon::battle::unit::lower_t> AddLower(int32_t row_id, int32_t x, int32_t z);
    std::shared_ptr<quillon::battle::unit::ltrap_t> AddTrap(int32_t row_id, int32_t x, int32_t z,
                                                            int32_t rem = 0x7FFFFFFF);
    std::shared_ptr<quillon::battle::unit::litem_t> AddItem(int32_t item_id, int32_t x, int32_t z);

    // Serves the demo's battle texts (demo/tables/btText.json); the text cache and any installed battle-text
    // source are let go at the end of the test.
    void UseDemoTexts();
    // Serves the demo's target ranges (demo/tables/btRange.json) and makes the range table read them again.
    void UseDemoRanges();
    // The party's belongings (the game state's item list).
    static std::vector<quillon::data::item_t>& PartyItems();
    // An identified stack of `count` pieces of an item row.
    static quillon::data::item_t IdentifiedStack(int32_t id, int32_t count);

    testsupport::FakeDataFiles files;
    std::shared_ptr<quillon::battle::system_t> battle;

  private:
    bool grid_published_ = false;
    bool floor_held_ = false;
    bool texts_used_ = false;
};

} // namespace battletest
