#include "tests/support/battle/ConfigStore.h"

#include "qlib/btConfig.h"

namespace battletest {

std::string ConfigStoreJson(const std::map<uint32_t, std::string>& entries) {
    std::string json = "[";
    for (uint32_t i = 0; i < 240; ++i) {
        bool checker = false;
        for (uint32_t c : quillon::btConfig::checker_entries)
            checker = checker || c == i;
        json += i ? ", " : "";
        auto it = entries.find(i);
        if (checker)
            json += "{\"$uint\": " + std::to_string(quillon::btConfig::marker) + "}";
        else
            json += it != entries.end() ? it->second : std::string("0");
    }
    return json + "]";
}

} // namespace battletest
