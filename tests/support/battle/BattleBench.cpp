#include "tests/support/battle/BattleBench.h"

#include "battle/act/motion_t.h"
#include "battle/logic/range_table.h"
#include "battle/state/btText.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/grid.h"
#include "battle/system/btSystem.h"
#include "battle/unit/unit_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "qlib/btConfig.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/battle/FloorPicture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace battletest {

namespace {

// The master tables and the caches read from them (the motion table outlives the tables otherwise).
void UnloadTables() {
    for (const auto& entry : quillon::info::master_tables())
        entry.table().invalidate();
    quillon::battle::act::free_motion_table();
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

std::string DemoTableFile(const std::string& name) {
    const char* root = std::getenv("VELMORRA_TEST_SOURCE");
    std::ifstream in(std::string(root ? root : ".") + "/demo/tables/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    quillon::battle::unit::presence_watch_list().clear();
    quillon::data::reset_game_state();
    quillon::data::init_game_state();
}

void BattleBench::TearDown() {
    if (texts_used_) {
        quillon::data::set_battle_texts(nullptr);
        quillon::btText::reset();
        texts_used_ = false;
    }
    battle.reset();
    quillon::battle::unit::presence_watch_list().clear();
    quillon::battle::unit::reset_append_conditions();
    quillon::data::reset_game_state();
    UnloadTables();
    // A configuration the test set, and the level cap read from it, go with the test.
    quillon::btConfig::reset();
    quillon::data::reset_max_level_for_testing();
    if (floor_held_)
        quillon::stratum::release_floor();
    if (grid_published_ || floor_held_)
        quillon::stratum::clear_grid_size();
    BattleFixture::TearDown();
}

void BattleBench::SetTable(const std::u16string& name, const std::string& kind,
                           const std::string& rows_json) {
    files.set(name, BenchTable(kind, rows_json));
    if (quillon::info::any_table_t* table = quillon::info::find_master_table(name))
        table->invalidate();
}

void BattleBench::UseDemoTexts() {
    files.set(u"btText", testsupport::tagged_from_json(DemoTableFile("btText.json")));
    quillon::btText::reset();
    texts_used_ = true;
}

void BattleBench::UseDemoRanges() {
    files.set(u"btRange", testsupport::tagged_from_json(DemoTableFile("btRange.json")));
    quillon::battle::logic::rangeinf_t::reset_table();
}

std::vector<quillon::data::item_t>& BattleBench::PartyItems() {
    return quillon::data::item_section(quillon::data::item_list_id_t::items).get_for_change().items;
}

quillon::data::item_t BattleBench::IdentifiedStack(int32_t id, int32_t count) {
    quillon::data::item_t item;
    item.id = id;
    item.info = quillon::data::item_row_of(id);
    item.flags = quillon::data::item_flag::identified;
    item.stack() = count;
    return item;
}

void BattleBench::UseDemoTables(std::initializer_list<std::pair<const char16_t*, const char*>> tables) {
    for (const auto& [table, kind] : tables) {
        const std::u16string name(table);
        SetTable(name, kind, DemoTableFile(std::string(name.begin(), name.end()) + ".json"));
    }
}

void BattleBench::SetConfig(const std::map<uint32_t, std::string>& entries) {
    files.set(u"btConfig", testsupport::tagged_from_json(ConfigStoreJson(entries)));
    quillon::btConfig::reset();
    // The level cap is read from the configuration once: a new one is read again.
    quillon::data::reset_max_level_for_testing();
}

void BattleBench::UseGrid(uint32_t width, uint32_t height) {
    quillon::stratum::set_grid_size(width, height);
    grid_published_ = true;
}

quillon::stratum::floor_t& BattleBench::UsePictureFloor(const std::vector<std::string>& rows) {
    if (!quillon::stratum::build_floor({}, nullptr, nullptr, picture_recipe(rows)))
        throw std::logic_error("a floor is held already");
    floor_held_ = true;
    return *quillon::stratum::held_floor();
}

quillon::stratum::floor_t& BattleBench::UseSeedFloor(const quillon::stratum::floor_seed_t& seed, int32_t mode,
                                                     uint32_t room_key) {
    if (!quillon::stratum::make_floor(seed, nullptr, nullptr, mode, room_key))
        throw std::logic_error("a floor is held already");
    floor_held_ = true;
    return *quillon::stratum::held_floor();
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

std::shared_ptr<quillon::battle::unit::player_unit_t> BattleBench::AddPlayer(int32_t row_id, int32_t x,
                                                                             int32_t y) {
    auto unit = std::make_shared<quillon::battle::unit::player_unit_t>(MakeInit(row_id, x, y, 0x01));
    Battle().units[unit->id] = unit;
    return unit;
}

std::shared_ptr<quillon::battle::unit::valet_unit_t> BattleBench::AddValet(int32_t row_id, int32_t x,
                                                                           int32_t y, uint32_t type) {
    auto unit = std::make_shared<quillon::battle::unit::valet_unit_t>(MakeInit(row_id, x, y, type),
                                                                      quillon::battle::unit::valet_saved_t{});
    Battle().units[unit->id] = unit;
    return unit;
}

std::shared_ptr<quillon::battle::unit::enemy_unit_t>
BattleBench::AddEnemy(int32_t row_id, int32_t x, int32_t y, int32_t level, uint32_t type) {
    quillon::battle::unit::enemy_init_t enemy;
    enemy.level = level;
    auto unit = std::make_shared<quillon::battle::unit::enemy_unit_t>(MakeInit(row_id, x, y, type), enemy);
    Battle().units[unit->id] = unit;
    return unit;
}

namespace {

quillon::battle::unit::lower_init_t LowerInit(quillon::battle::system_t& b, int32_t row_id, int32_t x,
                                              int32_t z) {
    quillon::battle::unit::lower_init_t init;
    init.state = &b;
    init.id = quillon::battle::unit::next_object_id(*b.shared_counter);
    init.row = quillon::data::item_row_of(row_id);
    init.x = x;
    init.z = z;
    return init;
}

} // namespace

std::shared_ptr<quillon::battle::unit::lower_t> BattleBench::AddLower(int32_t row_id, int32_t x, int32_t z) {
    auto object = std::make_shared<quillon::battle::unit::lower_t>(LowerInit(Battle(), row_id, x, z));
    Battle().lowers.add_object(object);
    return object;
}

std::shared_ptr<quillon::battle::unit::ltrap_t> BattleBench::AddTrap(int32_t row_id, int32_t x, int32_t z,
                                                                     int32_t rem) {
    quillon::battle::unit::ltrap_init_t init;
    static_cast<quillon::battle::unit::lower_init_t&>(init) = LowerInit(Battle(), row_id, x, z);
    init.rem = rem;
    auto object = std::make_shared<quillon::battle::unit::ltrap_t>(init);
    Battle().lowers.add_object(object);
    return object;
}

std::shared_ptr<quillon::battle::unit::litem_t> BattleBench::AddItem(int32_t item_id, int32_t x, int32_t z) {
    const quillon::battle::unit::lower_init_t init = LowerInit(Battle(), item_id, x, z);
    auto object =
        std::make_shared<quillon::battle::unit::litem_t>(init, quillon::data::item_ref_t(init.row, 0));
    Battle().lowers.add_object(object);
    return object;
}

} // namespace battletest
