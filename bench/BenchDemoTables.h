// The benchmarks' demo data: a file of the source tree's demo folder, and master tables served from its
// tables (each a table name with its row layout) through the fake data files.
#pragma once

#include "tests/support/qlib/DataFixtures.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

namespace benchdemo {

inline std::string DemoFile(const std::string& relative) {
    std::ifstream in(std::filesystem::path(VELMORRA_DEMO_DIR) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void ServeDemoTables(testsupport::FakeDataFiles& files,
                            std::initializer_list<std::pair<const char*, const char*>> tables) {
    for (const auto& [table, layout] : tables) {
        const std::string name(table);
        files.set(std::u16string(name.begin(), name.end()),
                  testsupport::fld_from_json(DemoFile(std::string("tables/layout/") + layout + ".json"),
                                             DemoFile("tables/" + name + ".json")));
    }
}

} // namespace benchdemo
