// Master-data fixtures for the data tests: table files built with the demo's row layouts, a configuration
// store, and a test base that starts and ends every test with unloaded tables.
#pragma once

#include "data/BattleTextSource.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace datatest {

// The row layout of a kind from demo/tables/layout/<kind>.json.
std::string layout(const std::string& kind);
// A table file of `kind` rows (JSON array of row objects or arrays).
std::string table(const std::string& kind, const std::string& rows_json);

// A configuration store of `count` entries with the checker markers in place and `overrides`
// (entry number, JSON value) applied; other entries hold 0.
std::string config_store(size_t count, const std::vector<std::pair<size_t, std::string>>& overrides = {});

// Unloads every registered table and the configuration store before and after each test; serves files
// from memory.
class MasterDataTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    void set_table(const std::u16string& name, const std::string& kind, const std::string& rows_json);
    // A configuration store of `count` entries (see config_store).
    void set_config(const std::vector<std::pair<size_t, std::string>>& overrides, size_t count = 240);
    testsupport::FakeDataFiles files;
};

// Battle texts from a map of (group, id, n) (n = -1 for the single text of text()); installed while alive.
class FakeTexts : public quillon::data::battle_text_source_t {
  public:
    FakeTexts() { quillon::data::set_battle_texts(this); }
    ~FakeTexts() override { quillon::data::set_battle_texts(nullptr); }
    std::optional<std::u16string> text(int32_t group, int32_t id) override { return get(group, id, -1); }
    std::optional<std::u16string> text_at(int32_t group, int32_t id, int32_t n) override {
        return get(group, id, n);
    }
    std::map<std::tuple<int, int, int>, std::u16string> texts;

  private:
    std::optional<std::u16string> get(int group, int id, int n) {
        auto it = texts.find({group, id, n});
        if (it == texts.end())
            return std::nullopt;
        return it->second;
    }
};

// Unloads every table of the registry and the configuration store.
void unload_all();

} // namespace datatest
