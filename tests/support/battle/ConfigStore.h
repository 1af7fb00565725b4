// A "btConfig" store for battle tests: 240 entries of 0 with the checker markers, and the given entries.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace battletest {

// The store as JSON for testsupport::tagged_from_json; values are JSON texts ("0.25", "7").
std::string ConfigStoreJson(const std::map<uint32_t, std::string>& entries);

} // namespace battletest
