#include "tests/data/TableFixtures.h"

#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace datatest {

std::string layout(const std::string& kind) {
    const char* root = std::getenv("VELMORRA_TEST_SOURCE");
    std::string path = std::string(root ? root : ".") + "/demo/tables/layout/" + kind + ".json";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("no layout " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string table(const std::string& kind, const std::string& rows_json) {
    return testsupport::fld_from_json(layout(kind), rows_json);
}

std::string config_store(size_t count, const std::vector<std::pair<size_t, std::string>>& overrides) {
    std::vector<std::string> values(count, "0");
    for (uint32_t n : quillon::btConfig::checker_entries)
        if (n < count)
            values[n] = "{\"$uint\": " + std::to_string(quillon::btConfig::marker) + "}";
    for (const auto& [n, v] : overrides)
        values.at(n) = v;
    std::string json = "[";
    for (size_t i = 0; i < count; ++i)
        json += (i ? "," : "") + values[i];
    return json + "]";
}

void unload_all() {
    for (const auto& entry : quillon::info::master_tables())
        entry.table().invalidate();
    quillon::btConfig::reset();
    quillon::info::reset_dungeon_style();
    quillon::data::set_storage_settings_fetcher_for_testing(nullptr);
    quillon::data::clear_storage_settings();
}

void MasterDataTest::SetUp() {
    unload_all();
}

void MasterDataTest::TearDown() {
    unload_all();
}

void MasterDataTest::set_table(const std::u16string& name, const std::string& kind,
                               const std::string& rows_json) {
    files.set(name, table(kind, rows_json));
}

void MasterDataTest::set_config(const std::vector<std::pair<size_t, std::string>>& overrides, size_t count) {
    files.set(u"btConfig", testsupport::tagged_from_json(config_store(count, overrides)));
}

} // namespace datatest
