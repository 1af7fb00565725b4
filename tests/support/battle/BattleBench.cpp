#include "tests/support/battle/BattleBench.h"

#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"
#include "tests/support/battle/ConfigStore.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace battletest {

namespace {

void UnloadTables() {
    for (const auto& entry : quillon::info::master_tables())
        entry.table().invalidate();
    quillon::btConfig::reset();
}

} // namespace

std::string BenchLayout(const std::string& kind) {
    const char* root = std::getenv("VELMORRA_TEST_SOURCE");
    const std::string path = std::string(root ? root : ".") + "/demo/tables/layout/" + kind + ".json";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("no layout " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string BenchTable(const std::string& kind, const std::string& rows_json) {
    return testsupport::fld_from_json(BenchLayout(kind), rows_json);
}

void BenchUnit::GrantSource(int32_t source) {
    quillon::data::add_passives_of_source(skill_table, source, 1);
    invalidate_caches();
}

void BenchUnit::GiveCondition(int32_t condition_id, int32_t strength) {
    if (std::optional<quillon::info::conditioninf_t> row = quillon::info::condition_row(condition_id))
        add_condition_passives(row->data(), strength);
}

void BattleBench::SetUp() {
    BattleFixture::SetUp();
    UnloadTables();
    quillon::battle::unit::reset_append_conditions();
    quillon::data::reset_game_state();
    quillon::data::init_game_state();
}

void BattleBench::TearDown() {
    battle.reset();
    quillon::battle::unit::reset_append_conditions();
    quillon::data::reset_game_state();
    UnloadTables();
    if (grid_published_)
        quillon::stratum::clear_grid_size();
    BattleFixture::TearDown();
}

void BattleBench::SetTable(const std::u16string& name, const std::string& kind,
                           const std::string& rows_json) {
    files.set(name, BenchTable(kind, rows_json));
    if (quillon::info::any_table_t* table = quillon::info::find_master_table(name))
        table->invalidate();
}

void BattleBench::SetConfig(const std::map<uint32_t, std::string>& entries) {
    files.set(u"btConfig", testsupport::tagged_from_json(ConfigStoreJson(entries)));
    quillon::btConfig::reset();
}

void BattleBench::UseGrid(uint32_t width, uint32_t height) {
    quillon::stratum::set_grid_size(width, height);
    grid_published_ = true;
}

quillon::battle::system_t& BattleBench::Battle() {
    if (!battle)
        battle = MakeBattle();
    return *battle;
}

quillon::battle::unit::unit_init_t BattleBench::MakeInit(int32_t row_id, int32_t x, int32_t y,
                                                         uint32_t type) {
    quillon::battle::system_t& b = Battle();
    std::optional<quillon::info::unitinf_t> row = quillon::info::unit_row(row_id);
    const std::array<uint32_t, 4> words{b.seeds.x, b.seeds.y, b.seeds.z, b.seeds.w};
    return quillon::battle::unit::make_unit_init(&b, *b.shared_counter, row ? row->data() : nullptr, {x, y},
                                                 4, words, type);
}

} // namespace battletest
